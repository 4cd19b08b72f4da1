// The desktop program's conventions as a user meets them: keys to quit, find
// and zoom, the caption, recent files and the last language and folder kept
// across runs, the open dialog's filters, and the colour page's tips, Tab
// order and lists that apply a colour only when one is chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QWheelEvent>
#include <filesystem>

#include "app/gui/Unit1.h"
#include "core/ini_file.h"
#include "core/version.h"
#include "test_util.h"

namespace corvane::gui {
namespace {

namespace fs = std::filesystem;

// Drives the real main window with key presses, clicks and signals, then checks what it shows and
// what it leaves in its settings folder. Each test has its own temporary folder and a platform
// stub that records errors and the open dialog's arguments instead of showing dialogs. Start
// builds a window on that folder and Close ends its run, so Close followed by Start within one
// test plays a second run that reads what the first one stored. An error left in the stub fails
// the test at teardown, so a test that provokes one checks it and then clears the list.
class QuietPlatform : public TPlatform {
 public:
  QStringList errors;
  QString openName, openFilter, openFolder;
  std::string temp;

  void ShowError(QWidget*, const QString& message) override { errors.append(message); }
  bool Confirm(QWidget*, const QString&) override { return true; }
  // Keeps the arguments for the test to inspect. No test here sets openName, so the name returned
  // is empty and no file is picked.
  QString OpenFileName(QWidget*, const QString& filter, const QString& folder) override {
    openFilter = filter;
    openFolder = folder;
    return openName;
  }
  QString SaveFileName(QWidget*, const QString&) override { return {}; }
  std::optional<QColor> PickColor(QWidget*, const QColor&) override { return std::nullopt; }
  bool StartBrowser(const QString&) override { return true; }
  std::string TemporaryFile() override { return temp; }
};

QString Q(std::string_view s) {
  // The length is passed because a string_view need not end in a null character.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The window holds a pointer to platform and is declared after it, so it is also destroyed before
// it.
class Conventions : public testing::Test {
 protected:
  test::TempDir dir;
  QuietPlatform platform;
  std::unique_ptr<TMainFrm> window;

  void SetUp() override { platform.temp = dir / "page.htm"; }
  void TearDown() override {
    // Closing comes before the check so that errors raised while closing are counted too.
    if (window) Close();
    EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
  }

  // The extra arguments follow the program name, as on a command line. The reference returned is
  // good until Close or the next Start. Call Close before starting again: the assignment builds
  // the new window before it destroys the old one, so the new one would otherwise start before the
  // old one had closed.
  TMainFrm& Start(const QStringList& extra = {}) {
    window = std::make_unique<TMainFrm>(QStringList{QStringLiteral("corvane-gui")} + extra,
                                        dir / "settings", &platform);
    window->show();
    QApplication::setActiveWindow(window.get());
    // Only a widget in the active window has the focus, and the find and Tab tests depend on that.
    // This is an EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return *window;
  }
  void Close() {
    // Destroying a widget sends it no close event, so close() is called first, as when a user
    // shuts the window.
    window->close();
    window.reset();
  }
  // The name may hold folders, as in "deep/folder/a.pas"; they are created first.
  QString Source(const std::string& name, std::string_view text = "x\n") {
    fs::create_directories(fs::path(dir / name).parent_path());
    test::WriteFile(dir / name, text);
    return Q(dir / name);
  }
  // Built anew on each call, so a test that calls it after Close reads what that run wrote.
  TIniFile WindowValues() const { return TIniFile(dir / "settings/設定.ini"); }
};

// Matches the scanner's own name, not the text shown in the box. The position in ByLanguage()
// serves as the index in LangBox; -1 means no scanner has that name.
int LanguageIndex(const TMainFrm& w, std::string_view instance) {
  const TScannerList& list = w.Catalogue().ByLanguage();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].second->Name() == instance) return static_cast<int>(i);
  return -1;
}

TEST_F(Conventions, CtrlQClosesTheWindowAndSavesAsClosingDoes) {
  TMainFrm& w = Start();
  w.SizeBox->setCurrentIndex(4);
  // Qt emits activated only when the user picks an entry, so after setCurrentIndex the test emits
  // it itself.
  emit w.SizeBox->activated(4);
  QTest::keyClick(w.SE, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(WindowValues().ReadString(TFormStorage::kSection, "SizeBox.ItemIndex", ""), "4");
  EXPECT_TRUE(fs::exists(dir / "settings/Settings/PASCAL.ini"));
}

TEST_F(Conventions, TheCaptionNamesTheFileBeforeTheProgram) {
  const std::string title(kNameAndVersion);
  EXPECT_EQ(Start().windowTitle().toStdString(), title);
  Close();
  TMainFrm& w = Start({Source("a.pas")});
  EXPECT_EQ(w.windowTitle().toStdString(), "a.pas — " + title);
  w.OpenFile(Source("sub/b.ini"));
  EXPECT_EQ(w.windowTitle().toStdString(), "b.ini — " + title);
  // A file that cannot be read leaves the caption as it was.
  w.OpenFile(Q(dir / "none.pas"));
  // Exactly one error is expected here; it is cleared below because TearDown accepts none.
  ASSERT_EQ(platform.errors.size(), 1);
  platform.errors.clear();
  EXPECT_EQ(w.windowTitle().toStdString(), "b.ini — " + title);
}

// Zoom is for the moment: the size box and the stored font stay, and
// choosing a size ends it.
TEST_F(Conventions, EditorsZoomWithCtrlKeysAndWheelAndTheZoomIsNotStored) {
  TMainFrm& w = Start();
  const QFont font = w.SE->font();
  // A QFont holds its size either in points or in pixels and gives -1 for the other, so the one
  // that is set is used.
  const auto size = [](const TEditor* e) {
    return e->font().pointSize() > 0 ? e->font().pointSize() : e->font().pixelSize();
  };
  const int base = size(w.SE);
  // Qt counts 120 units for one notch of a wheel. The event goes to the viewport, where a scroll
  // area receives its wheel events.
  const auto wheel = [](TEditor* e, int delta) {
    QWheelEvent ev(QPointF(5, 5), e->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                   Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(e->viewport(), &ev);
  };
  // zoom is the total expected after the step, not the change it makes, so the steps depend on
  // their order.
  struct Step {
    const char* what;
    std::function<void(TEditor*)> act;
    int zoom;
  };
  // Half notches add up: at zoom 3 the first -60 changes nothing, and the second completes -120
  // and gives 2. The last step leaves the zoom at 1, so the checks after the loop run on an editor
  // that is still zoomed.
  const Step steps[] = {
      {"Ctrl+plus", [](TEditor* e) { QTest::keyClick(e, Qt::Key_Plus, Qt::ControlModifier); }, 1},
      {"Ctrl+=", [](TEditor* e) { QTest::keyClick(e, Qt::Key_Equal, Qt::ControlModifier); }, 2},
      {"Ctrl+Shift+plus",
       [](TEditor* e) {
         QTest::keyClick(e, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
       },
       3},
      {"Ctrl+minus", [](TEditor* e) { QTest::keyClick(e, Qt::Key_Minus, Qt::ControlModifier); }, 2},
      {"wheel up a notch", [&](TEditor* e) { wheel(e, 120); }, 3},
      {"half a notch down", [&](TEditor* e) { wheel(e, -60); }, 3},
      {"another half", [&](TEditor* e) { wheel(e, -60); }, 2},
      {"Ctrl+0", [](TEditor* e) { QTest::keyClick(e, Qt::Key_0, Qt::ControlModifier); }, 0},
      {"Ctrl+plus again", [](TEditor* e) { QTest::keyClick(e, Qt::Key_Plus, Qt::ControlModifier); },
       1},
  };
  for (TEditor* e : {w.SE, w.HE}) {
    // Read for each editor, as the two need not share a font size.
    const int start = size(e);
    for (const Step& s : steps) {
      s.act(e);
      EXPECT_EQ(size(e), start + s.zoom) << s.what;
      EXPECT_EQ(e->Zoom(), s.zoom) << s.what;
    }
    EXPECT_EQ(e->toPlainText(), QString()) << "no key typed";
  }
  EXPECT_EQ(w.SE->UnzoomedFont(), font);
  EXPECT_EQ(w.SizeBox->currentIndex(), kDefaultSizeEntry);
  Close();
  // The font stored is the one set, not the zoomed one.
  QFont stored;
  ASSERT_TRUE(
      stored.fromString(Q(WindowValues().ReadString(TFormStorage::kSection, "SE.Font", ""))));
  // The window closed at zoom 1, so storing the zoomed font would show up here as a size other
  // than base.
  EXPECT_EQ(stored.pointSize() > 0 ? stored.pointSize() : stored.pixelSize(), base);

  // A size chosen in the box is that size, the zoom gone.
  TMainFrm& again = Start();
  // Zoomed first, so that choosing a size has a zoom to end.
  QTest::keyClick(again.SE, Qt::Key_Plus, Qt::ControlModifier);
  again.SizeBox->setCurrentIndex(4);
  emit again.SizeBox->activated(4);
  EXPECT_EQ(again.SE->font().pointSize(), 18);
  EXPECT_EQ(again.SE->Zoom(), 0);
}

TEST_F(Conventions, CtrlFFindsNextAndPreviousInEitherEditor) {
  TMainFrm& w = Start({Source("a.pas", "abc\nx abc\nnone\nabc end\n")});
  w.SE->setFocus();
  // Line and column of the caret, both counted from 0.
  const auto at = [](const TEditor* e) {
    const QTextCursor c = e->textCursor();
    return std::pair(c.block().blockNumber(), c.positionInBlock());
  };
  QTest::keyClick(w.SE, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(w.FindBar->isVisible());
  EXPECT_TRUE(w.FindEdit->hasFocus());
  QTest::keyClicks(w.FindEdit, QStringLiteral("ABC"));  // as in any case
  struct Move {
    std::function<void()> key;
    std::pair<int, int> caret;  // the match's end (the caret's place)
  };
  // Each move starts where the one before left the caret. The matches end at (0, 3), (1, 5) and
  // (3, 3); going forward from the last wraps to the first, and going back from the first wraps to
  // the last.
  const Move moves[] = {
      {[&] { QTest::keyClick(w.FindEdit, Qt::Key_Return); }, {0, 3}},
      {[&] { QTest::keyClick(w.FindEdit, Qt::Key_Return); }, {1, 5}},
      {[&] { QTest::keyClick(w.FindEdit, Qt::Key_F3); }, {3, 3}},
      {[&] { QTest::keyClick(w.FindEdit, Qt::Key_Return); }, {0, 3}},  // round past the end
      {[&] { QTest::keyClick(w.FindEdit, Qt::Key_Return, Qt::ShiftModifier); }, {3, 3}},
      {[&] { w.FindPrevBtn->click(); }, {1, 5}},
      {[&] { QTest::keyClick(w.FindEdit, Qt::Key_F3, Qt::ShiftModifier); }, {0, 3}},
      {[&] { QTest::keyClick(w.FindEdit, Qt::Key_F3, Qt::ShiftModifier); }, {3, 3}},
      {[&] { w.FindNextBtn->click(); }, {0, 3}},
  };
  for (std::size_t i = 0; i < std::size(moves); ++i) {
    moves[i].key();
    EXPECT_EQ(at(w.SE), moves[i].caret) << i;
    // The selection is the document's own "abc", although "ABC" was typed.
    EXPECT_EQ(w.SE->textCursor().selectedText(), QStringLiteral("abc")) << i;
  }
  w.FindEdit->setText(QStringLiteral("nowhere"));
  EXPECT_FALSE(w.FindInEditor(false));
  EXPECT_FALSE(w.FindStatus->text().isEmpty());
  EXPECT_EQ(at(w.SE), std::pair(0, 3));  // the caret stays
  QTest::keyClick(w.FindEdit, Qt::Key_Escape);
  EXPECT_FALSE(w.FindBar->isVisible());
  EXPECT_TRUE(w.SE->hasFocus());

  // On the HTML page it finds in the HTML; the colour page has no find bar.
  w.PC->setCurrentIndex(1);
  QTest::keyClick(w.HE, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(w.FindBar->isVisible());
  w.FindEdit->setText(QStringLiteral("Generated by"));
  QTest::keyClick(w.FindEdit, Qt::Key_Return);
  EXPECT_EQ(w.HE->textCursor().selectedText(), QStringLiteral("Generated by"));
  EXPECT_EQ(w.HE->textCursor().block().next().isValid(), false);  // the last line
  // Searching the HTML leaves the source editor's caret where it was.
  EXPECT_EQ(at(w.SE), std::pair(0, 3));
  w.PC->setCurrentIndex(2);
  EXPECT_FALSE(w.FindBar->isVisible());
  QTest::keyClick(w.cbxAttrSelect, Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(w.FindBar->isVisible());
}

TEST_F(Conventions, RecentFilesAreKeptLatestFirstOnceEachTenAtMostAcrossRuns) {
  std::vector<QString> files;
  // Two more than the list holds, so the oldest two, f0 and f1, must drop out.
  for (int i = 0; i < 12; ++i) files.push_back(Source("f" + std::to_string(i) + ".pas"));
  TMainFrm& w = Start({files[0]});
  for (int i = 1; i < 12; ++i) w.OpenFile(files[static_cast<std::size_t>(i)]);
  w.OpenFile(files[5]);  // again: to the front, not twice
  // After f11 the list runs from f11 down to f2; opening f5 again moves it to the front and pushes
  // nothing out.
  const std::vector<QString> expected = {files[5], files[11], files[10], files[9], files[8],
                                         files[7], files[6],  files[4],  files[3], files[2]};
  EXPECT_EQ(w.RecentFiles(), expected);
  // The open button's drop-down lists them, latest first.
  ASSERT_EQ(w.RecentMenu->actions().size(), 10);
  EXPECT_EQ(w.RecentMenu->actions()[1]->data().toString(), files[11]);
  // Entry 1 is f11. Opening it from the menu also moves it to the front, which is why the stored
  // list below starts with f11 and then f5.
  w.RecentMenu->actions()[1]->trigger();
  EXPECT_EQ(w.windowTitle().left(7), QStringLiteral("f11.pas"));
  Close();

  TMainFrm& again = Start();
  const std::vector<QString> stored = {files[11], files[5], files[10], files[9], files[8],
                                       files[7],  files[6], files[4],  files[3], files[2]};
  EXPECT_EQ(again.RecentFiles(), stored);
  // A file gone meanwhile is told and dropped, for good.
  fs::remove(files[10].toStdString());
  again.OpenRecent(files[10]);
  ASSERT_EQ(platform.errors.size(), 1);
  EXPECT_TRUE(platform.errors.front().contains(files[10])) << platform.errors.front().toStdString();
  platform.errors.clear();
  EXPECT_EQ(again.RecentFiles().size(), 9u);
  Close();
  // A third run shows that the removal was stored and not just made in memory.
  TMainFrm& third = Start();
  EXPECT_EQ(std::count(third.RecentFiles().begin(), third.RecentFiles().end(), files[10]), 0);
  EXPECT_EQ(third.RecentFiles().size(), 9u);
}

TEST_F(Conventions, TheLastLanguageAndFolderComeBackButAFreshStartWritesNeither) {
  Start();
  Close();
  EXPECT_FALSE(WindowValues().SectionExists("Recent"));

  TMainFrm& w = Start();
  w.OpenFile(Source("deep/folder/a.pas"));
  // Chosen after a .pas file was opened, so XML can come back only from this choice and not from
  // the file's language.
  const int xml = LanguageIndex(w, "XML");
  w.LangBox->setCurrentIndex(xml);
  emit w.LangBox->activated(xml);
  Close();

  TMainFrm& again = Start();
  EXPECT_EQ(again.LangBox->currentIndex(), xml);
  EXPECT_EQ(again.CurrentScanner()->Name(), "XML");
  EXPECT_EQ(again.SE->Scanner(), again.CurrentScanner());
  QTest::keyClick(again.SE, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(platform.openFolder, Q(dir / "deep/folder"));
  Close();
  // A file named at start keeps its own language.
  EXPECT_EQ(Start({Source("b.ini")}).CurrentScanner()->Name(), "INI");
}

TEST_F(Conventions, TheOpenDialogOffersEveryLanguagesFilesFirst) {
  TMainFrm& w = Start();
  w.OpenAction->trigger();
  const QStringList filters = platform.openFilter.split(QStringLiteral(";;"));
  ASSERT_GE(filters.size(), 3) << platform.openFilter.toStdString();
  EXPECT_TRUE(filters[0].startsWith(QStringLiteral("対応するすべてのファイル (")))
      << filters[0].toStdString();
  EXPECT_EQ(filters[1], QStringLiteral("すべてのファイル (*.*)"));
  // The two general entries, then one for each language.
  EXPECT_EQ(filters.size(), 2 + static_cast<qsizetype>(w.Catalogue().ByLanguage().size()));
  const QString first = filters[0].mid(filters[0].indexOf(QLatin1Char('(')));
  for (qsizetype i = 2; i < filters.size(); ++i) {
    // Takes what stands between the last "(" and the closing ")": "Name (*.a *.b)" gives "*.a
    // *.b". Each pattern is then looked for with its delimiters on both sides, so that "*.c" is
    // not found inside "*.cpp".
    const QString own = filters[i].mid(filters[i].lastIndexOf(QLatin1Char('(')) + 1).chopped(1);
    for (const QString& pattern : own.split(QLatin1Char(' '), Qt::SkipEmptyParts))
      EXPECT_TRUE(first.contains(QLatin1Char(' ') + pattern + QLatin1Char(' ')) ||
                  first.contains(QLatin1Char('(') + pattern + QLatin1Char(' ')) ||
                  first.contains(QLatin1Char(' ') + pattern + QLatin1Char(')')))
          << pattern.toStdString();
  }
  EXPECT_EQ(first.count(QStringLiteral("*.pas ")), 1);  // each once
}

// Every control a user can reach or look at on the colour page says what it is.
TEST_F(Conventions, EveryControlOfTheColourPageHasATip) {
  TMainFrm& w = Start();
  w.PC->setCurrentIndex(2);
  int checked = 0;
  for (QWidget* c : w.ColorPage->findChildren<QWidget*>()) {
    if (!c->isVisible() || qobject_cast<QLabel*>(c) || qobject_cast<QScrollBar*>(c)) continue;
    // A scroll area's viewport is a child widget of its own; the area itself is what gets checked
    // for a tip.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(c->parentWidget());
        area && area->viewport() == c)
      continue;
    if (c->parentWidget() && qobject_cast<QAbstractScrollArea*>(c->parentWidget()->parentWidget()))
      continue;  // a scroll area's own corner and bar holders
    // Counts what can take the focus, and also colour shapes and group boxes, which a user looks
    // at without focusing them.
    const bool control = c->focusPolicy() != Qt::NoFocus || dynamic_cast<TShape*>(c) != nullptr ||
                         qobject_cast<QGroupBox*>(c);
    if (!control) continue;
    ++checked;
    EXPECT_FALSE(c->toolTip().isEmpty())
        << c->metaObject()->className() << " " << c->objectName().toStdString();
  }
  // Keeps the test from passing because the filters above skipped nearly everything.
  EXPECT_GE(checked, 17);
}

// The next control Tab goes to from c, within the page.
QWidget* NextStop(QWidget* c, const QWidget* page) {
  // The focus chain is a ring, so without a bound a page with no Tab stop would loop for ever.
  for (int i = 0; i < 1000; ++i) {
    c = c->nextInFocusChain();
    // The chain runs through the whole window, so widgets outside the page are passed over.
    if ((c->focusPolicy() & Qt::TabFocus) && c->isVisibleTo(page) && page->isAncestorOf(c))
      return c;
  }
  return nullptr;
}

TEST_F(Conventions, TabWalksTheColourPageInTheOrderItIsLaidOut) {
  TMainFrm& w = Start();
  w.PC->setCurrentIndex(2);
  QApplication::processEvents();  // the language box shows in its new place
  const std::vector<QWidget*> expected = {
      w.LangBox,  w.BoldBtn1,      w.BoldBtn2,          w.cbStyleBold,       w.cbStyleItalic,
      w.None,     w.cbxAttrSelect, w.cbxAttrForeground, w.cbxAttrBackground, w.CurrentSyntaxBox,
      w.ThemeBox, w.ApplyThemeBtn, w.ApplyThemeAllBtn};
  // The walk ends when it comes round to the language box again, or at once if no stop is found.
  std::vector<QWidget*> walked{w.LangBox};
  for (QWidget* c = NextStop(w.LangBox, w.ColorPage); c && c != w.LangBox;
       c = NextStop(c, w.ColorPage))
    walked.push_back(c);
  EXPECT_EQ(walked, expected);

  // Back on the source page the language box sits between its neighbours.
  w.PC->setCurrentIndex(0);
  QApplication::processEvents();
  QWidget* source = w.PC->widget(0);
  // Both pages use the same LangBox, so its place in the Tab order has to be right again after the
  // switch back.
  EXPECT_EQ(NextStop(w.SizeBox, source), w.LangBox);
  EXPECT_EQ(NextStop(w.LangBox, source), w.EncodingBox);
}

TEST_F(Conventions, AColourListAppliesOnClickOrEnterNotWhileArrowing) {
  TMainFrm& w = Start();
  w.PC->setCurrentIndex(2);
  w.LangBox->setCurrentIndex(LanguageIndex(w, "PASCAL"));
  emit w.LangBox->activated(w.LangBox->currentIndex());
  int row = -1;
  for (int i = 0; i < w.cbxAttrSelect->count(); ++i)
    if (w.cbxAttrSelect->item(i)->text() == QStringLiteral("Comment")) row = i;
  ASSERT_GE(row, 0);
  w.cbxAttrSelect->setCurrentRow(row);
  TTokenAttributes* comment = w.CurrentScanner()->AttributeAt(row);
  for (const bool foreground : {true, false}) {
    TOwnerDrawList* list = foreground ? w.cbxAttrForeground : w.cbxAttrBackground;
    // Reads the attribute afresh at each call, so every check below sees its present value.
    const auto value = [&] { return foreground ? comment->Foreground() : comment->Background(); };
    const TColor before = value();
    list->setFocus();
    // Two Downs from row 1 reach row 3, the row that Enter then applies.
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_EQ(value(), before) << "arrowing applies nothing";
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(value(), kColorList[3].value);
    EXPECT_EQ((foreground ? w.Shape1 : w.Shape2)->Brush(), kColorList[3].value);
    // visualItemRect is in viewport coordinates, so the click is sent to the viewport. Row 10
    // differs from the row just applied, so the click has to change the value.
    const QRect r = list->visualItemRect(list->item(10));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(value(), kColorList[10].value) << "a click applies";
  }
}

}  // namespace
}  // namespace corvane::gui
