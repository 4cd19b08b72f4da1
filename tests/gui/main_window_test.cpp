// The main window driven as a user drives it, on a real (offscreen) Qt
// platform, with real files in real folders. Only the dialogs, message
// boxes and the desktop's opener are stood in for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontDatabase>
#include <QGroupBox>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolBar>
#include <QUrl>
#include <QWidgetAction>
#include <filesystem>
#include <map>

#include "app/gui/Unit1.h"
#include "app/gui/language.h"
#include "cli_run.h"
#include "core/errors.h"
#include "core/ini_file.h"
#include "core/version.h"
#include "test_util.h"
#include "themes/builtin_themes.h"

namespace corvane::gui {
namespace {

namespace fs = std::filesystem;

class FakePlatform : public TPlatform {
 public:
  QStringList errors;
  QStringList opened;
  QString openName, saveName;
  QString openFolder, saveProposed;  // what the dialogs were started with
  std::optional<QColor> color;
  bool confirm = true;
  std::string temp;
  int errorsOverHiddenWindow = 0;

  void ShowError(QWidget* parent, const QString& message) override {
    errors.append(message);
    if (!parent || !parent->isVisible()) ++errorsOverHiddenWindow;
  }
  bool Confirm(QWidget*, const QString&) override { return confirm; }
  QString OpenFileName(QWidget*, const QString&, const QString& folder) override {
    openFolder = folder;
    return openName;
  }
  QString SaveFileName(QWidget*, const QString& proposed) override {
    saveProposed = proposed;
    return saveName;
  }
  std::optional<QColor> PickColor(QWidget*, const QColor&) override { return color; }
  bool StartBrowser(const QString& path) override {
    opened.append(path);
    return true;
  }
  std::string TemporaryFile() override { return temp; }
};

QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// What a conversion of these lines with the instance writes.
std::string Converted(std::string_view instance, const std::vector<std::string>& lines,
                      THTMLFontSize size = fs02, Encoding e = Encoding::Utf8) {
  const TScannerCatalogue c;
  TOstrelExporter& w = c.Writer();
  PrepareWriter(w, *c.Instance(instance), e, size);
  std::vector<std::string_view> views(lines.begin(), lines.end());
  w.ExportLines(views);
  return std::string(w.Buffer());
}

// What the HTML page shows after converting these lines with the instance.
QString ExpectedPage(std::string_view instance, const std::vector<std::string>& lines,
                     THTMLFontSize size = fs02, Encoding e = Encoding::Utf8) {
  QString page = Q(Converted(instance, lines, size, e));
  page.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return page + Q(GeneratedByLine());
}

int LanguageIndex(const TMainFrm& w, std::string_view instance) {
  const TScannerList& list = w.Catalogue().ByLanguage();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].second->Name() == instance) return static_cast<int>(i);
  return -1;
}

class MainWindow : public testing::Test {
 protected:
  test::TempDir dir;
  FakePlatform platform;
  std::unique_ptr<TMainFrm> window;

  void SetUp() override {
    platform.temp = dir / ("preview/" + std::string(kNameAndVersion) + "_TEMP.htm");
    fs::create_directory(dir / "preview");
  }

  TMainFrm& Start(const QStringList& extra = {}, std::string settings = {}) {
    window = std::make_unique<TMainFrm>(QStringList{QStringLiteral("corvane-gui")} + extra,
                                        settings.empty() ? dir / "settings" : settings, &platform);
    window->show();
    QApplication::processEvents();
    return *window;
  }
  void ChooseLanguage(std::string_view instance) {
    const int i = LanguageIndex(*window, instance);
    window->LangBox->setCurrentIndex(i);
    emit window->LangBox->activated(i);
  }
  void ShowHtml() {
    window->PC->setCurrentIndex(0);
    window->PC->setCurrentIndex(1);
  }
  // A colour chosen as the user chooses it: highlighted, then Enter.
  static void ChooseColor(TOwnerDrawList* list, int row) {
    list->setCurrentRow(row);
    QTest::keyClick(list, Qt::Key_Return);
  }
  bool BusyPanelShown() const { return window->HtmlStack->currentWidget() == window->BusyPanel; }
  std::string WriteSource(const std::string& name, std::string_view bytes) {
    test::WriteFile(dir / name, bytes);
    return dir / name;
  }
};

TEST_F(MainWindow, StartsEmptyAndConvertsTwoEmptyLines) {
  TMainFrm& w = Start();
  EXPECT_EQ(w.windowTitle().toStdString(), kNameAndVersion);
  EXPECT_EQ(w.TitleLabel->text().toStdString(), kNameAndVersion);
  EXPECT_TRUE(w.TitleLabel->font().bold());
  EXPECT_EQ(w.minimumSize(), QSize(450, 250));
  const QStringList pages = {"ソース", "HTML", "強調設定", "バージョン情報"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w.PC->tabText(i), pages[i]);
  EXPECT_EQ(w.PC->currentIndex(), 0);
  EXPECT_EQ(w.LangBox->currentIndex(), 0);
  EXPECT_EQ(w.LangBox->count(), 13);
  EXPECT_EQ(w.CurrentScanner()->Name(), "BORLANDFORM");
  EXPECT_EQ(w.SizeBox->currentText(), "2");
  EXPECT_TRUE(w.ConversionNeeded());
  EXPECT_TRUE(w.TB->isHidden());
  EXPECT_EQ(w.CP->text(), "変換中 ・・・");

  QStringList menu;
  for (QAction* a : w.SEMenu->actions()) menu.append(a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(menu.join(' '),
            "元に戻す(&U) - 切り取り(&T) コピー(&C) 貼り付け(&P) 削除(&D) - すべて選択(&A)");

  w.PC->setCurrentIndex(1);
  EXPECT_EQ(w.HE->toPlainText(), ExpectedPage("BORLANDFORM", {"", ""}));
  EXPECT_FALSE(w.ConversionNeeded());
  EXPECT_FALSE(BusyPanelShown());
  EXPECT_FALSE(w.TB->isHidden());
  EXPECT_EQ(w.HE->Scanner(), w.Catalogue().Instance("SEHTML"));
  EXPECT_TRUE(fs::exists(platform.temp));
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

TEST_F(MainWindow, ConvertsOnlyWhenNeededButAlwaysAFreshSelection) {
  TMainFrm& w = Start();
  w.SE->setPlainText(QStringLiteral("object Form1: TForm1\nend"));
  ShowHtml();
  ShowHtml();
  EXPECT_EQ(w.ConversionCount(), 1);
  // Reloaded on every visit, with the generated-by line once.
  EXPECT_EQ(w.HE->toPlainText().count(Q(GeneratedByLine())), 1);
  EXPECT_EQ(w.HE->toPlainText(), ExpectedPage("BORLANDFORM", {"object Form1: TForm1", "end"}));

  QTextCursor c = w.SE->textCursor();
  c.setPosition(7);
  c.setPosition(12, QTextCursor::KeepAnchor);  // "Form1"
  w.SE->setTextCursor(c);
  ShowHtml();
  ShowHtml();
  EXPECT_EQ(w.ConversionCount(), 3);
  EXPECT_EQ(w.HE->toPlainText(), ExpectedPage("BORLANDFORM", {"Form1"}));

  // Typing, the size box and the language each call for a conversion.
  w.PC->setCurrentIndex(0);
  w.SE->moveCursor(QTextCursor::End);
  w.SE->insertPlainText(QStringLiteral("\n"));
  EXPECT_TRUE(w.ConversionNeeded());
  w.SizeBox->setCurrentIndex(4);
  emit w.SizeBox->activated(4);
  EXPECT_EQ(w.SE->font().pointSize(), 18);
  w.PC->setCurrentIndex(1);
  EXPECT_EQ(w.HE->toPlainText(),
            ExpectedPage("BORLANDFORM", {"object Form1: TForm1", "end"}, fs05));
  w.PC->setCurrentIndex(0);
  ChooseLanguage("PASCAL");
  EXPECT_TRUE(w.ConversionNeeded());
  EXPECT_TRUE(w.TB->isHidden());
}

TEST_F(MainWindow, OpensFilesFromTheCommandLineTheDialogAndDrops) {
  const std::string pas = WriteSource("unit1.pas", "unit Unit1;\r\ninterface\r\n");
  TMainFrm& w = Start({Q(pas)});
  EXPECT_EQ(w.CurrentScanner()->Name(), "PASCAL");
  EXPECT_EQ(w.LangBox->currentIndex(), LanguageIndex(w, "PASCAL"));
  EXPECT_EQ(w.SE->Lines(), QStringList({"unit Unit1;", "interface"}));
  EXPECT_EQ(w.SE->Scanner(), w.CurrentScanner());
  w.PC->setCurrentIndex(1);
  EXPECT_EQ(w.HE->toPlainText(), ExpectedPage("PASCAL", {"unit Unit1;", "interface"}));

  // An extension no filter lists: the first language.
  platform.openName = Q(WriteSource("notes.txt", "plain"));
  w.findChild<QAction*>(QStringLiteral("OpenAction"))->trigger();
  EXPECT_EQ(w.LangBox->currentIndex(), 0);
  EXPECT_EQ(w.PC->currentIndex(), 0);
  EXPECT_EQ(w.SE->toPlainText(), "plain");
  EXPECT_TRUE(w.ConversionNeeded());

  // A dialog name that names no file: language changed, text kept, told.
  platform.openName = Q(dir / "missing.ini");
  w.findChild<QAction*>(QStringLiteral("OpenAction"))->trigger();
  EXPECT_EQ(w.CurrentScanner()->Name(), "INI");
  EXPECT_EQ(w.SE->toPlainText(), "plain");
  ASSERT_EQ(platform.errors.size(), 1);
  EXPECT_EQ(platform.errors[0],
            Q("Cannot open file \"" + (dir / "missing.ini") + "\". No such file or directory"));

  // A drop: the first file counts.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(Q(WriteSource("a.xml", "<a/>"))), QUrl::fromLocalFile(Q(pas))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.SE->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.SE->viewport(), &drop);
  EXPECT_EQ(w.CurrentScanner()->Name(), "XML");
  EXPECT_EQ(w.SE->toPlainText(), "<a/>");
}

// A dropped file is only read: it is taken as a copy whatever the source
// proposes (a source that honours a move deletes the file afterwards), or
// as a link when the source offers no copy; a move alone is refused.
TEST_F(MainWindow, ADroppedFileIsTakenAsACopyNeverAMove) {
  const std::string pas = WriteSource("unit1.pas", "unit Unit1;\r\n");
  TMainFrm& w = Start();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(Q(pas))});
  struct Case {
    const char* name;
    Qt::DropActions offered;
    Qt::KeyboardModifiers keys;
    Qt::DropAction taken;  // IgnoreAction: refused
  };
  const Case cases[] = {
      {"move proposed", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, Qt::CopyAction},
      {"copy proposed", Qt::CopyAction | Qt::MoveAction, Qt::ControlModifier, Qt::CopyAction},
      {"link proposed", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::AltModifier,
       Qt::CopyAction},
      {"move or link", Qt::MoveAction | Qt::LinkAction, Qt::ShiftModifier, Qt::LinkAction},
      {"move only", Qt::MoveAction, Qt::NoModifier, Qt::IgnoreAction},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.SE->clear();
    QDragEnterEvent enter(QPoint(5, 5), c.offered, &mime, Qt::LeftButton, c.keys);
    QApplication::sendEvent(w.SE->viewport(), &enter);
    QDragMoveEvent move(QPoint(6, 6), c.offered, &mime, Qt::LeftButton, c.keys);
    QApplication::sendEvent(w.SE->viewport(), &move);
    QDropEvent drop(QPointF(6, 6), c.offered, &mime, Qt::LeftButton, c.keys);
    QApplication::sendEvent(w.SE->viewport(), &drop);
    if (c.taken == Qt::IgnoreAction) {
      EXPECT_FALSE(enter.isAccepted());
      EXPECT_FALSE(move.isAccepted());
      EXPECT_FALSE(drop.isAccepted());
      EXPECT_EQ(w.SE->toPlainText(), "");
    } else {
      for (const QDropEvent* e :
           {static_cast<QDropEvent*>(&enter), static_cast<QDropEvent*>(&move), &drop}) {
        EXPECT_TRUE(e->isAccepted());
        EXPECT_EQ(e->dropAction(), c.taken);
      }
      EXPECT_EQ(w.SE->toPlainText(), "unit Unit1;\n");
    }
  }
  EXPECT_EQ(test::ReadFile(pas), "unit Unit1;\r\n");
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

// A dropped folder, or a name that cannot be read, is refused with a
// message, before the language changes; the text stays.
TEST_F(MainWindow, ADroppedFolderOrUnreadableFileIsRefusedWithAMessage) {
  fs::create_directory(dir / "folder.xml");
  WriteSource("locked.ini", "[a]\r\n");
  ::chmod((dir / "locked.ini").c_str(), 0);
  struct Case {
    std::string path;
    const char* why;
  };
  std::vector<Case> cases = {{dir / "folder.xml", "Is a directory"},
                             {dir / "gone.pas", "No such file or directory"}};
  if (::geteuid() != 0)  // root reads whatever the mode says
    cases.push_back({dir / "locked.ini", "Permission denied"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TMainFrm& w = Start();
    ChooseLanguage("JAVA");
    w.SE->setPlainText(QStringLiteral("kept"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Q(c.path))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.SE->viewport(), &enter);
    QDropEvent drop(QPointF(6, 6), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.SE->viewport(), &drop);
    ASSERT_EQ(platform.errors.size(), 1);
    EXPECT_EQ(platform.errors[0], Q("Cannot open file \"" + c.path + "\". " + c.why));
    EXPECT_EQ(w.CurrentScanner()->Name(), "JAVA");
    EXPECT_EQ(w.SE->toPlainText(), "kept");
    platform.errors.clear();
    window.reset();
  }
}

// What the font draws for the character: its dark pixels, black on white.
QImage Drawn(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  QImage image(metrics.height() * 2, metrics.height() + 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(4, 4 + metrics.ascent(), text);
  return image;
}

// The share of a drawing's ink off the diagonal from top left to bottom
// right of its box: none for a backslash, a good part for a yen sign's
// arms and bars.
double OffDiagonal(const QImage& image) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  const auto ink = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (ink(x, y)) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x), bottom = std::max(bottom, y);
      }
  if (right < 0) return 0;
  const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  int off = 0, all = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      if (ink(x, y)) {
        ++all;
        off += (x > cx && y < cy) || (x < cx && y > cy);
      }
  return double(off) / all;
}

// Both editors draw a backslash as a backslash (the Japanese faces draw it
// as a yen sign, so they only fill in the characters the fixed-pitch font
// lacks), also with a font stored by an earlier version.
TEST_F(MainWindow, TheEditorsDrawABackslashNotAYenSign) {
  const QString backslash = QStringLiteral("\\"), yen = QStringLiteral("\u00A5");
  const bool ipa = QFontDatabase::families().contains(QStringLiteral("IPAGothic"));
  if (ipa) {  // the measure tells such a face
    QFont face(QStringLiteral("IPAGothic"));
    face.setPixelSize(13);
    EXPECT_GT(OffDiagonal(Drawn(face, backslash)), 0.2);
  }
  const auto drawsBackslash = [&](const QFont& font) {
    EXPECT_GT(OffDiagonal(Drawn(font, yen)), 0.2);
    EXPECT_LT(OffDiagonal(Drawn(font, backslash)), 0.1);
    if (ipa) {
      EXPECT_TRUE(font.families().contains(QStringLiteral("IPAGothic")));
    }
  };
  TMainFrm& w = Start();
  for (const TEditor* editor : {w.SE, w.HE}) {
    SCOPED_TRACE(editor->objectName().toStdString());
    drawsBackslash(editor->font());
  }
  w.close();
  window.reset();
  test::WriteFile(dir / "settings/設定.ini",
                  "[TMainFrm]\r\nSE.Font=IPAGothic,18,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\r\n");
  TMainFrm& again = Start();
  EXPECT_EQ(again.SE->font().pointSize(), 18);
  drawsBackslash(again.SE->font());
}

TEST_F(MainWindow, SavesTheHtmlPageWithCrLfAndTheGeneratedByLineLast) {
  TMainFrm& w = Start();
  w.SE->setPlainText(QStringLiteral("object A\nend"));
  w.PC->setCurrentIndex(1);
  platform.saveName = Q(dir / "out.htm");
  w.SaveHtmlAs();
  QString expected = ExpectedPage("BORLANDFORM", {"object A", "end"});
  expected.replace('\n', QStringLiteral("\r\n"));
  EXPECT_EQ(Q(test::ReadFile(dir / "out.htm")), expected + "\r\n");
  // Saving into a folder that is a file is reported.
  platform.saveName = Q(dir / "out.htm/x.htm");
  w.SaveHtmlAs();
  ASSERT_EQ(platform.errors.size(), 1);
  EXPECT_TRUE(platform.errors[0].startsWith("Cannot create file"))
      << platform.errors[0].toStdString();
}

TEST_F(MainWindow, TemporaryFileFailuresKeepTheBusyPanelAndRetry) {
  TMainFrm& w = Start();
  const std::string good = platform.temp;
  test::WriteFile(dir / "blocker", "a file where a folder should be");
  platform.temp = dir / "blocker/preview.htm";
  w.PC->setCurrentIndex(1);
  ASSERT_EQ(platform.errors.size(), 1);
  EXPECT_TRUE(platform.errors[0].startsWith(Q("Cannot create file \"" + platform.temp + "\".")));
  EXPECT_TRUE(w.ConversionNeeded());
  EXPECT_TRUE(BusyPanelShown());
  EXPECT_TRUE(w.TB->isHidden());

  platform.temp = good;  // the next visit tries again
  ShowHtml();
  EXPECT_EQ(platform.errors.size(), 1);
  EXPECT_FALSE(BusyPanelShown());

  // Unreadable: a folder where the file was.
  fs::remove(good);
  fs::create_directory(good);
  ShowHtml();
  ASSERT_EQ(platform.errors.size(), 2);
  EXPECT_TRUE(platform.errors[1].startsWith(Q("Cannot open file \"" + good + "\".")));
}

TEST_F(MainWindow, PreviewIsUtf8WithAByteOrderMarkWhateverTheEncoding) {
  // "日本" in Shift-JIS.
  const std::string sjis = WriteSource("sjis.ini", "[\x93\xfa\x96\x7b]\r\nkey=\x93\xfa\r\n");
  TMainFrm& w = Start({Q(sjis)});
  EXPECT_EQ(w.DocumentEncoding(), Encoding::ShiftJis);
  EXPECT_EQ(w.EncodingBox->currentText(), "Shift_JIS");
  EXPECT_EQ(w.SE->Lines(), QStringList({"[日本]", "key=日"}));
  w.PC->setCurrentIndex(1);
  // The conversion and the saved page keep the document's bytes.
  const std::string converted = test::ReadFile(platform.temp);
  EXPECT_NE(converted.find("[\x93\xfa\x96\x7b]"), std::string::npos);
  EXPECT_TRUE(w.HE->toPlainText().contains(QStringLiteral("[日本]")));
  platform.saveName = Q(dir / "saved.htm");
  w.SaveHtmlAs();
  EXPECT_NE(test::ReadFile(dir / "saved.htm").find("[\x93\xfa\x96\x7b]"), std::string::npos);

  w.HE->moveCursor(QTextCursor::End);
  w.HE->insertPlainText(QStringLiteral("\n<!-- 編集 -->"));
  w.OpenInBrowser();
  // The browser gets a copy the desktop types as a web page by its name and
  // its start, as the writer's fragment alone is not.
  ASSERT_EQ(platform.opened, QStringList{Q(platform.temp + "l")});
  const std::string preview = test::ReadFile(platform.temp + "l");
  EXPECT_TRUE(preview.starts_with("\xEF\xBB\xBF<html>\r\n<pre>")) << preview.substr(0, 40);
  EXPECT_EQ(preview.substr(11), test::ReadFile(platform.temp).substr(3));
  EXPECT_NE(preview.find("[日本]"), std::string::npos);
  EXPECT_NE(preview.find("<!-- 編集 -->\r\n"), std::string::npos);
  // The next visit shows the edited page again, read back as UTF-8.
  ShowHtml();
  EXPECT_TRUE(w.HE->toPlainText().contains(QStringLiteral("<!-- 編集 -->")));
  EXPECT_TRUE(w.HE->toPlainText().contains(QStringLiteral("[日本]")));
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

TEST_F(MainWindow, TheEncodingCanBeChangedAndIsUsedForConversion) {
  const std::string sjis = WriteSource("s.ini", "a=\x93\xfa\r\n");
  TMainFrm& w = Start({Q(sjis)});
  w.ChangeEncoding(Encoding::Utf8);  // the file read again as UTF-8
  // Bytes that are no UTF-8 are held as the units that keep them.
  EXPECT_EQ(w.SE->Lines(), QStringList{QString::fromUtf16(u"a=\xDC93\xDCFA")});
  EXPECT_EQ(w.EncodingBox->currentText(), "UTF-8");
  w.PC->setCurrentIndex(1);
  EXPECT_NE(test::ReadFile(platform.temp).find("a=\x93\xfa"), std::string::npos);
  w.PC->setCurrentIndex(0);
  w.ChangeEncoding(Encoding::ShiftJis);
  EXPECT_EQ(w.SE->Lines(), QStringList{QStringLiteral("a=日")});

  // Text Shift-JIS cannot hold is converted as "?", and the page says so.
  w.SE->setPlainText(QStringLiteral("a=\U0001F600"));
  w.PC->setCurrentIndex(1);
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
  EXPECT_TRUE(w.HtmlNotice->isVisible());
  EXPECT_EQ(w.HtmlNotice->text().toStdString(),
            TranslateMessage("1 characters cannot be written in shift_jis and were converted as "
                             "\"?\". Choose UTF-8 to keep them."));
  EXPECT_NE(test::ReadFile(platform.temp).find("a=?"), std::string::npos);
}

// A file with bytes that are no character of its encoding, opened, turned
// to the HTML page and saved, gives the very bytes the command line
// converts it to (the page adds its generated-by line), edited or not; the
// encoding the window chose shows in those bytes too (the font face is
// written in it).
TEST_F(MainWindow, SavedPageHoldsTheBytesTheCommandLineConverts) {
  struct Case {
    const char* name;
    std::string bytes;
    Encoding detected;
  };
  const Case cases[] = {
      // UTF-8 with one Latin-1 byte: not UTF-8, so Shift-JIS, where "\xE9;"
      // is no character and the em dash splits into a pair and a stray byte.
      {"latin1.pas", "program caf\xE9;\r\n{ dash \xE2\x80\x94 here }\r\nbegin end.\r\n",
       Encoding::ShiftJis},
      // Shift-JIS with broken pairs: a lead before a space, a lead before
      // DEL, an unassigned pair, bytes no pair starts with, a lead at a line's end.
      {"broken.ini",
       "[\x93\xFA\x96\x7B]\r\nkey=\x81 \x93\xFA\x81\x7F\x85\x40\r\nx=\x80\xA0\xFD\xFE\xFF\r\n"
       "y=\x93\r\n",
       Encoding::ShiftJis},
      // A C1 byte on its own in UTF-8 text, and one encoded as UTF-8 (valid).
      {"c1.cpp", "// caf\xC3\xA9 \x85 \x9B\n int x = 1; /* \x9F */\n", Encoding::ShiftJis},
      {"c1valid.cpp", "// caf\xC3\xA9 \xC2\x85 \xE2\x80\x94\n int x = 1;\n", Encoding::Utf8},
  };
  TMainFrm& w = Start();
  int saved = 0;
  for (const Case& c : cases) {
    for (const bool edit : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (edit ? " edited" : ""));
      const std::string path = WriteSource(c.name, c.bytes);
      w.OpenFile(Q(path));
      EXPECT_EQ(w.DocumentEncoding(), c.detected);
      std::string expectedFrom = path;
      if (edit) {  // a line typed above the file's text
        w.SE->moveCursor(QTextCursor::Start);
        w.SE->insertPlainText(QStringLiteral("// typed\n"));
        expectedFrom = WriteSource(std::string("edited-") + c.name, "// typed\r\n" + c.bytes);
      }
      ShowHtml();
      ASSERT_FALSE(BusyPanelShown());
      const std::string out = dir / ("saved" + std::to_string(++saved) + ".htm");
      platform.saveName = Q(out);
      w.SaveHtmlAs();
      const test::Result cli = test::RunCorvane(
          {"convert", "--format", "html", "--settings-dir", dir / "settings", expectedFrom});
      ASSERT_EQ(cli.status, 0) << cli.err;
      EXPECT_EQ(test::ReadFile(out), cli.out + GeneratedByLine() + "\r\n");
      EXPECT_FALSE(w.HtmlNotice->isVisible());
    }
  }
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

// What a conversion could not keep is told once, on the page, never in a
// box: not on the first visit, not on the visits after it, not when every
// visit converts again (a selection).
TEST_F(MainWindow, UnencodableTextIsToldOnThePageNotInABox) {
  TMainFrm& w = Start();
  w.ChangeEncoding(Encoding::ShiftJis);
  w.SE->setPlainText(QStringLiteral("a=\U0001F600 é\nb=1"));
  const QString told = QStringLiteral(
      "2 characters cannot be written in shift_jis and were converted as \"?\". "
      "Choose UTF-8 to keep them.");
  for (int visit = 0; visit < 3; ++visit) {
    ShowHtml();
    EXPECT_TRUE(w.HtmlNotice->isVisible()) << visit;
    EXPECT_EQ(w.HtmlNotice->text().toStdString(), TranslateMessage(told.toStdString()));
  }
  w.PC->setCurrentIndex(0);
  w.SE->selectAll();
  for (int visit = 0; visit < 2; ++visit) {
    const int before = w.ConversionCount();
    ShowHtml();
    EXPECT_EQ(w.ConversionCount(), before + 1);
    EXPECT_TRUE(w.HtmlNotice->isVisible());
  }
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
  // While a conversion is needed the notice goes with the page; text the
  // encoding holds leaves nothing to tell.
  w.PC->setCurrentIndex(0);
  w.SE->setPlainText(QStringLiteral("a=日"));
  EXPECT_FALSE(w.HtmlNotice->isVisible());
  ShowHtml();
  EXPECT_FALSE(w.HtmlNotice->isVisible());
  EXPECT_TRUE(w.HtmlNotice->text().isEmpty());
}

TEST_F(MainWindow, ANulCharacterIsReportedInsteadOfConvertingACutText) {
  TMainFrm& w = Start();
  w.SE->setPlainText(QString::fromUtf16(u"a\nb\u0000c", 5));
  w.PC->setCurrentIndex(1);
  ASSERT_EQ(platform.errors.size(), 1);
  EXPECT_TRUE(platform.errors[0].startsWith("Line 2 holds a NUL"))
      << platform.errors[0].toStdString();
  EXPECT_TRUE(w.ConversionNeeded());
  EXPECT_TRUE(BusyPanelShown());
  EXPECT_FALSE(fs::exists(platform.temp));
}

TEST_F(MainWindow, LongLinesAreConvertedWhole) {
  TMainFrm& w = Start();
  const std::string line(10000, 'x');
  w.SE->setPlainText(Q(line));
  w.PC->setCurrentIndex(1);
  EXPECT_EQ(w.HE->Text(), ExpectedPage("BORLANDFORM", {line}));
}

// A page too big for one turn of the event loop: its first screen is
// there at once, the rest comes in while events run (a visit meanwhile
// goes on with it), and it ends as a direct conversion: the temporary
// file byte for byte, the page, and what is saved and copied.
TEST_F(MainWindow, ABigPageComesInSlicesAndEndsAsADirectConversion) {
  std::vector<std::string> lines;
  std::string source;
  for (int i = 0; i < 30000; ++i) {
    lines.push_back("begin x := '<" + std::to_string(i) + "&>'; { \xE6\x97\xA5 } end;");
    source += lines.back() + "\r\n";
  }
  TMainFrm& w = Start({Q(WriteSource("big.pas", source))});
  ShowHtml();
  EXPECT_FALSE(BusyPanelShown());
  EXPECT_TRUE(w.HE->Loading());
  EXPECT_TRUE(w.HE->Lines().first().startsWith(QStringLiteral("<pre>")));
  EXPECT_FALSE(fs::exists(platform.temp));  // written whole or not at all
  ShowHtml();
  EXPECT_TRUE(w.HE->Loading());
  while (w.HE->Loading()) QApplication::processEvents();
  EXPECT_GT(w.HE->LoadSlices(), 2);
  EXPECT_EQ(w.ConversionCount(), 1);
  EXPECT_FALSE(w.ConversionNeeded());
  const std::string converted = Converted("PASCAL", lines);
  EXPECT_TRUE(test::ReadFile(platform.temp) == converted);
  const QString page = ExpectedPage("PASCAL", lines);
  EXPECT_TRUE(w.HE->Text() == page);

  // Saved and copied while the page is coming in: whole all the same.
  platform.saveName = Q(dir / "out.htm");
  QString crlf = page + QLatin1Char('\n');
  crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  for (const bool save : {true, false}) {
    ShowHtml();  // read back from the temporary file
    EXPECT_TRUE(w.HE->Loading());
    if (save) {
      w.SaveHtmlAs();
      EXPECT_TRUE(Q(test::ReadFile(dir / "out.htm")) == crlf);
    } else {
      w.SelectAllAndCopy();
      EXPECT_TRUE(QApplication::clipboard()->text() == page);
    }
  }

  // An edit while a conversion comes in: the page stops, out of date, and
  // the temporary file stays as it was.
  w.ConvertAgain();
  EXPECT_TRUE(w.HE->Loading());
  w.SE->moveCursor(QTextCursor::End);
  w.SE->insertPlainText(QStringLiteral("end."));
  EXPECT_FALSE(w.HE->Loading());
  EXPECT_TRUE(w.ConversionNeeded());
  EXPECT_TRUE(BusyPanelShown());
  QApplication::processEvents();
  EXPECT_TRUE(test::ReadFile(platform.temp) == converted);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "preview"), fs::directory_iterator()), 1);
  EXPECT_EQ(w.ConversionCount(), 1);  // the stopped one does not count
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

// A big page read back in pieces (the file's own, in Shift-JIS, and the
// browser copy, UTF-8 with a byte order mark) is the page converted:
// characters cut between two reads come out whole.
TEST_F(MainWindow, ABigPageReadBackInPiecesKeepsEveryCharacter) {
  std::vector<std::string> lines;  // in Shift-JIS
  std::string source;
  for (int i = 0; i < 20000; ++i) {
    lines.push_back("[\x93\xfa\x96\x7b" + std::to_string(i) + "]");  // [日本i]
    source += lines.back() + "\r\nk=\x93\xfa\x96\x7b\x8c\xea\r\n";   // k=日本語
    lines.push_back("k=\x93\xfa\x96\x7b\x8c\xea");
  }
  TMainFrm& w = Start({Q(WriteSource("sjis.ini", source))});
  ASSERT_EQ(w.DocumentEncoding(), Encoding::ShiftJis);
  const std::u16string decoded =
      TextCodec(Encoding::ShiftJis).Decode(Converted("INI", lines, fs02, Encoding::ShiftJis));
  QString page = QString::fromUtf16(decoded.data(), static_cast<qsizetype>(decoded.size()));
  page.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  page += Q(GeneratedByLine());
  ShowHtml();  // converted
  w.HE->FinishLoading();
  EXPECT_TRUE(w.HE->Text() == page);
  ShowHtml();  // read back
  EXPECT_TRUE(w.HE->Loading());
  w.HE->FinishLoading();
  EXPECT_TRUE(w.HE->Text() == page);
  w.OpenInBrowser();
  ASSERT_TRUE(test::ReadFile(platform.temp).starts_with("\xEF\xBB\xBF"));
  ShowHtml();  // the browser copy read back
  w.HE->FinishLoading();
  EXPECT_TRUE(w.HE->Text() == page + QLatin1Char('\n') + Q(GeneratedByLine()));
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

// A NUL far down a big text stops the page when the conversion gets there:
// the line is named and nothing is written.
TEST_F(MainWindow, ANulFarDownStopsTheBigPageAndNamesItsLine) {
  std::string source;
  for (int i = 0; i < 20000; ++i) source += "begin x := " + std::to_string(i) + "; end;\n";
  source += std::string("a\0b\n", 4);
  TMainFrm& w = Start({Q(WriteSource("nul.pas", source))});
  ShowHtml();
  EXPECT_TRUE(w.HE->Loading());
  while (w.HE->Loading()) QApplication::processEvents();
  ASSERT_EQ(platform.errors.size(), 1);
  EXPECT_TRUE(platform.errors[0].startsWith("Line 20001 holds a NUL"))
      << platform.errors[0].toStdString();
  EXPECT_TRUE(BusyPanelShown());
  EXPECT_TRUE(w.RetryButton->isVisible());
  EXPECT_FALSE(w.SaveAction->isEnabled());
  EXPECT_TRUE(w.ConversionNeeded());
  EXPECT_TRUE(fs::is_empty(dir / "preview"));
}

// A line far longer than the editors show in one row: both pages show it
// in rows, and it is converted, saved and copied whole.
TEST_F(MainWindow, ALongLineShowsInRowsAndIsConvertedSavedAndCopiedWhole) {
  std::string line;
  while (line.size() < 300000) line += "x := '<&>' + \xE6\x97\xA5 \xF0\x9D\x84\x9E; ";
  TMainFrm& w = Start({Q(WriteSource("long.pas", line + "\r\nend.\r\n"))});
  w.SE->FinishLoading();
  EXPECT_GT(w.SE->document()->blockCount(), 10);
  EXPECT_EQ(w.SE->Lines(), QStringList({Q(line), "end."}));
  ShowHtml();
  w.HE->FinishLoading();
  const QString page = ExpectedPage("PASCAL", {line, "end."});
  EXPECT_GT(w.HE->document()->blockCount(), page.count(QLatin1Char('\n')) + 10);
  for (QTextBlock b = w.HE->document()->begin(); b.isValid(); b = b.next())
    ASSERT_LE(b.length(), w.HE->RowLength() + 2);
  EXPECT_TRUE(w.HE->Text() == page);
  EXPECT_TRUE(test::ReadFile(platform.temp) == Converted("PASCAL", {line, "end."}));
  platform.saveName = Q(dir / "out.htm");
  w.SaveHtmlAs();
  QString crlf = page + QLatin1Char('\n');
  crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  EXPECT_TRUE(Q(test::ReadFile(dir / "out.htm")) == crlf);
  w.SelectAllAndCopy();
  EXPECT_TRUE(QApplication::clipboard()->text() == page);
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

TTokenAttributes* Attribute(TCustomScanner* s, std::string_view name, int* row = nullptr) {
  for (int i = 0; i < s->AttributeCount(); ++i)
    if (s->AttributeAt(i)->Name() == name) {
      if (row) *row = i;
      return s->AttributeAt(i);
    }
  return nullptr;
}

// The colour of the first character of block n.
QColor ColourAt(const TEditor& e, int block, int column) {
  const QTextBlock b = e.document()->findBlockByNumber(block);
  for (const QTextLayout::FormatRange& r : b.layout()->formats())
    if (column >= r.start && column < r.start + r.length) return r.format.foreground().color();
  return {};
}

TEST_F(MainWindow, TheEditorColoursThroughTheScannerAndFollowsChanges) {
  const std::string pas = WriteSource("u.pas", "{ 日本 }unit\r\n(* open\r\nstill *) begin\r\n");
  TMainFrm& w = Start({Q(pas)});
  TCustomScanner* s = w.CurrentScanner();
  TTokenAttributes* comment = Attribute(s, "Comment");
  TTokenAttributes* keyword = Attribute(s, "Reserved word");
  ASSERT_TRUE(comment && keyword);
  comment->SetForeground(clRed);
  keyword->SetForeground(clBlue);
  QApplication::processEvents();
  // Byte offsets of the UTF-8 text map back to characters: "unit" starts
  // at character 6 although at byte 10.
  EXPECT_EQ(ColourAt(*w.SE, 0, 0), QColor(Qt::red));
  EXPECT_EQ(ColourAt(*w.SE, 0, 5), QColor(Qt::red));
  EXPECT_EQ(ColourAt(*w.SE, 0, 6), QColor(Qt::blue));
  // The range carries over lines.
  EXPECT_EQ(ColourAt(*w.SE, 2, 0), QColor(Qt::red));
  EXPECT_EQ(ColourAt(*w.SE, 2, 9), QColor(Qt::blue));
  s->SetEnabled(false);
  QApplication::processEvents();
  EXPECT_TRUE(w.SE->document()->firstBlock().layout()->formats().isEmpty());
  s->SetEnabled(true);
  QApplication::processEvents();
  EXPECT_EQ(ColourAt(*w.SE, 0, 6), QColor(Qt::blue));
}

TEST_F(MainWindow, ColourPageShowsAndEditsTheSelectedElement) {
  TMainFrm& w = Start();
  w.PC->setCurrentIndex(2);
  EXPECT_EQ(w.LangBox->parentWidget(), w.HLPanel);
  ChooseLanguage("PASCAL");
  TCustomScanner* pas = w.CurrentScanner();
  ASSERT_EQ(w.cbxAttrSelect->count(), pas->AttributeCount());
  EXPECT_EQ(w.cbxAttrSelect->currentRow(), 0);
  EXPECT_EQ(w.cbxAttrSelect->item(0)->text(), Q(pas->AttributeAt(0)->Name()));
  EXPECT_EQ(w.cbxAttrForeground->count(), 20);
  EXPECT_EQ(w.cbxAttrForeground->item(19)->text(), "カスタム");

  int row = 0;
  TTokenAttributes* space = Attribute(pas, "Space", &row);
  space->SetForeground(clRed);
  w.cbxAttrSelect->setCurrentRow(row);
  EXPECT_FALSE(w.cbStyleBold->isEnabled());
  EXPECT_FALSE(w.cbxAttrForeground->isEnabled());
  EXPECT_TRUE(w.None->isChecked());
  EXPECT_EQ(w.cbxAttrForeground->currentRow(), 0);
  EXPECT_EQ(w.Shape1->Brush(), clNone);
  EXPECT_EQ(space->Foreground(), clRed);  // shown as none, never changed
  EXPECT_EQ(w.cbxAttrSelect->RowTextColor(row), clSilver);
  EXPECT_EQ(w.cbxAttrForeground->RowTextColor(10), clSilver);  // disabled list

  ChooseLanguage("XML");
  TCustomScanner* xml = w.CurrentScanner();
  TTokenAttributes* comment = Attribute(xml, "Comment", &row);
  w.cbxAttrSelect->setCurrentRow(row);
  EXPECT_TRUE(w.cbxAttrForeground->isEnabled());
  EXPECT_TRUE(w.cbStyleItalic->isChecked());
  EXPECT_EQ(comment->Style(), fsBold | fsItalic);
  EXPECT_EQ(w.cbxAttrForeground->currentRow(), IndexOfColor(comment->Foreground()));
  EXPECT_EQ(w.Shape2->Brush(), comment->Background());
  // Each colour in a swatch, every name in the text colour.
  EXPECT_EQ(w.cbxAttrForeground->RowSwatch(10), clRed);
  EXPECT_EQ(w.cbxAttrForeground->RowTextColor(10), clBlack);
  EXPECT_EQ(w.cbxAttrForeground->RowSwatch(18), clWhite);
  EXPECT_EQ(w.cbxAttrForeground->RowTextColor(18), clBlack);
  EXPECT_EQ(w.cbxAttrForeground->RowSwatch(0), clNone);

  ShowHtml();
  w.PC->setCurrentIndex(2);
  comment->SetStyle(fsUnderline | fsItalic);
  w.cbStyleBold->click();
  EXPECT_EQ(comment->Style(), fsBold);
  EXPECT_TRUE(w.ConversionNeeded());

  ChooseColor(w.cbxAttrForeground, 10);
  EXPECT_EQ(comment->Foreground(), clRed);
  EXPECT_EQ(w.Shape1->Brush(), clRed);

  // A custom colour: the swatch, the custom entry, the attribute.
  platform.color = QColor(0x12, 0x34, 0x56);
  w.BoldBtn1->click();
  EXPECT_EQ(w.Cus1->Brush(), 0x563412);
  EXPECT_EQ(w.cbxAttrForeground->currentRow(), 19);
  EXPECT_EQ(comment->Foreground(), 0x563412);
  EXPECT_EQ(w.cbxAttrForeground->RowSwatch(19), 0x563412);
  ChooseColor(w.cbxAttrForeground, 3);
  ChooseColor(w.cbxAttrForeground, 19);  // the custom entry applies Cus1 again
  EXPECT_EQ(comment->Foreground(), 0x563412);
  platform.color.reset();  // cancelled: nothing changes
  w.BoldBtn2->click();
  EXPECT_EQ(w.Cus2->Brush(), clWhite);

  // A system colour shows as custom, its swatch the real colour.
  comment->SetBackground(clWindow);
  w.cbxAttrSelect->setCurrentRow(0);
  w.cbxAttrSelect->setCurrentRow(row);
  EXPECT_EQ(w.cbxAttrBackground->currentRow(), 19);
  EXPECT_EQ(w.Shape2->Brush(), clWindow);

  w.PC->setCurrentIndex(0);
  EXPECT_EQ(w.LangBox->parentWidget(), w.LangPanel);
  EXPECT_EQ(w.LangBox->width(), 200);
}

TEST_F(MainWindow, SettingsAndWindowValuesPersistAcrossRuns) {
  {
    TMainFrm& w = Start();
    ChooseLanguage("PASCAL");
    Attribute(w.CurrentScanner(), "Comment")->SetForeground(clLime);
    Attribute(w.CurrentScanner(), "Comment")->SetStyle(fsUnderline);
    w.SizeBox->setCurrentIndex(5);
    emit w.SizeBox->activated(5);
    w.Cus1->SetBrush(0x010203);
    w.Cus2->SetBrush(0x040506);
    w.resize(700, 500);
    w.close();
    window.reset();
  }
  EXPECT_TRUE(fs::exists(dir / "settings/Settings/PASCAL.ini"));
  EXPECT_TRUE(fs::exists(dir / "settings/Settings/VisualBasic.ini"));
  EXPECT_FALSE(fs::exists(dir / "settings/Settings/SEHTML.ini"));
  EXPECT_TRUE(fs::exists(dir / "settings/設定.ini"));

  TMainFrm& w = Start();
  TTokenAttributes* comment = Attribute(w.Catalogue().Instance("PASCAL"), "Comment");
  EXPECT_EQ(comment->Foreground(), clLime);
  EXPECT_EQ(comment->Style(), fsUnderline);
  EXPECT_EQ(w.SizeBox->currentIndex(), 5);
  EXPECT_EQ(w.SE->font().pointSize(), 24);
  EXPECT_EQ(w.Cus1->Brush(), 0x010203);
  EXPECT_EQ(w.Cus2->Brush(), 0x040506);
  EXPECT_EQ(w.size(), QSize(700, 500));
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

TEST_F(MainWindow, UnsavedSettingsAreToldInOneMessageWhileTheWindowIsShown) {
  // Neither file can be written, even by root: a folder stands where the
  // window values go, a file where the languages' folder goes.
  const std::string settings = dir / "ro";
  fs::create_directories(settings + "/設定.ini");
  test::WriteFile(settings + "/Settings", "a file where the folder should be");
  Start({}, settings);
  ASSERT_EQ(platform.errors.size(), 1);  // neither could be read either
  window->close();
  window.reset();
  ASSERT_EQ(platform.errors.size(), 2) << platform.errors.join('\n').toStdString();
  EXPECT_EQ(platform.errorsOverHiddenWindow, 0);
  const TScannerCatalogue c;
  const QString& message = platform.errors.back();
  EXPECT_TRUE(message.contains(Q("Unable to write to " + settings + "/設定.ini")))
      << message.toStdString();
  EXPECT_TRUE(message.contains(
      Q("Unable to write to " + SettingsFileOf(settings, *c.ByInstance().front().second))))
      << message.toStdString();
}

TEST_F(MainWindow, LargeFilesShowAtOnceAndEditsRecolourOnlyWhatTheyChange) {
  std::string source;
  for (int i = 0; i < 20000; ++i) source += "begin x := " + std::to_string(i) + "; end;\r\n";
  TMainFrm& w = Start({Q(WriteSource("big.pas", source))});
  // The beginning is there at once, the rest follows while events run.
  EXPECT_TRUE(w.SE->Loading());
  TScannerHighlighter& h = w.SE->Highlighter();
  QApplication::processEvents();
  EXPECT_LT(h.ValidRanges(), 1000);  // states only as far as the screen

  TTokenAttributes* comment = Attribute(w.CurrentScanner(), "Comment");
  comment->SetForeground(clRed);
  QApplication::processEvents();
  QTextCursor c(w.SE->document());
  c.insertText(QStringLiteral("{"));  // opens a comment over every line below
  QApplication::processEvents();
  EXPECT_EQ(ColourAt(*w.SE, 3, 0), QColor(Qt::red));
  EXPECT_LT(h.ValidRanges(), 1000);
  c.insertText(QStringLiteral("}"));
  QApplication::processEvents();
  EXPECT_NE(ColourAt(*w.SE, 3, 0), QColor(Qt::red));

  // Converting takes the whole text, loaded or not.
  w.PC->setCurrentIndex(1);
  EXPECT_FALSE(w.SE->Loading());
  EXPECT_EQ(w.SE->document()->blockCount(), 20001);
  w.HE->FinishLoading();
  EXPECT_EQ(w.HE->document()->blockCount(),
            20000 + 4);  // <pre>, </font>, </code></pre>, generated-by
  EXPECT_TRUE(w.HE->toPlainText().endsWith(Q(GeneratedByLine())));

  // The end of the file is coloured when it is shown.
  w.PC->setCurrentIndex(0);
  w.SE->moveCursor(QTextCursor::End);
  w.SE->ensureCursorVisible();
  w.SE->Highlighter().ColourVisible();
  EXPECT_EQ(h.ValidRanges(), w.SE->document()->blockCount());
  const QTextBlock last = w.SE->document()->findBlockByNumber(19999);
  ASSERT_FALSE(last.layout()->formats().isEmpty());
  EXPECT_EQ(last.layout()->formats().first().format.fontWeight(), QFont::Bold);  // "begin"
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

TEST_F(MainWindow, EditorIndentsTrimsAndTabsWithSpaces) {
  TMainFrm& w = Start();
  w.SE->setFocus();
  w.SE->setPlainText(QStringLiteral("    begin   "));
  w.SE->moveCursor(QTextCursor::End);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(w.SE, &enter);
  EXPECT_EQ(w.SE->toPlainText(), "    begin\n    ");
  w.SE->setPlainText(QStringLiteral("ab  cd\n"));
  w.SE->moveCursor(QTextCursor::End);
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  QApplication::sendEvent(w.SE, &tab);
  EXPECT_EQ(w.SE->toPlainText(), "ab  cd\n    ");  // under the next word above
  QApplication::sendEvent(w.SE, &tab);
  EXPECT_EQ(w.SE->toPlainText(), "ab  cd\n        ");  // then the next tab stop
}

TEST_F(MainWindow, SourceCaretGoesPastLineEndsAndTheHtmlTextStaysPut) {
  TMainFrm& w = Start();
  EXPECT_TRUE(w.SE->CaretPastEndOfLine());
  EXPECT_TRUE(w.SE->DragText());
  EXPECT_TRUE(w.HE->CaretPastEndOfLine());
  EXPECT_FALSE(w.HE->DragText());

  // Past the end of a coloured line, while the colouring comes and goes.
  TTokenAttributes* key = Attribute(w.CurrentScanner(), "Key");
  ASSERT_NE(key, nullptr);
  w.SE->setFocus();
  w.SE->setPlainText(QStringLiteral("object Form1\nend"));
  w.SE->moveCursor(QTextCursor::End);
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(w.SE, &right);
  QApplication::sendEvent(w.SE, &right);
  key->SetForeground(clRed);
  w.SE->viewport()->repaint();
  QApplication::processEvents();
  EXPECT_EQ(ColourAt(*w.SE, 1, 0), QColor(Qt::red));
  EXPECT_EQ(w.SE->CaretColumn(), 5);
  QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(w.SE, &x);
  EXPECT_EQ(w.SE->toPlainText().toStdString(), "object Form1\nend  x");

  // The HTML page's menu: one item, the default.
  auto* menu = w.HE->findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->defaultAction(), menu->actions().first());
  EXPECT_EQ(menu->defaultAction()->text(), "コピー");
}

// --- At home on the desktop -------------------------------------------

TEST_F(MainWindow, EveryToolHasItsKeyInItsTipAndTheKeysWorkAcrossThePage) {
  const std::string source = WriteSource("a.pas", "begin\r\nend.\r\n");
  TMainFrm& w = Start({Q(source)});
  const std::pair<QAction*, const char*> tips[] = {
      {w.OpenAction, "ファイルを開く (Ctrl+O)"},
      {w.CutAction, "切り取り (Ctrl+X)"},
      {w.CopyAction, "コピー (Ctrl+C)"},
      {w.PasteAction, "貼り付け (Ctrl+V)"},
      {w.UndoAction, "元に戻す (Ctrl+Z)"},
      {w.RedoAction, "やり直し (Ctrl+Shift+Z)"},
      {w.CopyAllAction, "すべて選択してコピー (Ctrl+Shift+C)"},
      {w.SaveAction, "名前を付けて保存 (Ctrl+S)"},
      {w.BrowserAction, "ブラウザで開く (Ctrl+B)"},
      {w.ConvertAction, "再変換 (F5)"},
  };
  for (const auto& [action, tip] : tips) EXPECT_EQ(action->toolTip(), QString::fromUtf8(tip));

  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.SE->setFocus();
  // Ctrl+O from the editor opens the dialog in the file's folder.
  QTest::keyClick(w.SE, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(platform.openFolder, Q(dir.path().string()));
  // Ctrl+Tab leaves the editor for the HTML page, which converts.
  QTest::keyClick(w.SE, Qt::Key_Tab, Qt::ControlModifier);
  ASSERT_EQ(w.PC->currentIndex(), 1);
  EXPECT_EQ(w.ConversionCount(), 1);
  EXPECT_EQ(w.SE->toPlainText(), "begin\nend.\n");  // no tab typed
  // F5 converts again; Ctrl+S proposes the source's name with ".htm".
  QTest::keyClick(w.HE, Qt::Key_F5);
  EXPECT_EQ(w.ConversionCount(), 2);
  QTest::keyClick(w.HE, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(platform.saveProposed, Q(dir / "a.pas.htm"));
  // Back with Ctrl+Shift+Tab; forward three pages wraps round to the first.
  QTest::keyClick(w.HE, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w.PC->currentIndex(), 0);
  for (int i = 0; i < 4; ++i)
    QTest::keyClick(w.PC->currentWidget(), Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(w.PC->currentIndex(), 0);
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

// The tool bars as the user meets them: buttons and separators in their
// order; each button with a picture, every key it answers to, a tip naming
// the first, and the keys working anywhere on its page.
TEST_F(MainWindow, ToolBarsKeepTheirButtonsKeysAndTips) {
  TMainFrm& w = Start();
  auto items = [](const QToolBar* bar) {
    QStringList out;
    for (QAction* a : bar->actions()) {
      if (a->isSeparator())
        out.append(QStringLiteral("-"));
      else if (const auto* held = qobject_cast<QWidgetAction*>(a))
        out.append(QLatin1Char('[') + held->defaultWidget()->objectName() + QLatin1Char(']'));
      else
        out.append(a->text());
    }
    return out.join(QLatin1Char(' ')).toStdString();
  };
  EXPECT_EQ(items(w.SourceBar),
            "ファイルを開く - 切り取り コピー 貼り付け - 元に戻す やり直し - [SizeBox] -");
  EXPECT_EQ(items(w.TB), "すべて選択してコピー - 名前を付けて保存 - ブラウザで開く - 再変換");

  auto standard = [](std::initializer_list<QKeySequence::StandardKey> keys) {
    QList<QKeySequence> out;
    for (const QKeySequence::StandardKey k : keys) out += QKeySequence::keyBindings(k);
    return out;
  };
  using K = QKeySequence;
  const struct {
    QAction* action;
    QWidget* page;
    QList<QKeySequence> keys;
  } tools[] = {
      {w.OpenAction, w.PC->widget(0), standard({K::Open})},
      {w.CutAction, w.PC->widget(0), standard({K::Cut})},
      {w.CopyAction, w.PC->widget(0), standard({K::Copy})},
      {w.PasteAction, w.PC->widget(0), standard({K::Paste})},
      {w.UndoAction, w.PC->widget(0), standard({K::Undo})},
      {w.RedoAction,
       w.PC->widget(0),
       {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), K(Qt::CTRL | Qt::Key_Y)}},
      {w.CopyAllAction, w.PC->widget(1), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}},
      {w.SaveAction, w.PC->widget(1), standard({K::Save, K::SaveAs})},
      {w.BrowserAction, w.PC->widget(1), {K(Qt::CTRL | Qt::Key_B)}},
      {w.ConvertAction, w.PC->widget(1), {K(Qt::Key_F5), K(Qt::CTRL | Qt::Key_R)}},
  };
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.action->text().toStdString());
    EXPECT_EQ(K::listToString(tool.action->shortcuts()).toStdString(),
              K::listToString(tool.keys).toStdString());
    EXPECT_EQ(tool.action->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    EXPECT_TRUE(tool.page->actions().contains(tool.action));
    EXPECT_FALSE(tool.action->icon().isNull());
  }
  // Every button on the bars, these and any other, names its first key.
  for (const QToolBar* bar : {w.SourceBar, w.TB})
    for (QAction* a : bar->actions()) {
      if (a->isSeparator() || qobject_cast<QWidgetAction*>(a)) continue;
      ASSERT_FALSE(a->shortcuts().isEmpty()) << a->text().toStdString();
      EXPECT_EQ(a->toolTip().toStdString(),
                (a->text() + QStringLiteral(" (") +
                 a->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')'))
                    .toStdString());
    }
}

TEST_F(MainWindow, ActionsThatCannotActAreGreyedOut) {
  QApplication::clipboard()->setText(QStringLiteral("pasted"));
  TMainFrm& w = Start();
  EXPECT_TRUE(w.PasteAction->isEnabled());
  QStringList menu;
  for (QAction* a : w.SEMenu->actions())
    if (!a->isSeparator() && !a->isEnabled()) menu.append(a->text());
  EXPECT_EQ(menu.join(' '), "元に戻す(&U) 切り取り(&T) コピー(&C) 削除(&D)");
  EXPECT_FALSE(w.CutAction->isEnabled());
  EXPECT_FALSE(w.CopyAction->isEnabled());
  EXPECT_FALSE(w.UndoAction->isEnabled());
  EXPECT_FALSE(w.RedoAction->isEnabled());
  w.SE->insertPlainText(QStringLiteral("x := 1;"));
  EXPECT_TRUE(w.UndoAction->isEnabled());
  w.SE->selectAll();
  EXPECT_TRUE(w.CutAction->isEnabled());
  EXPECT_TRUE(w.CopyAction->isEnabled());
  w.SE->undo();
  EXPECT_TRUE(w.RedoAction->isEnabled());
  EXPECT_FALSE(w.UndoAction->isEnabled());
  // The HTML page's copy item wants a selection; its page actions want a
  // page that is up to date.
  EXPECT_FALSE(w.SaveAction->isEnabled());
  ShowHtml();
  EXPECT_TRUE(w.SaveAction->isEnabled());
  EXPECT_FALSE(w.HEMenu->actions().front()->isEnabled());
  w.HE->selectAll();
  EXPECT_TRUE(w.HEMenu->actions().front()->isEnabled());
}

TEST_F(MainWindow, DialogsStartAtTheCurrentFileElseAtHome) {
  TMainFrm& w = Start();
  emit w.OpenAction->triggered();
  EXPECT_EQ(platform.openFolder, QDir::homePath());
  ShowHtml();
  w.SaveHtmlAs();
  EXPECT_EQ(platform.saveProposed, QDir::homePath());
  w.OpenFile(Q(WriteSource("unit.pas", "unit u;")));
  emit w.OpenAction->triggered();
  EXPECT_EQ(platform.openFolder, Q(dir.path().string()));
  ShowHtml();
  w.SaveHtmlAs();
  EXPECT_EQ(platform.saveProposed, Q(dir / "unit.pas.htm"));
}

TEST_F(MainWindow, AFileNamedAtStartThatCannotBeOpenedIsReported) {
  fs::create_directory(dir / "folder.pas");
  for (const auto& [name, why] :
       {std::pair{"missing.pas", "No such file or directory"}, {"folder.pas", "Is a directory"}}) {
    platform.errors.clear();
    TMainFrm& w = Start({Q(dir / name)});
    QApplication::processEvents();
    ASSERT_EQ(platform.errors.size(), 1) << name;
    EXPECT_EQ(platform.errors.front(), Q("Cannot open file \"" + (dir / name) + "\". " + why));
    EXPECT_EQ(platform.errorsOverHiddenWindow, 0);
    EXPECT_EQ(w.LangBox->currentIndex(), 0);
    window.reset();
  }
}

TEST_F(MainWindow, ARefusedConversionSaysWhyInTheBusyPanelAndOffersToRetry) {
  TMainFrm& w = Start();
  w.SE->setPlainText(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
  ShowHtml();
  ASSERT_EQ(platform.errors.size(), 1);
  EXPECT_TRUE(BusyPanelShown());
  EXPECT_TRUE(w.CP->text().contains(Q(TranslateMessage(platform.errors.front().toStdString()))))
      << w.CP->text().toStdString();
  EXPECT_TRUE(w.RetryButton->isVisible());
  EXPECT_TRUE(w.ConvertAction->isEnabled());
  EXPECT_FALSE(w.SaveAction->isEnabled());
  // The retry tries again (and fails again while the NUL is there).
  w.RetryButton->click();
  EXPECT_EQ(platform.errors.size(), 2);
  EXPECT_TRUE(w.RetryButton->isVisible());
  w.SE->setPlainText(QStringLiteral("ab"));
  w.PC->setCurrentIndex(1);
  w.RetryButton->click();
  EXPECT_FALSE(BusyPanelShown());
  EXPECT_FALSE(w.RetryButton->isVisible());
  EXPECT_TRUE(w.SaveAction->isEnabled());
  EXPECT_EQ(w.ConversionCount(), 1);
}

TEST_F(MainWindow, CopyAllGivesPlainTargetsTheHtmlAndRichOnesTheColouredCode) {
  for (const Encoding e : {Encoding::Utf8, Encoding::ShiftJis}) {
    TMainFrm& w = Start();
    ChooseLanguage("PASCAL");
    w.ChangeEncoding(e);
    w.SE->setPlainText(QStringLiteral("{ 日本 } begin x := '<&>'; end."));
    Attribute(w.CurrentScanner(), "Comment")->SetForeground(0x0000C0);  // #C00000
    ShowHtml();
    w.SelectAllAndCopy();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), w.HE->toPlainText());
    ASSERT_TRUE(data->hasHtml());
    const QString html = data->html();
    EXPECT_TRUE(html.contains(QStringLiteral("{ 日本 }"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;&amp;&gt;"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("c00000"), Qt::CaseInsensitive)) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<font"))) << html.toStdString();
    const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\u26085?\\u26412?")) << rtf.toStdString();  // 日本
    EXPECT_TRUE(rtf.contains("\\red192\\green0\\blue0")) << rtf.toStdString();
    window.reset();
  }
}

TEST(WindowPlace, StoredPlacesAreMadeToFitTheScreens) {
  const QRect one(0, 0, 1280, 1024), two(1280, 0, 1920, 1080);
  const QRect current(50, 60, 640, 480);
  const QSize minimum(450, 250);
  constexpr int kHuge = 2147483647;
  struct Case {
    const char* what;
    StoredPlace stored;
    QList<QRect> screens;
    QRect expected;
  } cases[] = {
      {"fits", {100, 100, 700, 500}, {one}, {100, 100, 700, 500}},
      {"right of the only screen", {3000, 100, 640, 480}, {one}, {320, 272, 640, 480}},
      {"absurd size", {0, 0, kHuge, kHuge}, {one}, {0, 0, 1280, 1024}},
      {"absurd place", {-kHuge, kHuge, 640, 480}, {one}, {320, 272, 640, 480}},
      {"on the second screen", {1400, 200, 800, 600}, {one, two}, {1400, 200, 800, 600}},
      {"second screen removed", {1400, 200, 800, 600}, {one}, {240, 212, 800, 600}},
      {"half off the top left", {-300, -50, 640, 480}, {one}, {0, 0, 640, 480}},
      {"no or bad size", {10, 20, -5, 0}, {one}, {10, 20, 640, 480}},
      {"below the minimum", {10, 20, 100, 100}, {one}, {10, 20, 450, 250}},
      {"screen smaller than the minimum", {0, 0, 640, 480}, {{0, 0, 400, 200}}, {0, 0, 450, 250}},
      {"place missing", {std::nullopt, std::nullopt, 700, 500}, {one}, {50, 60, 700, 500}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitToScreens(c.stored, current, c.screens, minimum), c.expected) << c.what;
}

TEST_F(MainWindow, AnAbsurdStoredPlaceIsNotUsedNorSavedBack) {
  fs::create_directories(dir / "settings");
  test::WriteFile(dir / "settings/設定.ini",
                  "[TMainFrm]\r\nLeft=3000\r\nTop=-4000\r\nWidth=2147483647\r\n"
                  "Height=2147483647\r\n");
  TMainFrm& w = Start();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(w.frameGeometry()))
      << screen.width() << "x" << screen.height() << " holds no " << w.frameGeometry().x() << ","
      << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x"
      << w.frameGeometry().height();
  w.close();
  const std::string saved = test::ReadFile(dir / "settings/設定.ini");
  EXPECT_EQ(saved.find("2147483647"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("3000"), std::string::npos) << saved;
}

TEST_F(MainWindow, LooksAsItMeansAtTheSmallestSize) {
  TMainFrm& w = Start();
  EXPECT_FALSE(w.windowIcon().isNull());
  EXPECT_TRUE(w.cbStyleBold->font().bold());
  EXPECT_TRUE(w.cbStyleItalic->font().italic());
  // The style buttons sit inside the frame, below its title.
  auto* group = static_cast<QGroupBox*>(w.cbStyleBold->parentWidget());
  QStyleOptionGroupBox option;
  option.initFrom(group);
  option.text = group->title();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  const QRect title =
      group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
  w.PC->setCurrentIndex(2);
  for (QRadioButton* b : {w.cbStyleBold, w.cbStyleItalic, w.None}) {
    EXPECT_TRUE(group->rect().adjusted(1, 1, -1, -1).contains(b->geometry()))
        << b->text().toStdString();
    EXPECT_FALSE(b->geometry().intersects(title)) << b->text().toStdString();
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
  }
  // At the minimum size the language box stays on the page (the boxes go
  // below the buttons rather than into an overflow menu).
  w.PC->setCurrentIndex(0);
  w.resize(w.minimumSize());
  QApplication::processEvents();
  for (QWidget* box : {static_cast<QWidget*>(w.LangBox), static_cast<QWidget*>(w.EncodingBox)}) {
    EXPECT_TRUE(box->isVisible()) << box->objectName().toStdString();
    const QRect r(box->mapTo(&w, QPoint(0, 0)), box->size());
    EXPECT_TRUE(w.rect().contains(r)) << box->objectName().toStdString();
  }
  EXPECT_EQ(w.LangBox->width(), 200);
}

// --- Settings files: what is read at start, what is written at the end --

// The bytes of every language's settings file below the folder.
std::map<std::string, std::string> SettingsFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  const TScannerCatalogue c;
  for (const auto& e : c.ByInstance()) {
    const std::string path = SettingsFileOf(folder, *e.second);
    files[path] = fs::is_regular_file(path) ? test::ReadFile(path) : "(not a file)";
  }
  return files;
}

// Makes something unwritable (and unreadable) where a settings file goes;
// the reason a save then gives.
struct Obstacle {
  const char* instance;
  const char* what;
  const char* reason;
};
constexpr Obstacle kObstacles[] = {
    {"CPP", "a folder", "Is a directory"},
    {"JAVA", "a pipe", "Not a regular file"},
    {"PERL", "a file over 1 MB", "Larger than 1 MB"},
};
std::string Place(const Obstacle& o, const std::string& folder) {
  const TScannerCatalogue c;
  const std::string path = SettingsFileOf(folder, *c.Instance(o.instance));
  fs::remove(path);
  if (std::string_view(o.what) == "a folder") {
    fs::create_directory(path);
  } else if (std::string_view(o.what) == "a pipe") {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
  } else {
    test::WriteFile(path, "[Comment]\r\n" + std::string(kMaxIniFileSize, ';') + "\r\n");
  }
  return path;
}

// A fresh start and a close write exactly what saving every language's
// defaults writes, and nothing is said.
TEST_F(MainWindow, AFreshStartAndCloseWriteEveryDefault) {
  Start();
  window->close();
  window.reset();
  test::TempDir defaults;
  const TScannerCatalogue c;
  SaveScannerSettings(defaults.path().string(), c.ByInstance());
  for (const auto& e : c.ByInstance())
    EXPECT_EQ(test::ReadFile(SettingsFileOf(dir / "settings", *e.second)),
              test::ReadFile(SettingsFileOf(defaults.path().string(), *e.second)))
        << e.first;
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

// Files that cannot be read are told once, when the window is up; at the
// end every other language is saved, and each failure is named with its
// reason, in one message.
TEST_F(MainWindow, UnwritableSettingsFilesKeepNoOtherLanguageFromBeingSaved) {
  Start();
  window->close();
  window.reset();
  const std::string folder = dir / "settings";
  std::vector<std::string> blocked;
  for (const Obstacle& o : kObstacles) blocked.push_back(Place(o, folder));
  test::WriteFile(folder + "/設定.ini", std::string(2 * kMaxIniFileSize, ';'));

  TMainFrm& w = Start();
  ASSERT_EQ(platform.errors.size(), 1) << platform.errors.join('\n').toStdString();
  EXPECT_EQ(platform.errorsOverHiddenWindow, 0);
  const QString told = platform.errors.front();
  EXPECT_TRUE(told.contains(Q("\"" + blocked[0] + "\" is not a regular file")))
      << told.toStdString();
  EXPECT_TRUE(told.contains(Q("\"" + blocked[1] + "\" is not a regular file")))
      << told.toStdString();
  EXPECT_TRUE(told.contains(Q("\"" + blocked[2] + "\" is larger than 1 MB"))) << told.toStdString();
  EXPECT_TRUE(told.contains(Q("\"" + folder + "/設定.ini\" is larger than 1 MB")))
      << told.toStdString();

  // Pascal's Assembler to red bold, as the user sets it.
  w.PC->setCurrentIndex(2);
  ChooseLanguage("PASCAL");
  int row = 0;
  TTokenAttributes* assembler = Attribute(w.CurrentScanner(), "Assembler", &row);
  w.cbxAttrSelect->setCurrentRow(row);
  ChooseColor(w.cbxAttrForeground, 10);
  w.cbStyleBold->click();
  ASSERT_EQ(assembler->Foreground(), clRed);
  w.close();
  window.reset();

  const TIniFile pascal(folder + "/Settings/PASCAL.ini");
  EXPECT_EQ(pascal.ReadString("Assembler", "Foreground", ""), "255");
  EXPECT_EQ(pascal.ReadString("Assembler", "Style", ""), "1");
  EXPECT_TRUE(fs::is_regular_file(folder + "/Settings/XML.ini"));  // the last one too
  ASSERT_EQ(platform.errors.size(), 2) << platform.errors.join('\n').toStdString();
  const QString lost = platform.errors.back();
  const QStringList lines = lost.split('\n');
  for (std::size_t i = 0; i < std::size(kObstacles); ++i)
    EXPECT_TRUE(
        lines.contains(Q("  Unable to write to " + blocked[i] + ". " + kObstacles[i].reason)))
        << kObstacles[i].what << "\n"
        << lost.toStdString();
  EXPECT_TRUE(lines.contains(Q("  Unable to write to " + folder + "/設定.ini. Larger than 1 MB")))
      << lost.toStdString();
  EXPECT_EQ(lost.count(QStringLiteral("Unable to write to")), 4) << lost.toStdString();
  EXPECT_TRUE(fs::is_directory(blocked[0]));  // nothing was replaced
  EXPECT_EQ(fs::status(blocked[1]).type(), fs::file_type::fifo);
  EXPECT_GT(fs::file_size(blocked[2]), kMaxIniFileSize);
}

// A settings folder that is not one is told once, not once per language.
TEST_F(MainWindow, ASettingsFolderThatIsAFileIsToldOnce) {
  fs::create_directories(dir / "settings");
  test::WriteFile(dir / "settings/Settings", "");
  Start();
  ASSERT_EQ(platform.errors.size(), 1) << platform.errors.join('\n').toStdString();
  EXPECT_EQ(platform.errors.front(),
            Q("次の設定ファイルを読めませんでした。\n・\"" + dir / "settings/Settings" +
              "\" is not a folder; the built-in colours are used"));
}

// Two windows open at once: each writes back only what it changed, and
// the one that closes last says that a file had changed under it.
TEST_F(MainWindow, TwoWindowsOpenAtOnceKeepEachOthersChanges) {
  const std::string folder = dir / "settings";
  TMainFrm& a = Start();
  FakePlatform otherPlatform;
  otherPlatform.temp = platform.temp;
  auto b = std::make_unique<TMainFrm>(QStringList{QStringLiteral("corvane-gui")}, folder,
                                      &otherPlatform);
  b->show();
  QApplication::processEvents();

  // A changes Pascal's comments and a custom colour; B changes Pascal's
  // strings and Java's comments, and one key A changed as well.
  Attribute(a.Catalogue().Instance("PASCAL"), "Comment")->SetForeground(clLime);
  Attribute(a.Catalogue().Instance("PASCAL"), "Symbol")->SetStyle(fsItalic);
  a.Cus1->SetBrush(0x010203);
  Attribute(b->Catalogue().Instance("PASCAL"), "String")->SetStyle(fsBold);
  Attribute(b->Catalogue().Instance("PASCAL"), "Symbol")->SetStyle(fsUnderline);
  Attribute(b->Catalogue().Instance("JAVA"), "Comment")->SetForeground(clRed);
  a.close();
  window.reset();
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
  b->close();
  b.reset();

  const TIniFile pascal(folder + "/Settings/PASCAL.ini");
  EXPECT_EQ(pascal.ReadString("Comment", "Foreground", ""), std::to_string(clLime));  // A's
  EXPECT_EQ(pascal.ReadString("String", "Style", ""), "1");                           // B's
  EXPECT_EQ(pascal.ReadString("Symbol", "Style", ""), "4");  // both: the last one's
  EXPECT_EQ(TIniFile(folder + "/Settings/JAVA.ini").ReadString("Comment", "Foreground", ""),
            std::to_string(clRed));
  EXPECT_EQ(TIniFile(folder + "/設定.ini").ReadString("TMainFrm", "Cus1.Brush", ""),
            std::to_string(0x010203));
  ASSERT_EQ(otherPlatform.errors.size(), 1) << otherPlatform.errors.join('\n').toStdString();
  const QString notice = otherPlatform.errors.front();
  EXPECT_TRUE(
      notice.startsWith("次のファイルは、このウィンドウを開いている間にほかで変更されていました。"))
      << notice.toStdString();
  EXPECT_TRUE(notice.contains(Q(folder + "/Settings/PASCAL.ini"))) << notice.toStdString();
  EXPECT_TRUE(notice.contains(Q(folder + "/設定.ini"))) << notice.toStdString();
  EXPECT_FALSE(notice.contains(Q("JAVA.ini"))) << notice.toStdString();

  // Both restart with every change.
  TMainFrm& w = Start();
  EXPECT_EQ(Attribute(w.Catalogue().Instance("PASCAL"), "Comment")->Foreground(), clLime);
  EXPECT_EQ(Attribute(w.Catalogue().Instance("PASCAL"), "String")->Style(), fsBold);
  EXPECT_EQ(Attribute(w.Catalogue().Instance("JAVA"), "Comment")->Foreground(), clRed);
  EXPECT_EQ(w.Cus1->Brush(), 0x010203);
}

// A settings file removed while the window is open comes back whole.
TEST_F(MainWindow, ASettingsFileRemovedMeanwhileIsWrittenWhole) {
  Start();
  window->close();
  window.reset();
  const std::string folder = dir / "settings";
  const std::map<std::string, std::string> before = SettingsFiles(folder);
  Start();
  fs::remove(folder + "/Settings/PASCAL.ini");
  fs::remove_all(folder + "/Settings");
  window->close();
  window.reset();
  EXPECT_EQ(SettingsFiles(folder), before);
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

// A file that starts with a byte order mark keeps its first section and
// its mark.
TEST_F(MainWindow, ASettingsFileWithAByteOrderMarkKeepsItsFirstSection) {
  const std::string folder = dir / "settings";
  fs::create_directories(folder + "/Settings");
  test::WriteFile(
      folder + "/Settings/PASCAL.ini",
      "\xEF\xBB\xBF[Assembler]\r\nBackground=536870911\r\nForeground=255\r\nStyle=1\r\n");
  TMainFrm& w = Start();
  TTokenAttributes* assembler = Attribute(w.Catalogue().Instance("PASCAL"), "Assembler");
  EXPECT_EQ(assembler->Foreground(), clRed);
  EXPECT_EQ(assembler->Style(), fsBold);
  w.close();
  window.reset();
  const std::string saved = test::ReadFile(folder + "/Settings/PASCAL.ini");
  EXPECT_TRUE(
      saved.starts_with("\xEF\xBB\xBF[Assembler]\r\nBackground=536870911\r\nForeground=255\r\n"))
      << saved;
  EXPECT_EQ(saved.find("\xEF\xBB\xBF", 1), std::string::npos);
}

// An absurd stored editor font is not used, and not written back.
TEST_F(MainWindow, AnAbsurdStoredFontKeepsTheBuiltInOne) {
  const std::string folder = dir / "settings";
  const char* const absurd[] = {
      "IPAGothic,-1,2000000,5,400,0,0,0,0,0,0,0,0,0,0,1",  // two million pixels
      "IPAGothic,90000,-1,5,400,0,0,0,0,0,0,0,0,0,0,1",    // ninety thousand points
      ",12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1",                // no family
  };
  for (const char* font : absurd) {
    SCOPED_TRACE(font);
    fs::create_directories(folder);
    test::WriteFile(folder + "/設定.ini", std::string("[TMainFrm]\r\nSE.Font=") + font + "\r\n");
    TMainFrm& w = Start();
    const QFont builtIn = TMainFrm(QStringList{}, dir / "unused", &platform).SE->font();
    EXPECT_EQ(w.SE->font(), builtIn);
    w.close();
    window.reset();
    const std::string stored = TIniFile(folder + "/設定.ini").ReadString("TMainFrm", "SE.Font", "");
    EXPECT_EQ(stored, builtIn.toString().toStdString());
  }
  // A sane one is used.
  QFont sane = QApplication::font();
  sane.setPointSize(18);
  test::WriteFile(folder + "/設定.ini",
                  "[TMainFrm]\r\nSE.Font=" + sane.toString().toStdString() + "\r\n");
  EXPECT_EQ(Start().SE->font().pointSize(), 18);
}

// --- Themes on the colour page ------------------------------------------

const Theme& BuiltIn(std::string_view name) {
  const Theme* t = FindBuiltinTheme(name);
  EXPECT_TRUE(t) << name;
  return *t;
}

// Every attribute of the scanner as the theme colours it.
void ExpectThemed(const TCustomScanner& s, const Theme& theme) {
  for (int i = 0; i < s.AttributeCount(); ++i) {
    const TTokenAttributes& a = *s.AttributeAt(i);
    const ClassStyle& want = StyleOfAttribute(theme, s.Name(), a.Name());
    EXPECT_EQ(a.Foreground(), want.foreground) << s.Name() << " " << a.Name();
    EXPECT_EQ(a.Background(), want.background) << s.Name() << " " << a.Name();
    EXPECT_EQ(a.Style(), want.style) << s.Name() << " " << a.Name();
  }
}

// Every attribute of the scanner as the language comes with it.
void ExpectConfigured(const TCustomScanner& s) {
  const TScannerCatalogue fresh;
  const TCustomScanner& own = *fresh.Instance(s.Name());
  ASSERT_EQ(s.AttributeCount(), own.AttributeCount());
  for (int i = 0; i < s.AttributeCount(); ++i) {
    const TTokenAttributes& a = *s.AttributeAt(i);
    const TTokenAttributes& o = *own.AttributeAt(i);
    EXPECT_EQ(a.Foreground(), o.Foreground()) << s.Name() << " " << a.Name();
    EXPECT_EQ(a.Background(), o.Background()) << s.Name() << " " << a.Name();
    EXPECT_EQ(a.Style(), o.Style()) << s.Name() << " " << a.Name();
  }
}

// The editor shows the theme's page: its colours, a caret in the text
// colour, and a selection that shows on the page.
void ExpectEditorPage(const TEditor& e, const Theme& theme) {
  const QPalette& p = e.palette();
  EXPECT_EQ(FromQColor(p.color(QPalette::Base)), theme.background) << e.objectName().toStdString();
  EXPECT_EQ(FromQColor(p.color(QPalette::Text)), theme.text) << e.objectName().toStdString();
  EXPECT_EQ(FromQColor(e.viewport()->palette().color(QPalette::Base)), theme.background);
  EXPECT_GE(Contrast(FromQColor(p.color(QPalette::Highlight)), theme.background), 2.0);
  EXPECT_GE(Contrast(FromQColor(p.color(QPalette::HighlightedText)),
                     FromQColor(p.color(QPalette::Highlight))),
            3.0);
}

// The editor has the window's own colours, as without themes.
void ExpectWindowColours(const TEditor& e) {
  EXPECT_FALSE(e.testAttribute(Qt::WA_SetPalette)) << e.objectName().toStdString();
  EXPECT_EQ(e.palette().color(QPalette::Base), QApplication::palette(&e).color(QPalette::Base));
}

void ChooseTheme(TMainFrm& w, std::string_view name) {
  const int i = w.ThemeBox->findText(Q(name));
  ASSERT_GE(i, 0) << name;
  w.ThemeBox->setCurrentIndex(i);
}

TEST_F(MainWindow, TheThemeBoxOffersEveryBuiltInThemeClassicFirstAndFitsBelowThePage) {
  TMainFrm& w = Start();
  QStringList names;
  for (int i = 0; i < w.ThemeBox->count(); ++i) names.append(w.ThemeBox->itemText(i));
  EXPECT_EQ(names.join(' '),
            "classic light dark high-contrast-light high-contrast-dark colour-safe-light "
            "colour-safe-dark");
  EXPECT_EQ(w.ThemeBox->currentText(), "classic");
  // At the smallest window the page's own controls keep their places and
  // sizes, and the theme row lies below them, whole.
  w.resize(w.minimumSize());
  w.PC->setCurrentIndex(2);
  QApplication::processEvents();
  const auto inPage = [&](const QWidget* c) {
    return QRect(c->mapTo(w.ColorPage, QPoint()), c->size());
  };
  const QRect row =
      inPage(w.ThemeBox).united(inPage(w.ApplyThemeBtn)).united(inPage(w.ApplyThemeAllBtn));
  EXPECT_TRUE(w.ColorPage->rect().contains(row));
  for (QWidget* b :
       {static_cast<QWidget*>(w.ApplyThemeBtn), static_cast<QWidget*>(w.ApplyThemeAllBtn)})
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
  struct Place {
    QWidget* control;
    QRect design;
  };
  for (const Place& p :
       {Place{w.Cus1, {150, 8, 97, 25}}, Place{w.BoldBtn2, {398, 8, 33, 25}},
        Place{w.Shape2, {294, 48, 137, 25}}, Place{w.cbxAttrSelect, {0, 104, 143, 82}},
        Place{w.cbxAttrForeground, {150, 104, 137, 82}},
        Place{w.cbxAttrBackground, {294, 104, 137, 82}}}) {
    const QRect r = inPage(p.control);
    const std::string name = p.control->objectName().toStdString();
    EXPECT_EQ(r.top(), p.design.top()) << name;
    EXPECT_GE(r.height(), p.design.height()) << name;
    EXPECT_GE(r.width(), p.design.width()) << name;
    EXPECT_LT(r.bottom(), row.top()) << name;
  }
}

TEST_F(MainWindow, AThemeAppliedToOneLanguageIsWrittenIntoItsAttributesAndItsFile) {
  const Theme& dark = BuiltIn("dark");
  {
    TMainFrm& w = Start();
    w.PC->setCurrentIndex(2);
    ChooseLanguage("CPP");
    ExpectWindowColours(*w.SE);
    ShowHtml();
    w.PC->setCurrentIndex(2);
    ChooseTheme(w, "dark");
    w.ApplyThemeBtn->click();
    TCustomScanner* cpp = w.CurrentScanner();
    ExpectThemed(*cpp, dark);
    ExpectConfigured(*w.Catalogue().Instance("PASCAL"));
    EXPECT_TRUE(w.ConversionNeeded());
    // The page shows the new values of the selected element.
    const TTokenAttributes* shown = cpp->AttributeAt(w.cbxAttrSelect->currentRow());
    EXPECT_EQ(w.Shape1->Brush(), shown->Foreground());
    EXPECT_EQ(w.cbxAttrForeground->currentRow(), IndexOfColor(shown->Foreground()));
    // Both editors take the theme's page, the HTML page's markup its colours.
    ExpectEditorPage(*w.SE, dark);
    ExpectEditorPage(*w.HE, dark);
    ExpectThemed(*w.Catalogue().Instance("SEHTML"), dark);
    // Another language has its own colours and the window's page.
    ChooseLanguage("PASCAL");
    EXPECT_EQ(w.ThemeBox->currentText(), "classic");
    ExpectWindowColours(*w.SE);
    ExpectWindowColours(*w.HE);
    ExpectConfigured(*w.Catalogue().Instance("SEHTML"));
    ChooseLanguage("CPP");
    EXPECT_EQ(w.ThemeBox->currentText(), "dark");
    ExpectEditorPage(*w.SE, dark);
    w.close();
    window.reset();
  }
  // The language's file is in the old format, as any colours of the page
  // would write it; the others keep the defaults.
  test::TempDir expected;
  {
    const TScannerCatalogue c;
    ApplyTheme(dark, *c.Instance("CPP"));
    SaveScannerSettings(expected.path().string(), c.ByInstance());
    for (const auto& e : c.ByInstance())
      EXPECT_EQ(test::ReadFile(SettingsFileOf(dir / "settings", *e.second)),
                test::ReadFile(SettingsFileOf(expected.path().string(), *e.second)))
          << e.first;
  }
  // The window values' file names the language's theme in a section of
  // its own, and nothing for the languages left classic.
  const TIniFile values(dir / "settings/設定.ini");
  EXPECT_EQ(values.ReadValue("Themes", "CPP"), "dark");
  EXPECT_FALSE(values.ReadValue("Themes", "PASCAL"));

  TMainFrm& w = Start();
  ChooseLanguage("CPP");
  ExpectThemed(*w.CurrentScanner(), dark);
  EXPECT_EQ(w.ThemeBox->currentText(), "dark");
  ExpectEditorPage(*w.SE, dark);
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

TEST_F(MainWindow, AThemeAppliedToAllLanguagesAndClassicSetBackForOne) {
  const Theme& light = BuiltIn("light");
  {
    TMainFrm& w = Start();
    w.PC->setCurrentIndex(2);
    ChooseTheme(w, "light");
    w.ApplyThemeAllBtn->click();
    for (const auto& e : w.Catalogue().ByInstance()) ExpectThemed(*e.second, light);
    ExpectEditorPage(*w.SE, light);
    ChooseLanguage("XML");
    ExpectEditorPage(*w.SE, light);
    // Classic gives the language the colours it comes with again.
    ChooseTheme(w, "classic");
    w.ApplyThemeBtn->click();
    ExpectConfigured(*w.CurrentScanner());
    ExpectWindowColours(*w.SE);
    ExpectThemed(*w.Catalogue().Instance("PASCAL"), light);
    w.close();
    window.reset();
  }
  const TIniFile values(dir / "settings/設定.ini");
  const TScannerCatalogue c;
  for (const auto& e : c.ByInstance())
    EXPECT_EQ(values.ReadValue("Themes", e.first),
              e.first == "XML" ? std::nullopt : std::optional<std::string>("light"))
        << e.first;
  TMainFrm& w = Start();
  ExpectConfigured(*w.Catalogue().Instance("XML"));
  ExpectThemed(*w.Catalogue().Instance("PASCAL"), light);
}

// What 設定.ini names is taken as a built-in theme, case aside; a name it
// does not know is classic.
TEST_F(MainWindow, StoredThemeNamesAreReadAsBuiltInThemesElseClassic) {
  fs::create_directories(dir / "settings");
  test::WriteFile(dir / "settings/設定.ini",
                  "[TMainFrm]\r\nSizeBox.ItemIndex=1\r\n[Themes]\r\nPASCAL=High-Contrast-Dark\r\n"
                  "CPP=no-such-theme\r\n");
  TMainFrm& w = Start();
  ChooseLanguage("PASCAL");
  EXPECT_EQ(w.ThemeBox->currentText(), "high-contrast-dark");
  ExpectEditorPage(*w.SE, BuiltIn("high-contrast-dark"));
  ChooseLanguage("CPP");
  EXPECT_EQ(w.ThemeBox->currentText(), "classic");
  ExpectWindowColours(*w.SE);
}

// A fresh start and close leave the window values' file without themes.
TEST_F(MainWindow, WithoutAThemeNoThemeIsWritten) {
  Start();
  window->close();
  window.reset();
  EXPECT_EQ(test::ReadFile(dir / "settings/設定.ini").find("Themes"), std::string::npos);
}

// Under a dark palette the colour page's lists draw their names in the
// palette's text colour, not in black; the colour names next to swatches.
// A language whose scanner knows today's syntax offers it on the colour
// page; the choice and the new elements' colours go into that language's
// file, in a section of its own, and come back at the next start.
TEST_F(MainWindow, TheCurrentSyntaxIsChosenPerLanguageAndKeptInItsFile) {
  const std::string source = WriteSource("a.pas", "x := %1010;\n");
  {
    TMainFrm& w = Start({QString::fromStdString(source)});
    w.PC->setCurrentIndex(2);
    ChooseLanguage("PASCAL");
    EXPECT_TRUE(w.CurrentSyntaxBox->isEnabled());
    EXPECT_FALSE(w.CurrentSyntaxBox->isChecked());
    const int classicElements = w.cbxAttrSelect->count();
    EXPECT_TRUE(w.cbxAttrSelect->findItems("Binary", Qt::MatchExactly).isEmpty());
    w.CurrentSyntaxBox->click();
    EXPECT_EQ(w.CurrentScanner()->Syntax(), SyntaxLevel::Current);
    EXPECT_GT(w.cbxAttrSelect->count(), classicElements);
    ASSERT_FALSE(w.cbxAttrSelect->findItems("Binary", Qt::MatchExactly).isEmpty());
    EXPECT_TRUE(w.ConversionNeeded());
    // The HTML page is converted at that level: the binary literal is one
    // token of its own colour.
    ShowHtml();
    EXPECT_NE(w.HE->toPlainText().indexOf("%1010"), -1);
    // A language without a current syntax leaves the box off.
    ChooseLanguage("INI");
    EXPECT_FALSE(w.CurrentSyntaxBox->isEnabled());
    EXPECT_FALSE(w.CurrentSyntaxBox->isChecked());
    ChooseLanguage("PASCAL");
    EXPECT_TRUE(w.CurrentSyntaxBox->isChecked());
    w.close();
    window.reset();
  }
  const TIniFile pascal(dir / "settings/Settings/PASCAL.ini");
  EXPECT_EQ(pascal.ReadValue("Syntax", "Level"), "current");
  EXPECT_TRUE(pascal.SectionExists("Binary"));
  // Other languages' files are as ever: no level, no new elements.
  const TIniFile cpp(dir / "settings/Settings/CPP.ini");
  EXPECT_FALSE(cpp.SectionExists("Syntax"));
  EXPECT_FALSE(cpp.SectionExists("Attribute specifier"));

  {
    TMainFrm& w = Start();
    EXPECT_EQ(w.Catalogue().Instance("PASCAL")->Syntax(), SyntaxLevel::Current);
    EXPECT_EQ(w.Catalogue().Instance("CPP")->Syntax(), SyntaxLevel::Classic);
    w.PC->setCurrentIndex(2);
    ChooseLanguage("PASCAL");
    EXPECT_TRUE(w.CurrentSyntaxBox->isChecked());
    // Back to classic: the file says so, the classic elements only remain.
    w.CurrentSyntaxBox->click();
    EXPECT_TRUE(w.cbxAttrSelect->findItems("Binary", Qt::MatchExactly).isEmpty());
    w.close();
    window.reset();
  }
  EXPECT_EQ(TIniFile(dir / "settings/Settings/PASCAL.ini").ReadValue("Syntax", "Level"), "classic");
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

TEST_F(MainWindow, TheColourPageIsReadableUnderADarkPalette) {
  const QPalette saved = QApplication::palette();
  QPalette dark = saved;
  dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
  dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
  dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::ButtonText, Qt::white);
  QApplication::setPalette(dark);
  {
    TMainFrm& w = Start();
    w.PC->setCurrentIndex(2);
    ChooseLanguage("PASCAL");
    int space = 0;
    Attribute(w.CurrentScanner(), "Space", &space);
    const TColor base = FromQColor(w.cbxAttrSelect->palette().color(QPalette::Base));
    for (int row = 0; row < w.cbxAttrSelect->count(); ++row) {
      const double c = Contrast(w.cbxAttrSelect->RowTextColor(row), base);
      if (row == space)
        EXPECT_LT(c, Contrast(w.cbxAttrSelect->RowTextColor(0), base));  // dimmed
      else
        EXPECT_GE(c, 4.5) << w.cbxAttrSelect->item(row)->text().toStdString();
    }
    for (int row = 0; row < w.cbxAttrForeground->count(); ++row)
      EXPECT_GE(Contrast(w.cbxAttrForeground->RowTextColor(row), base), 4.5) << row;
    // A theme's editor keeps the theme's page under any palette.
    ChooseTheme(w, "light");
    w.ApplyThemeBtn->click();
    ExpectEditorPage(*w.SE, BuiltIn("light"));
    window.reset();
  }
  QApplication::setPalette(saved);
}

}  // namespace
}  // namespace corvane::gui
