// The colour page as it looks: the preview of the language's sample beside
// the lists, the lists' proportions at any window size, names that never
// show cut, and the tool bars at the smallest window. Also run with
// QT_SCALE_FACTOR=1.5 (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <memory>

#include "app/gui/Unit1.h"
#include "app/gui/platform.h"
#include "core/version.h"
#include "test_util.h"
#include "themes/builtin_themes.h"

namespace corvane::gui {
namespace {

namespace fs = std::filesystem;

class QuietPlatform : public TPlatform {
 public:
  QStringList errors;
  std::string temp;
  void ShowError(QWidget*, const QString& message) override { errors.append(message); }
  std::optional<QColor> PickColor(QWidget*, const QColor&) override { return std::nullopt; }
  bool StartBrowser(const QString&) override { return true; }
  std::string TemporaryFile() override { return temp; }
};

QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The sample as the editor holds it (LF between lines, none at the end).
QString SampleText(std::string_view sample) {
  QString text = Q(sample);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text;
}

// The format at a character of a block of the editor (none: default).
QTextCharFormat FormatAt(const TEditor& e, int block, int column) {
  const QTextBlock b = e.document()->findBlockByNumber(block);
  for (const QTextLayout::FormatRange& r : b.layout()->formats())
    if (column >= r.start && column < r.start + r.length) return r.format;
  return {};
}

class ColourPage : public testing::Test {
 protected:
  test::TempDir dir;
  QuietPlatform platform;
  std::unique_ptr<TMainFrm> window;

  void SetUp() override { platform.temp = dir / "page.htm"; }
  void TearDown() override {
    window.reset();
    EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
  }

  // The window, shown at that size (an empty size: the default one).
  TMainFrm& Start(QSize size = {}) {
    window = std::make_unique<TMainFrm>(QStringList{QStringLiteral("corvane-gui")},
                                        dir / "settings", &platform);
    if (size.isValid()) window->resize(size);
    window->show();
    QApplication::processEvents();
    return *window;
  }
  void ChooseLanguage(std::string_view instance) {
    const TScannerList& list = window->Catalogue().ByLanguage();
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].second->Name() == instance) {
        window->LangBox->setCurrentIndex(static_cast<int>(i));
        emit window->LangBox->activated(static_cast<int>(i));
        QApplication::processEvents();
        return;
      }
    ADD_FAILURE() << instance;
  }
  int ElementRow(std::string_view name) {
    for (int row = 0; row < window->cbxAttrSelect->count(); ++row)
      if (window->cbxAttrSelect->item(row)->text() == Q(name)) return row;
    ADD_FAILURE() << name;
    return -1;
  }
};

TEST_F(ColourPage, ThePreviewShowsTheSampleAndFollowsEveryChangeAtOnce) {
  TMainFrm& w = Start();
  w.PC->setCurrentIndex(2);
  ChooseLanguage("PASCAL");
  ASSERT_TRUE(w.Preview->isVisible());
  EXPECT_TRUE(w.Preview->isReadOnly());
  EXPECT_EQ(w.Preview->toPlainText(), SampleText(w.CurrentScanner()->SampleSource()));
  // "{ Syntax highlighting }" opens the Pascal sample.
  const auto commentColour = [&] { return FormatAt(*w.Preview, 0, 0).foreground().color(); };
  w.cbxAttrSelect->setCurrentRow(ElementRow("Comment"));
  w.cbxAttrForeground->setCurrentRow(10);  // 赤, chosen as the user chooses it
  QTest::keyClick(w.cbxAttrForeground, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(commentColour(), QColor(Qt::red));
  w.cbStyleBold->click();
  QApplication::processEvents();
  EXPECT_EQ(FormatAt(*w.Preview, 0, 0).fontWeight(), QFont::Bold);
  EXPECT_FALSE(FormatAt(*w.Preview, 0, 0).fontItalic());

  // A theme: its colours and its page at once.
  const Theme& dark = *FindBuiltinTheme("dark");
  w.ThemeBox->setCurrentIndex(w.ThemeBox->findText(QStringLiteral("dark")));
  w.ApplyThemeBtn->click();
  QApplication::processEvents();
  EXPECT_EQ(FromQColor(commentColour()), StyleOfAttribute(dark, "PASCAL", "Comment").foreground);
  EXPECT_EQ(FromQColor(w.Preview->palette().color(QPalette::Base)), dark.background);
  w.ThemeBox->setCurrentIndex(w.ThemeBox->findText(QStringLiteral("classic")));
  w.ApplyThemeBtn->click();
  QApplication::processEvents();
  EXPECT_EQ(commentColour(),
            ToQColor(w.CurrentScanner()->AttributeAt(ElementRow("Comment"))->Foreground()));

  // Another language shows its own sample, and at the current syntax
  // level the one that level brings.
  for (std::string_view instance : {"CPP", "XML", "PHP"}) {
    ChooseLanguage(instance);
    EXPECT_EQ(w.Preview->toPlainText(), SampleText(w.CurrentScanner()->SampleSource())) << instance;
  }
  const std::string classic(w.CurrentScanner()->SampleSource());
  w.CurrentSyntaxBox->setChecked(true);
  QApplication::processEvents();
  EXPECT_NE(w.CurrentScanner()->SampleSource(), classic);
  EXPECT_EQ(w.Preview->toPlainText(), SampleText(w.CurrentScanner()->SampleSource()));
  w.CurrentSyntaxBox->setChecked(false);
  QApplication::processEvents();
  EXPECT_EQ(w.Preview->toPlainText(), SampleText(classic));
  // The source editor is not touched by any of it.
  EXPECT_TRUE(w.SE->toPlainText().isEmpty());
}

// Sizes of the window, and what the colour page must show at each.
struct WindowSize {
  const char* name;
  QSize size;  // empty: maximised
  bool preview;
};

TEST_F(ColourPage, TheListsKeepTheirProportionsAndNamesShowWholeOrInATip) {
  const WindowSize sizes[] = {
      {"minimum", {450, 250}, false},
      {"default", {640, 480}, true},
      {"maximised", {}, true},
  };
  for (const WindowSize& s : sizes) {
    SCOPED_TRACE(s.name);
    TMainFrm& w = Start(s.size);
    if (!s.size.isValid()) {
      w.showMaximized();
      QApplication::processEvents();
      EXPECT_GE(w.width(), w.screen()->availableGeometry().width() * 9 / 10);
    }
    w.PC->setCurrentIndex(2);
    QApplication::processEvents();
    const auto inPage = [&](const QWidget* c) {
      return QRect(c->mapTo(w.ColorPage, QPoint()), c->size());
    };
    const QRect elements = inPage(w.cbxAttrSelect);
    const QRect texts = inPage(w.cbxAttrForeground);
    const QRect backs = inPage(w.cbxAttrBackground);
    // Widths in the proportion 143 : 137 : 137 (a pixel for rounding), in
    // that order with the gaps they have at the smallest size.
    EXPECT_NEAR(elements.width() * 137.0 / 143.0, texts.width(), 1.5);
    EXPECT_NEAR(texts.width(), backs.width(), 1.5);
    EXPECT_EQ(texts.left() - elements.right(), 150 - 143 + 1);
    EXPECT_EQ(backs.left() - texts.right(), 294 - 287 + 1);
    for (const QRect& r : {elements, texts, backs}) EXPECT_EQ(r.top(), 104);
    // The controls above a colour list keep to its column.
    for (const auto& [swatch, button, shape, list] :
         {std::tuple{w.Cus1, w.BoldBtn1, w.Shape1, texts},
          std::tuple{w.Cus2, w.BoldBtn2, w.Shape2, backs}}) {
      EXPECT_EQ(inPage(swatch).left(), list.left());
      EXPECT_EQ(inPage(button).right(), list.right());
      EXPECT_EQ(inPage(button).width(), 33);
      EXPECT_EQ(inPage(shape).left(), list.left());
      EXPECT_EQ(inPage(shape).width(), list.width());
    }
    EXPECT_EQ(inPage(w.HLPanel).left(), 0);
    EXPECT_GE(inPage(w.HLPanel).right(), elements.right() - 1);
    // The preview beside the lists, sharing the width with them.
    // Maximised, the screen decides whether there is room (a small screen
    // at scale 1.5 has none).
    const bool room = w.ColorPage->width() >= 439 + 160 + 8;
    EXPECT_EQ(w.Preview->isVisible(), s.size.isValid() ? s.preview : room);
    if (w.Preview->isVisible()) {
      const QRect preview = inPage(w.Preview);
      EXPECT_GT(preview.left(), backs.right());
      EXPECT_EQ(preview.top(), 8);
      EXPECT_EQ(preview.bottom(), backs.bottom());
      EXPECT_LE(preview.right(), w.ColorPage->width() - 8);
      EXPECT_GE(preview.width(), 160);
      EXPECT_LT(elements.width(), w.ColorPage->width() / 2);
    } else {
      EXPECT_LE(backs.right(), w.ColorPage->width() - 8);
    }
    // Every element name of every language shows whole, or cut with an
    // ellipsis and whole in its tool tip.
    int cut = 0;
    for (const auto& [name, scanner] : w.Catalogue().ByLanguage()) {
      ChooseLanguage(scanner->Name());
      TOwnerDrawList& list = *w.cbxAttrSelect;
      const QFontMetrics metrics(list.RowFont());
      for (int row = 0; row < list.count(); ++row) {
        const QString text = list.item(row)->text();
        const QRect room = list.TextRect(QRect(0, 0, list.viewport()->width(), 12));
        const QString shown = list.ShownText(row);
        EXPECT_LE(metrics.horizontalAdvance(shown), room.width()) << text.toStdString();
        if (shown == text) {
          EXPECT_TRUE(list.RowToolTip(row).isEmpty()) << text.toStdString();
        } else {
          ++cut;
          EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
          EXPECT_EQ(list.RowToolTip(row), text);
        }
      }
    }
    // Grown, the lists have room for every name.
    if (!s.size.isValid()) {
      EXPECT_EQ(cut, 0);
    }
    window.reset();
  }
}

TEST_F(ColourPage, ALongNameCutInTheListShowsWholeInItsToolTip) {
  TMainFrm& w = Start({450, 250});
  w.PC->setCurrentIndex(2);
  ChooseLanguage("XML");
  const int row = ElementRow("Namespace Attribute Name");
  TOwnerDrawList& list = *w.cbxAttrSelect;
  list.scrollToItem(list.item(row));
  ASSERT_NE(list.ShownText(row), list.item(row)->text());
  QHelpEvent tip(QEvent::ToolTip, list.visualItemRect(list.item(row)).center(),
                 list.viewport()->mapToGlobal(list.visualItemRect(list.item(row)).center()));
  QApplication::sendEvent(list.viewport(), &tip);
  EXPECT_EQ(QToolTip::text(), "Namespace Attribute Name");
  QToolTip::hideText();
}

// A window started at its smallest size draws its tool bars' icons at
// their size, not squeezed.
TEST_F(ColourPage, ToolBarIconsKeepTheirSizeAtTheSmallestWindow) {
  for (const bool startSmall : {true, false}) {
    SCOPED_TRACE(startSmall ? "started small" : "made small");
    TMainFrm& w = Start(startSmall ? QSize(450, 250) : QSize());
    if (!startSmall) {
      w.resize(w.minimumSize());
      QApplication::processEvents();
    }
    for (const int page : {0, 1}) {
      w.PC->setCurrentIndex(page);
      QApplication::processEvents();
      for (QToolBar* bar : {w.SourceBar, w.TB}) {
        if (!bar->isVisible()) continue;
        EXPECT_GE(bar->iconSize().height(), 16);
        EXPECT_GE(bar->height(), bar->sizeHint().height()) << bar->objectName().toStdString();
        for (QToolButton* b : bar->findChildren<QToolButton*>()) {
          if (!b->isVisible() || !b->defaultAction() || b->defaultAction()->icon().isNull())
            continue;
          // The label drawn inside the button's frame: the icon takes what
          // is left of it, up to its size.
          const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
          const QSize room = b->size() - QSize(2 * frame, 2 * frame);
          const QSize drawn = room.boundedTo(b->iconSize());
          EXPECT_GE(drawn.width(), 16) << b->defaultAction()->text().toStdString();
          EXPECT_GE(drawn.height(), 16) << b->defaultAction()->text().toStdString();
        }
      }
    }
    window.reset();
  }
}

// The open and save dialogs of Qt's own open as large as the window (never
// small), within the screen, and their columns show their titles and
// contents whole.
TEST_F(ColourPage, FileDialogsOpenAtASensibleSizeWithColumnsThatFit) {
  TMainFrm& w = Start({450, 250});
  fs::create_directory(dir / "files");
  test::WriteFile(dir / "files/とても長い名前のソースファイル_with_a_long_name.pas", "begin end.");
  test::WriteFile(dir / "files/notes.txt", "text");
  test::WriteFile(dir / "files/page.html", "<p>");
  // The window's users see Qt's texts in Japanese: longer titles and dates.
  InstallQtTranslations(UiLanguage::Japanese);
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    QFileDialog dialog(&w, QString(), Q(dir / "files"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    FitFileDialog(dialog, &w);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(view);
    for (int i = 0; i < 200 && view->model()->rowCount(view->rootIndex()) == 0; ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      QTest::qWait(10);
    }
    ASSERT_GT(view->model()->rowCount(view->rootIndex()), 0);
    QApplication::processEvents();
    const QFontMetrics metrics(dialog.font());
    const QRect screen = w.screen()->availableGeometry();
    EXPECT_GE(dialog.width(), std::min(metrics.averageCharWidth() * 120, screen.width() * 9 / 10));
    EXPECT_GE(dialog.height(), std::min(metrics.height() * 32, screen.height() * 9 / 10));
    EXPECT_GE(dialog.width(), w.width());
    EXPECT_LE(dialog.width(), screen.width());
    EXPECT_LE(dialog.height(), screen.height());
    QHeaderView* header = view->header();
    for (int column = 0; column < header->count(); ++column) {
      if (header->isSectionHidden(column)) continue;
      const std::string title =
          header->model()->headerData(column, Qt::Horizontal).toString().toStdString();
      EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << title;
      for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        const QModelIndex cell = view->model()->index(row, column, view->rootIndex());
        EXPECT_GE(header->sectionSize(column), view->sizeHintForIndex(cell).width())
            << title << ": " << cell.data().toString().toStdString();
      }
    }
    dialog.reject();
  }
}

}  // namespace
}  // namespace corvane::gui
