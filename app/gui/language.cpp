/*
 * Holds the program's texts as Japanese and English pairs and shows them in the installed
 * language. A fixed text goes through Tr() and QCoreApplication::translate() to a translator that
 * keeps one direction of the table in a hash. A message already filled in with values goes through
 * TranslateMessage(), which matches each line against the English formats and rebuilds it from the
 * Japanese ones. InstallLanguage() switches both paths together and must run after the
 * QCoreApplication exists.
 */
#include "app/gui/language.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>
#include <memory>
#include <vector>

#include "app/gui/platform.h"

namespace corvane::gui {

namespace {

// Every text of the window, Japanese first. A format's "%s" are filled in
// the same order on both sides.
constexpr TextPair kTexts[] = {
    // Pages.
    {"ソース", "Source"},
    {"強調設定", "Highlighting"},
    {"バージョン情報", "About"},
    // The source page.
    {"ファイルを開く", "Open file"},
    {"切り取り", "Cut"},
    {"コピー", "Copy"},
    {"貼り付け", "Paste"},
    {"元に戻す", "Undo"},
    {"やり直し", "Redo"},
    {"文字サイズ", "Font size"},
    {"文字コード (ファイルはこの文字コードで読み直します)",
     "Encoding (the file is read again in this encoding)"},
    {"元に戻す(&U)", "&Undo"},
    {"切り取り(&T)", "Cu&t"},
    {"コピー(&C)", "&Copy"},
    {"貼り付け(&P)", "&Paste"},
    {"削除(&D)", "&Delete"},
    {"すべて選択(&A)", "Select &All"},
    {"すべてのファイル (*.*)|*.*|", "All files (*.*)|*.*|"},
    {"ファイルを読み直すと、編集した内容は失われます。読み直しますか?",
     "Reading the file again loses your edits. Read it again?"},
    // The languages, as their scanners name their files.
    {"Borland フォーム ファイル", "Borland form files"},
    {"C++ ファイル", "C++ files"},
    {"Foxpro ファイル", "FoxPro files"},
    {"HTML ドキュメント", "HTML documents"},
    {"INI ファイル", "INI files"},
    {"Inno Setup スクリプト", "Inno Setup scripts"},
    {"Java ファイル", "Java files"},
    {"Javascript ファイル", "JavaScript files"},
    {"PHP ファイル", "PHP files"},
    {"Pascal (Delphi) ファイル", "Pascal (Delphi) files"},
    {"Perl ファイル", "Perl files"},
    {"Visual Basic ファイル", "Visual Basic files"},
    {"XML ドキュメント", "XML documents"},
    // The HTML page.
    {"すべて選択してコピー", "Select all and copy"},
    {"名前を付けて保存", "Save as"},
    {"ブラウザで開く", "Open in browser"},
    {"再変換", "Convert again"},
    {"変換中 ・・・", "Converting ..."},
    {"変換中・・・", "Converting..."},
    {"ロード中・・・", "Loading..."},
    {"変換できませんでした。\n\n", "The text could not be converted.\n\n"},
    {"ウェブブラウザを起動できませんでした。\n"
     "既定のウェブブラウザを設定するか、環境変数 BROWSER にブラウザを指定してください。\n%s",
     "No web browser could be started.\n"
     "Set a default web browser, or name one in the environment variable BROWSER.\n%s"},
    {"%s 文字は shift_jis で書けないため「?」に変換しました。残すには UTF-8 を選んでください。",
     "%s characters cannot be written in shift_jis and were converted as \"?\". "
     "Choose UTF-8 to keep them."},
    // The colour page.
    {"・・・", "..."},
    {"スタイル", "Style"},
    {"エレメント：", "Element:"},
    {"文字色：", "Text colour:"},
    {"背景色：", "Background colour:"},
    {"テーマ：", "Theme:"},
    {"この言語に適用", "Apply to this language"},
    {"全言語に適用", "Apply to all languages"},
    {"テーマの色とスタイルを、この言語のすべてのエレメントに設定します",
     "Gives every element of this language the theme's colours and styles"},
    {"テーマの色とスタイルを、すべての言語のエレメントに設定します",
     "Gives the elements of every language the theme's colours and styles"},
    {"現在の構文", "Current syntax"},
    {"この言語を今日の書き方で解析します（新しいキーワード、リテラル、複数行の構文など）",
     "Reads this language as it is written today (new keywords, literals, constructs over "
     "several lines and so on)"},
    // The colour lists, and the style "none".
    {"なし", "None"},
    {"黒", "Black"},
    {"茶色", "Brown"},
    {"緑", "Green"},
    {"オリーブ", "Olive"},
    {"紺色", "Navy"},
    {"紫", "Purple"},
    {"青緑", "Teal"},
    {"灰色", "Grey"},
    {"シルバー", "Silver"},
    {"赤", "Red"},
    {"黄緑", "Yellow green"},
    {"黄色", "Yellow"},
    {"青", "Blue"},
    {"ピンク", "Pink"},
    {"空色", "Sky blue"},
    {"青紫", "Blue violet"},
    {"ロイヤルブルー", "Royal blue"},
    {"白", "White"},
    {"カスタム", "Custom"},
    // The themes' descriptions, which the command line shows in English.
    {"暖かみのある白地に濃い文字", "dark ink on a warm white page"},
    {"青みがかった黒地に淡い文字", "pale ink on a blue-black page"},
    {"白地に黒、どの分類も 7:1 以上", "black on white, every class at 7:1 or more"},
    {"黒地に白、どの分類も 7:1 以上", "white on black, every class at 7:1 or more"},
    {"青とオレンジを明るさとスタイルで見分けられる白地",
     "blue and orange told apart by lightness and style, on white"},
    {"青とオレンジを明るさとスタイルで見分けられる黒に近い地",
     "blue and orange told apart by lightness and style, on near-black"},
    {"各言語の本来の色と設定ファイルの値（テーマなしと同じ）",
     "each language's own colours and its settings file, as without a theme"},
    // The about page.
    {"<p>プログラムのソースコードを、構文ごとに色分けした HTML に変換します。"
     "13 の言語に対応し、色とスタイルは「強調設定」で言語ごとに変えられます。</p>"
     "<p><b>利用条件</b><br>本ソフトウェアは現状のまま提供され、明示・黙示を問わず"
     "いかなる保証もありません。変換した HTML は自由にお使いいただけます。</p>"
     "<p><b>謝辞</b><br>画面は <a href=\"https://www.qt.io/\">Qt</a> 6 で作られ、"
     "日本語の表示には IPA フォントを利用しています。</p>",
     "<p>Turns program source code into HTML coloured by syntax. "
     "Thirteen languages are known; their colours and styles can be changed per language "
     "on the \"Highlighting\" page.</p>"
     "<p><b>Terms of use</b><br>This software is provided as is, without warranty of any "
     "kind, express or implied. The HTML it makes is yours to use freely.</p>"
     "<p><b>Acknowledgements</b><br>The window is made with "
     "<a href=\"https://www.qt.io/\">Qt</a> 6; Japanese text is shown in the IPA fonts.</p>"},
    // Settings that cannot be read or saved.
    {"次の設定を保存できませんでした。", "These settings could not be saved."},
    {"次のファイルは、このウィンドウを開いている間にほかで変更されていました。"
     "このウィンドウで変えた値だけを書き込み、ほかで変えた値はそのまま残しました:",
     "These files were changed elsewhere while this window was open. Only the values "
     "changed in this window were written; the values changed elsewhere were kept:"},
    {"次の設定ファイルを読めませんでした。", "These settings files could not be read."},
    {"・", "- "},
    {"ウィンドウの位置と大きさ、カスタム色、文字サイズ、フォント:",
     "Window place and size, custom colours, font size, font:"},
    {"言語ごとの色とスタイル:", "Each language's colours and styles:"},
    // Messages the window shares with the command line, written in English.
    {"ファイル \"%s\" を開けません。%s", "Cannot open file \"%s\". %s"},
    {"ファイル \"%s\" を作成できません。%s", "Cannot create file \"%s\". %s"},
    {"%s に書き込めません。%s", "Unable to write to %s. %s"},
    {"%s に書き込めません", "Unable to write to %s"},
    {"フォルダー \"%s\" を開けません。%s", "Cannot open folder \"%s\". %s"},
    {"一時フォルダー \"%s\" を作成できません。%s", "Cannot create the temporary folder \"%s\". %s"},
    {"テキストを Shift-JIS との間で変換できません。%s",
     "Cannot convert the text to or from Shift-JIS. %s"},
    {"入力を読めません。%s", "Cannot read the input. %s"},
    {"入力を読み直せません。%s", "Cannot read the input again. %s"},
    {"\"%s\" は通常のファイルではありません", "\"%s\" is not a regular file"},
    {"\"%s\" は 1 MB を超えています", "\"%s\" is larger than 1 MB"},
    {"\"%s\" はフォルダーではありません", "\"%s\" is not a folder"},
    {"通常のファイルではありません", "Not a regular file"},
    {"1 MB を超えています", "Larger than 1 MB"},
    {"%s 行目に NUL 文字があります。NUL はどのスキャナーでも行の終わりになるため、その行の残りが"
     "失われます。取り除いてから再変換してください。",
     "Line %s holds a NUL character; a NUL ends a line for every scanner, so the rest of that "
     "line would be lost. Remove it and convert again."},
    {"読んでいる間にファイルが大きくなりました。書き終わってから開き直してください。",
     "It grew while it was read; open it again when it is written."},
    {"%s（組み込みの色を使います）", "%s; the built-in colours are used"},
    {"%s（組み込みのウィンドウの値を使います）", "%s; the built-in window values are used"},
    // The find bar and the recent files.
    {"検索：", "Find:"},
    {"探す文字列 (Enter で次を、Shift+Enter で前を検索)",
     "Text to find (Enter finds the next, Shift+Enter the previous)"},
    {"前へ", "Previous"},
    {"前を検索 (Shift+F3)", "Find the previous (Shift+F3)"},
    {"次へ", "Next"},
    {"次を検索 (F3)", "Find the next (F3)"},
    {"検索バーを閉じる (Esc)", "Close the find bar (Esc)"},
    {"見つかりません", "Not found"},
    {"(最近使ったファイルはありません)", "(No recent files)"},
    {"対応するすべてのファイル", "All supported files"},
    // The colour page's tool tips and preview.
    {"言語", "Language"},
    {"色とスタイルを設定する言語", "The language whose colours and styles are set"},
    {"カスタムの文字色", "Custom text colour"},
    {"カスタムの文字色を選びます", "Choose the custom text colour"},
    {"カスタムの背景色", "Custom background colour"},
    {"カスタムの背景色を選びます", "Choose the custom background colour"},
    {"選択したエレメントのスタイル", "The style of the selected element"},
    {"太字", "Bold"},
    {"斜体", "Italic"},
    {"太字も斜体もなし", "Neither bold nor italic"},
    {"選択したエレメントの文字色", "The text colour of the selected element"},
    {"選択したエレメントの背景色", "The background colour of the selected element"},
    {"色とスタイルを設定するエレメント", "The element whose colour and style are set"},
    {"文字色 (クリックまたは Enter で設定します)", "Text colour (set by a click or Enter)"},
    {"背景色 (クリックまたは Enter で設定します)", "Background colour (set by a click or Enter)"},
    {"適用するテーマ", "The theme to apply"},
    {"この言語の見本を、いまの色とスタイルで表示します",
     "This language's sample, in the colours and styles as they are now"},
    {"この言語には見本がありません", "This language has no sample"},
};

QString FromView(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The context that Tr() passes and TTextTranslator::translate() checks; if the two differ, Tr()
// finds no translation.
constexpr const char* kContext = "corvane";

// Until InstallLanguage() runs this says Japanese although no translator is in place: Tr() then
// returns its source text, while TranslateMessage() already rebuilds into Japanese.
UiLanguage installed = UiLanguage::Japanese;

// The table's side for the language, keyed by the other side.
class TTextTranslator : public QTranslator {
 public:
  // With English installed the Japanese texts are the keys, so a Japanese source finds its English
  // side, while an English source finds nothing and is shown as it is. Keys are compared byte by
  // byte: a source must equal the table's text exactly, mnemonics and spaces included. If two
  // pairs shared a key, the later would win.
  explicit TTextTranslator(UiLanguage language) {
    for (const TextPair& p : kTexts) {
      if (language == UiLanguage::English)
        texts_.insert(QByteArray(p.japanese.data(), p.japanese.size()), FromView(p.english));
      else
        texts_.insert(QByteArray(p.english.data(), p.english.size()), FromView(p.japanese));
    }
  }
  // A null result makes QCoreApplication ask the next translator and, if none answers, use the
  // source text. A text missing from the table thus appears untranslated rather than blank.
  // Disambiguation and plural number are ignored.
  QString translate(const char* context, const char* source, const char*, int) const override {
    // Ours only: Tr() and the tr() of the program's own classes; Qt's own
    // texts are left to Qt's translations.
    if (context == nullptr || source == nullptr) return {};
    const std::string_view from(context);
    if (from != kContext && !from.starts_with("corvane::")) return {};
    return texts_.value(QByteArray(source));
  }
  // The base class counts as empty until a file is loaded, and installTranslator() sends no
  // LanguageChange event for an empty translator.
  bool isEmpty() const override { return false; }

 private:
  QHash<QByteArray, QString> texts_;
};

// One format of the table as a pattern over a whole line, and its other side.
struct Rebuild {
  QRegularExpression pattern;
  QString format;
};

// Compiled on the first call and kept for the run. "Larger than 1 MB" has no slot and is left out;
// "Unable to write to %s. %s" becomes a pattern with two groups, paired with its Japanese format.
// The table's order is kept, and TranslateLine() relies on it.
const std::vector<Rebuild>& Rebuilds() {
  static const std::vector<Rebuild> rebuilds = [] {
    std::vector<Rebuild> out;
    for (const TextPair& p : kTexts) {
      const QString english = FromView(p.english);
      if (!english.contains(QLatin1String("%s"))) continue;
      QStringList parts = english.split(QStringLiteral("%s"));
      // Escaping makes the fixed wording literal, so a full stop matches only a full stop. It also
      // ensures that the "(.*?)" searched for below is a slot and not wording.
      for (QString& part : parts) part = QRegularExpression::escape(part);
      // Each filled-in value but the last as short as it can be, so that
      // a reason after a path is the reason.
      QString pattern = QStringLiteral("^") + parts.join(QStringLiteral("(.*?)"));
      const qsizetype last = pattern.lastIndexOf(QStringLiteral("(.*?)"));
      pattern.replace(last, 5, QStringLiteral("(.*)"));
      out.push_back({QRegularExpression(pattern + QStringLiteral("$"),
                                        QRegularExpression::DotMatchesEverythingOption),
                     FromView(p.japanese)});
    }
    return out;
  }();
  return rebuilds;
}

// Gives the Japanese for one English line: first as a whole text, then through the formats, with
// each captured value translated in turn. In the line Cannot open file "/a/b". Not a regular file,
// the path matches nothing and stays, while the reason is itself in the table, so the result is
// ファイル "/a/b" を開けません。通常のファイルではありません.
QString TranslateLine(const QString& line, int depth) {
  // The line itself is depth 0; values nested to depth 5 are left as they are.
  if (depth > 4) return line;
  for (const TextPair& p : kTexts)
    if (line == FromView(p.english)) return FromView(p.japanese);
  // The first format that fits wins. "Unable to write to %s. %s" has to stand before "Unable to
  // write to %s" in the table, because the single slot would swallow path and reason together and
  // leave the reason in English.
  for (const Rebuild& r : Rebuilds()) {
    const QRegularExpressionMatch m = r.pattern.match(line);
    if (!m.hasMatch()) continue;
    QString out;
    qsizetype from = 0;
    for (int i = 1; i <= m.lastCapturedIndex(); ++i) {
      // Slots are sought in the stored format, past the last one filled, so a value that itself
      // contains "%s" is not filled in again.
      const qsizetype at = r.format.indexOf(QLatin1String("%s"), from);
      // A Japanese side with fewer slots than the English one drops the remaining values.
      if (at < 0) break;
      out += r.format.mid(from, at - from) + TranslateLine(m.captured(i), depth + 1);
      from = at + 2;
    }
    return out + r.format.mid(from);
  }
  return line;
}

}  // namespace

// The span covers static storage, so it and the views in it stay valid for the whole run.
std::span<const TextPair> TextTable() {
  return kTexts;
}

// An empty variable counts as unset, and the first one with a value decides alone. LC_ALL=C.UTF-8
// gives the C locale, whatever LANG says, and ChooseLanguage() turns that into English unless
// CORVANE_LANG overrides it.
QLocale MessagesLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QByteArray value = qgetenv(name);
    if (value.isEmpty()) continue;
    // "ja_JP.UTF-8@variant": the language and territory are what count.
    const QByteArray tag = value.left(value.indexOf('.')).split('@').front();
    if (tag == "C" || tag == "POSIX") return QLocale::c();
    return QLocale(QString::fromLatin1(tag));
  }
  return QLocale::system();
}

UiLanguage ChooseLanguage(const QLocale& locale) {
  // Only the first two letters count, after trimming and lower-casing: "JA_jp" and "japanese" both
  // force Japanese. An unset variable or another value, such as "fr", leaves the choice to the
  // locale.
  const QByteArray forced = qgetenv("CORVANE_LANG").trimmed().toLower();
  if (forced.startsWith("ja")) return UiLanguage::Japanese;
  if (forced.startsWith("en")) return UiLanguage::English;
  return locale.language() == QLocale::Japanese ? UiLanguage::Japanese : UiLanguage::English;
}

void InstallLanguage(UiLanguage language) {
  static QTranslator* texts = nullptr;
  // The old translator has to go, not just be joined by the new one. After a switch from English
  // to Japanese, the new one has no key for a Japanese source, so the old one would answer and
  // still give English.
  if (texts) {
    QCoreApplication::removeTranslator(texts);
    delete texts;
  }
  texts = new TTextTranslator(language);
  QCoreApplication::installTranslator(texts);
  InstallQtTranslations(language);
  installed = language;
}

UiLanguage InstalledLanguage() {
  return installed;
}

QString Tr(const char* source) {
  return QCoreApplication::translate(kContext, source);
}

QString Tr(std::string_view source) {
  // translate() needs a NUL-terminated text, which a view does not promise, hence the copy.
  const QByteArray text(source.data(), static_cast<qsizetype>(source.size()));
  return QCoreApplication::translate(kContext, text.constData());
}

std::string TrS(const char* source) {
  return Tr(source).toStdString();
}

// The messages arrive in English, so with English installed they are returned as they are. For
// Japanese, empty lines are kept, and a line that fits no table entry passes through unchanged.
std::string TranslateMessage(std::string_view message) {
  if (installed != UiLanguage::Japanese) return std::string(message);
  const QStringList lines = FromView(message).split(QLatin1Char('\n'));
  QStringList out;
  for (const QString& line : lines) {
    // A list's bullet or indent stays as it is.
    qsizetype start = 0;
    // The patterns are anchored at the line's start, so "・Unable to write to /a" would not match
    // with its bullet. The bullet is set aside and put back, giving "・/a に書き込めません".
    while (start < line.size() && (line[start] == QLatin1Char(' ') || line[start] == u'・'))
      ++start;
    out.push_back(line.left(start) + TranslateLine(line.mid(start), 0));
  }
  return out.join(QLatin1Char('\n')).toStdString();
}

}  // namespace corvane::gui
