// The window in the user's language: every text has both languages, the
// program picks the language from the locale, and no page mixes them.
#include "app/gui/language.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "app/gui/Unit1.h"
#include "app/gui/platform.h"
#include "app/workflow.h"
#include "test_util.h"
#include "themes/builtin_themes.h"

namespace corvane::gui {
namespace {

namespace fs = std::filesystem;

// The length is passed along because a string_view need not end in a null character.
QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// One character from these blocks is enough: kana and the punctuation beside them, the common
// ideographs, or the full-width and half-width forms. So a full-width bracket in an otherwise
// English text counts as Japanese too.
bool HasJapanese(const QString& text) {
  static const QRegularExpression japanese(
      QStringLiteral("[\\x{3000}-\\x{30FF}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
  return text.contains(japanese);
}

// The table's side for a text, keyed by either side.
bool InTable(const QString& text) {
  // Either side will do, so an English literal in the code passes as well as a Japanese one. The
  // match is exact, down to spaces and line breaks.
  for (const TextPair& p : TextTable())
    if (text == Q(p.japanese) || text == Q(p.english)) return true;
  return false;
}

// Puts the tests' language (Japanese) back.
struct LanguageScope {
  explicit LanguageScope(UiLanguage language) { InstallLanguage(language); }
  // Installs Japanese whatever was in force before, so scopes do not nest: the end of an inner one
  // would leave Japanese for the rest of the outer one. Being a destructor, it also runs when an
  // ASSERT leaves the test early.
  ~LanguageScope() { InstallLanguage(UiLanguage::Japanese); }
};

TEST(Language, EveryTextHasBothSidesAndTheSameBlanks) {
  std::set<std::string_view> japanese, english;
  for (const TextPair& p : TextTable()) {
    SCOPED_TRACE(std::string(p.japanese));
    EXPECT_TRUE(HasJapanese(Q(p.japanese)));
    EXPECT_FALSE(HasJapanese(Q(p.english)));
    // A format takes the same arguments in either language, so a side with one %s more or fewer
    // would not fit them.
    EXPECT_EQ(Q(p.japanese).count(QLatin1String("%s")), Q(p.english).count(QLatin1String("%s")));
    // insert() reports false for a text already seen. Both sides must be unique because texts are
    // looked up from either side, and a repeated key could have two translations.
    EXPECT_TRUE(japanese.insert(p.japanese).second) << "twice";
    EXPECT_TRUE(english.insert(p.english).second) << "twice: " << p.english;
  }
}

// The literals of a C++ file, adjacent ones joined, with the code before
// each; comments are skipped.
std::vector<std::pair<std::string, std::string>> Literals(const std::string& code) {
  // One pass over the code, with i as the position. Each entry is the literal and the code before
  // it: Tr("ab" "cd") gives "abcd" with a second part that ends in "Tr(".
  std::vector<std::pair<std::string, std::string>> out;
  std::string before;
  std::size_t i = 0;
  // True from the end of a literal until the next code character. Spaces, line breaks and comments
  // leave it alone, so pieces of one literal still join across them.
  bool joining = false;
  while (i < code.size()) {
    if (code.compare(i, 2, "//") == 0) {
      i = code.find('\n', i);
      // A comment on the last line may have no line break after it; nothing is left to read then.
      if (i == std::string::npos) break;
      continue;
    }
    if (code.compare(i, 2, "/*") == 0) {
      i = code.find("*/", i) + 2;
      continue;
    }
    if (code[i] == '\'' && i + 2 < code.size()) {  // a character: '"' is no string
      // The search for the closing quote starts past the character itself, and one further after a
      // backslash. In '\'' the quote at i + 2 is the character and the one at i + 3 closes it.
      const std::size_t end = code.find('\'', i + (code[i + 1] == '\\' ? 3 : 2));
      i = end + 1;
      before.clear();
      joining = false;
      continue;
    }
    if (code[i] == '"') {
      std::string text;
      for (++i; i < code.size() && code[i] != '"'; ++i) {
        if (code[i] == '\\') {
          // Escapes are resolved because the table is compared with the text the program has when
          // it runs. Beyond \n and \t the character stands for itself, which is right for \" and
          // \\.
          const char c = code[++i];
          text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
          text += code[i];
        }
      }
      ++i;
      // A joined piece keeps the code noted for the first piece, since nothing but blanks or
      // comments came between them.
      if (joining)
        out.back().first += text;
      else
        out.emplace_back(text, before);
      joining = true;
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(code[i]))) {
      joining = false;
      // Blanks are left out, so a call whose literal starts on the next line still ends in "Tr(".
      // A second argument sees the comma last and is not taken for the first.
      before += code[i];
      // Only the end is looked at, for at most the seven characters of "Format(", so 40 are
      // plenty.
      if (before.size() > 40) before.erase(0, before.size() - 40);
    }
    ++i;
  }
  return out;
}

// A Japanese text in the window code that is not in the table would show in
// Japanese under every locale; a message format or a Tr() text that is not
// in it would show in one language under both.
TEST(Language, EveryTextOfTheWindowCodeIsInTheTable) {
  // Names the program looks up, never shows as text of its own.
  const std::set<QString> names = {
      QStringLiteral("ＭＳ ゴシック"),   QStringLiteral("ＭＳ 明朝"),
      QStringLiteral("IPAゴシック"),     QStringLiteral("IPA Pゴシック"),
      QStringLiteral("IPAexゴシック"),   QStringLiteral("IPA明朝"),
      QStringLiteral("Takaoゴシック"),   QStringLiteral("TakaoExゴシック"),
      QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("/設定.ini")};
  const QDir folder(QStringLiteral(CORVANE_GUI_SOURCE_DIR));
  int files = 0;
  for (const QString& name : folder.entryList({QStringLiteral("*.cpp")})) {
    // Only .cpp files directly in the folder are read; a text in a header is not checked here.
    if (name == QLatin1String("language.cpp")) continue;  // the table itself
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    ++files;
    for (const auto& [literal, before] : Literals(file.readAll().toStdString())) {
      const QString text = QString::fromStdString(literal);
      // The test is on the last characters and minds case, so "tr(" also matches a call through an
      // object, such as "w->tr(".
      const bool translated =
          before.ends_with("Tr(") || before.ends_with("TrS(") || before.ends_with("tr(");
      const bool format = before.ends_with("Format(");
      // Japanese literals need an entry wherever they stand, the names above excepted. An English
      // literal needs one only when it goes straight into one of these calls.
      if ((HasJapanese(text) && !names.contains(text)) || translated || format) {
        EXPECT_TRUE(InTable(text)) << name.toStdString() << ": " << literal;
      }
    }
  }
  // With a wrong folder the loop would run zero times and the test would pass without checking
  // anything.
  EXPECT_GT(files, 0);
  // The texts that reach Tr() from tables of their own.
  for (const NamedColor& c : kColorList) EXPECT_TRUE(InTable(Q(c.name))) << c.name;
  for (const Theme& t : BuiltinThemes()) EXPECT_TRUE(InTable(Q(t.description))) << t.description;
}

TEST(Language, ChosenByTheMessagesLocaleOrCorvaneLang) {
  struct Case {
    const char *all, *messages, *lang, *forced;
    UiLanguage expected;
  };
  // An empty variable counts as not set. LC_ALL comes before LC_MESSAGES, and that before LANG:
  // "C" in LC_ALL gives English though both others say Japanese. CORVANE_LANG overrules all three
  // with "en" or "ja", and "xx" under a German locale still ends in English.
  const Case cases[] = {
      {"", "", "ja_JP.UTF-8", "", UiLanguage::Japanese},
      {"", "", "en_US.UTF-8", "", UiLanguage::English},
      {"", "", "C.UTF-8", "", UiLanguage::English},
      {"", "", "sv_SE.UTF-8", "", UiLanguage::English},
      {"", "ja_JP.UTF-8", "C.UTF-8", "", UiLanguage::Japanese},
      {"", "en_GB.UTF-8", "ja_JP.UTF-8", "", UiLanguage::English},
      {"ja_JP.eucJP", "en_US.UTF-8", "en_US.UTF-8", "", UiLanguage::Japanese},
      {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", "", UiLanguage::English},
      {"", "", "ja_JP.UTF-8", "en", UiLanguage::English},
      {"", "", "de_DE.UTF-8", "ja", UiLanguage::Japanese},
      {"", "", "de_DE.UTF-8", "xx", UiLanguage::English},
  };
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "CORVANE_LANG"};
  // The optional keeps a variable that was not set apart from one set to nothing, so each goes
  // back exactly as it was.
  std::map<std::string, std::optional<QByteArray>> saved;
  for (const char* n : names)
    saved[n] = qEnvironmentVariableIsSet(n) ? std::optional(qgetenv(n)) : std::nullopt;
  for (const Case& c : cases) {
    // Same order as names, since both are walked with one index.
    const char* values[] = {c.all, c.messages, c.lang, c.forced};
    for (int i = 0; i < 4; ++i) qputenv(names[i], values[i]);
    EXPECT_EQ(ChooseLanguage(MessagesLocale()), c.expected)
        << c.all << "|" << c.messages << "|" << c.lang << "|" << c.forced;
  }
  // The environment belongs to the whole process, so later tests would otherwise run with the
  // values of the last case. The checks above are EXPECTs, which do not return, so this line is
  // reached after a failure too.
  for (const auto& [n, v] : saved) v ? qputenv(n.c_str(), *v) : qunsetenv(n.c_str());
}

// The window's classes may use their own tr(); Qt's texts are Qt's.
TEST(Language, TheProgramsClassesTranslateAndQtsOwnTextsAreLeftAlone) {
  const LanguageScope english(UiLanguage::English);
  EXPECT_EQ(QCoreApplication::translate("corvane::gui::TMainFrm", "ソース"), "Source");
  EXPECT_EQ(Tr("ソース"), "Source");
  // The same source text as above, but under a Qt class's context it comes back unchanged.
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "ソース"), "ソース");
  InstallLanguage(UiLanguage::Japanese);
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Not a regular file"), "Not a regular file");
  // The lookup also runs from English to Japanese, for messages that are written in English in the
  // code.
  EXPECT_EQ(Tr("Not a regular file"), "通常のファイルではありません");
}

TEST(Language, TheStandardDialogsSpeakTheWindowsLanguage) {
  // The box is built anew on each call, so its button takes its caption from the language
  // installed at that moment.
  auto cancel = [] {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
  };
  {
    const LanguageScope english(UiLanguage::English);
    EXPECT_EQ(cancel(), "Cancel");
  }
  // The scope above has ended, so its destructor has already put Japanese back.
  EXPECT_EQ(cancel(), "キャンセル");
}

TEST(Language, MessagesFromBelowTheWindowAreRebuiltInJapanese) {
  struct Case {
    const char *message, *japanese;
  };
  // The path is carried over as it stands, spaces included. The reason after it is translated only
  // if the table has it: "Not a regular file" is, the system's "No such file or directory" is not.
  // In a message of several lines the indented English line is rebuilt and the Japanese heading
  // stays. An unknown message comes back unchanged.
  const Case cases[] = {
      {"Unable to write to /s/Settings/PASCAL.ini. Permission denied",
       "/s/Settings/PASCAL.ini に書き込めません。Permission denied"},
      {"Cannot open file \"/a b/x.pas\". Not a regular file",
       "ファイル \"/a b/x.pas\" を開けません。通常のファイルではありません"},
      {"Cannot open file \"/x\". No such file or directory",
       "ファイル \"/x\" を開けません。No such file or directory"},
      {"次の設定を保存できませんでした。\n・言語ごとの色とスタイル:\n  Unable to write to "
       "/s/A.ini. "
       "Is a directory",
       "次の設定を保存できませんでした。\n・言語ごとの色とスタイル:\n  /s/A.ini に書き込めません。"
       "Is a directory"},
      {"\"/s/Settings/CPP.ini\" is larger than 1 MB; the built-in colours are used",
       "\"/s/Settings/CPP.ini\" は 1 MB を超えています（組み込みの色を使います）"},
      {"an unknown message", "an unknown message"},
  };
  for (const Case& c : cases) EXPECT_EQ(TranslateMessage(c.message), c.japanese) << c.message;
  const LanguageScope english(UiLanguage::English);
  // Under English nothing is rewritten, not even the case that already mixes both languages.
  for (const Case& c : cases) EXPECT_EQ(TranslateMessage(c.message), c.message);
}

// Stands in for the platform so that errors are collected instead of opening a modal box, which
// would wait for a user. The temporary file is the path the test puts in temp.
class NoDialogs : public TPlatform {
 public:
  void ShowError(QWidget*, const QString& message) override { errors.append(message); }
  std::string TemporaryFile() override { return temp; }
  QStringList errors;
  std::string temp;
};

// Every text a user can see on the widget and its children, and where.
void CollectTexts(QWidget* root, std::vector<std::pair<QString, QString>>& out) {
  // Empty texts are dropped. The object's name and the kind of text go along, so a failure tells
  // which widget to look at.
  auto add = [&](const QObject* o, const QString& what, const QString& text) {
    if (!text.isEmpty()) out.emplace_back(o->objectName() + QLatin1Char('.') + what, text);
  };
  // findChildren() goes down through all levels, hidden pages included, but leaves out the root
  // itself, which is therefore added.
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    add(w, QStringLiteral("windowTitle"), w->windowTitle());
    add(w, QStringLiteral("toolTip"), w->toolTip());
    if (auto* l = qobject_cast<QLabel*>(w)) add(w, QStringLiteral("text"), l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) add(w, QStringLiteral("text"), b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) add(w, QStringLiteral("title"), g->title());
    if (auto* t = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < t->count(); ++i) add(w, QStringLiteral("tab"), t->tabText(i));
    // The entries of a combo box or list are data, not child widgets, so the walk over the widgets
    // would miss them.
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) {
        add(w, QStringLiteral("item"), c->itemText(i));
        add(w, QStringLiteral("itemToolTip"), c->itemData(i, Qt::ToolTipRole).toString());
      }
    if (auto* l = qobject_cast<QListWidget*>(w))
      for (int i = 0; i < l->count(); ++i) add(w, QStringLiteral("item"), l->item(i)->text());
    for (QAction* a : w->actions()) {
      add(a, QStringLiteral("action"), a->text());
      add(a, QStringLiteral("actionToolTip"), a->toolTip());
    }
  }
}

TEST(Language, UnderEnglishNoPageShowsJapanese) {
  // Set before the window is built, so that texts fetched during construction are English as well.
  // The platform is declared before the window and so outlives it.
  const LanguageScope english(UiLanguage::English);
  test::TempDir dir;
  NoDialogs platform;
  platform.temp = dir / "preview.htm";
  TMainFrm w({QStringLiteral("corvane-gui")}, dir / "settings", &platform);
  w.show();
  for (int page = 0; page < w.PC->count(); ++page) {
    w.PC->setCurrentIndex(page);
    // Lets work that the page change has queued finish before the texts are gathered.
    QApplication::processEvents();
    std::vector<std::pair<QString, QString>> texts;
    CollectTexts(&w, texts);
    for (QMenu* menu : {w.SEMenu, w.HEMenu}) CollectTexts(menu, texts);
    // Guards against a walk that finds next to nothing, which would pass the check below without
    // proving much.
    EXPECT_GT(texts.size(), 40u);
    for (const auto& [where, text] : texts)
      EXPECT_FALSE(HasJapanese(text))
          << "page " << page << ": " << where.toStdString() << ": " << text.toStdString();
  }
  const QStringList tabs = {w.PC->tabText(0), w.PC->tabText(1), w.PC->tabText(2), w.PC->tabText(3)};
  EXPECT_EQ(tabs, QStringList({"Source", "HTML", "Highlighting", "About"}));
  EXPECT_EQ(w.cbxAttrForeground->item(19)->text(), "Custom");
  EXPECT_EQ(w.None->text(), "None");
  // A message of the window in English too.
  w.SE->setPlainText(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
  // The text now holds a null character, and going to the HTML page makes the window report an
  // error. The loop ended on the last page, so this is a real page change.
  w.PC->setCurrentIndex(1);
  QApplication::processEvents();
  // An ASSERT, because front() below must not be called on an empty list.
  ASSERT_FALSE(platform.errors.isEmpty());
  EXPECT_FALSE(HasJapanese(platform.errors.front())) << platform.errors.front().toStdString();
  EXPECT_FALSE(HasJapanese(w.CP->text())) << w.CP->text().toStdString();
  EXPECT_TRUE(platform.errors.isEmpty() || w.CP->text().startsWith("The text could not"));
}

TEST(Language, UnderJapaneseThePagesKeepTheirCaptionsAndMessagesAreJapanese) {
  test::TempDir dir;
  NoDialogs platform;
  platform.temp = dir / "preview.htm";
  TMainFrm w({QStringLiteral("corvane-gui")}, dir / "settings", &platform);
  w.show();
  QApplication::processEvents();
  const QStringList tabs = {w.PC->tabText(0), w.PC->tabText(1), w.PC->tabText(2), w.PC->tabText(3)};
  EXPECT_EQ(tabs, QStringList({"ソース", "HTML", "強調設定", "バージョン情報"}));
  EXPECT_EQ(w.cbxAttrForeground->item(19)->text(), "カスタム");
  EXPECT_EQ(w.SEMenu->actions().front()->text(), "元に戻す(&U)");
  // A file that is a folder: the program's English message, shown in
  // Japanese by the standard box.
  fs::create_directory(dir / "folder.pas");
  w.OpenFile(Q(dir / "folder.pas"));
  QApplication::processEvents();
  ASSERT_EQ(platform.errors.size(), 1);
  QString shown;
  // Queued before the box opens, because ShowError() does not return until the box is closed. The
  // timer fires in the box's own event loop, reads the text and accepts the box.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shown = box->text();
    box->accept();
  });
  TPlatform().ShowError(&w, platform.errors.front());
  // The reason is the system's own text, which the table does not translate, so it is asked from
  // strerror() rather than spelled out.
  EXPECT_EQ(shown.toStdString(),
            "ファイル \"" + (dir / "folder.pas") + "\" を開けません。" + std::strerror(EISDIR));
}

}  // namespace
}  // namespace corvane::gui
