/*
 * Splits FoxPro source into tokens by the first byte of each: the constructor fills a dispatch
 * table, and the rule it names sets kind_ and moves pos_ past the token. Words are looked up by a
 * hash that adds up letter weights, then compared in full with the few keywords that share the
 * sum. The string rules and the two comment rules stop at the end of the line at the latest, and
 * no rule leaves a state behind, so a line can be scanned without knowing the one before it.
 */
#include "scanners/foxpro_scanner.h"

namespace corvane {

namespace {

constexpr std::string_view kFilter = "Foxpro Files (*.prg)|*.prg";

using T = TFoxproScanner;
constexpr T::KindRow kKinds[] = {
    {"Comment", &T::CommentAttri},    {"Identifier", &T::IdentifierAttri},
    {"Keyword", &T::KeyAttri},        {"EndOfLine", nullptr},
    {"Number", &T::NumberAttri},      {"Space", &T::SpaceAttri},
    {"String", &T::StringAttri},      {"Symbol", &T::SymbolAttri},
    {"Unknown", &T::IdentifierAttri},
};
// Rows are matched to Kind by position. The check covers their number only, so a new kind needs
// its row at the same place in the list as in the enumeration. Unknown has no attribute of its own
// and is shown as an identifier.
static_assert(std::size(kKinds) == T::Unknown + 1);

// Command and function words, full and shortened forms alike. None carries a
// condition: every word is a keyword wherever it stands.
constexpr std::array<Keyword, 256> kKeywords = {{
    {"_msysmenu", 0},  {"_screen", 0},    {"abs", 0},         {"accept", 0},    {"acti", 0},
    {"activate", 0},   {"again", 0},      {"alias", 0},       {"all", 0},       {"alltrim", 0},
    {"alternate", 0},  {"and", 0},        {"ansi", 0},        {"ansitooem", 0}, {"aplabout", 0},
    {"appe", 0},       {"append", 0},     {"array", 0},       {"asc", 0},       {"at", 0},
    {"atan", 0},       {"atline", 0},     {"autosave", 0},    {"backcolor", 0}, {"bar", 0},
    {"barcount", 0},   {"barprompt", 0},  {"begin", 0},       {"bell", 0},      {"between", 0},
    {"blan", 0},       {"blank", 0},      {"blink", 0},       {"blocksize", 0}, {"bof", 0},
    {"border", 0},     {"bott", 0},       {"bottom", 0},      {"box", 0},       {"brow", 0},
    {"browse", 0},     {"brstatus", 0},   {"build", 0},       {"call", 0},      {"cancel", 0},
    {"capslock", 0},   {"caption", 0},    {"carry", 0},       {"case", 0},      {"century", 0},
    {"chr", 0},        {"class", 0},      {"classlib", 0},    {"clear", 0},     {"clock", 0},
    {"clos", 0},       {"close", 0},      {"collate", 0},     {"color", 0},     {"comm", 0},
    {"command", 0},    {"commands", 0},   {"compatible", 0},  {"confirm", 0},   {"console", 0},
    {"copy", 0},       {"create", 0},     {"curdir", 0},      {"currency", 0},  {"cursor", 0},
    {"database", 0},   {"databases", 0},  {"date", 0},        {"debug", 0},     {"decimals", 0},
    {"default", 0},    {"define", 0},     {"dele", 0},        {"delete", 0},    {"deleted", 0},
    {"delimite", 0},   {"delimiters", 0}, {"development", 0}, {"device", 0},    {"dim", 0},
    {"dimension", 0},  {"display", 0},    {"do", 0},          {"dohistory", 0}, {"echo", 0},
    {"edit", 0},       {"else", 0},       {"empty", 0},       {"endcase", 0},   {"enddo", 0},
    {"endfor", 0},     {"endif", 0},      {"endproc", 0},     {"endscan", 0},   {"eof", 0},
    {"escape", 0},     {"event", 0},      {"events", 0},      {"exact", 0},     {"exclusive", 0},
    {"fclose", 0},     {"fcount", 0},     {"fcreate", 0},     {"field", 0},     {"fields", 0},
    {"file", 0},       {"files", 0},      {"fill", 0},        {"filter", 0},    {"fixed", 0},
    {"fopen", 0},      {"for", 0},        {"format", 0},      {"fputs", 0},     {"from", 0},
    {"fullpath", 0},   {"func", 0},       {"functi", 0},      {"function", 0},  {"fwrite", 0},
    {"gath", 0},       {"gather", 0},     {"get", 0},         {"go", 0},        {"headings", 0},
    {"help", 0},       {"helpfilter", 0}, {"hours", 0},       {"if", 0},        {"index", 0},
    {"insert", 0},     {"intensity", 0},  {"into", 0},        {"key", 0},       {"keycomp", 0},
    {"library", 0},    {"local", 0},      {"locate", 0},      {"lock", 0},      {"logerrors", 0},
    {"macdesktop", 0}, {"machelp", 0},    {"mackey", 0},      {"margin", 0},    {"mark", 0},
    {"memo", 0},       {"memowidth", 0},  {"memvar", 0},      {"menu", 0},      {"message", 0},
    {"modal", 0},      {"modi", 0},       {"modify", 0},      {"mouse", 0},     {"multilocks", 0},
    {"near", 0},       {"next", 0},       {"nocptrans", 0},   {"not", 0},       {"notify", 0},
    {"nowait", 0},     {"odometer", 0},   {"of", 0},          {"off", 0},       {"on", 0},
    {"optimize", 0},   {"or", 0},         {"order", 0},       {"otherwise", 0}, {"palette", 0},
    {"para", 0},       {"parameter", 0},  {"parameters", 0},  {"path", 0},      {"pdsetup", 0},
    {"point", 0},      {"printer", 0},    {"private", 0},     {"proc", 0},      {"proced", 0},
    {"procedure", 0},  {"prompt", 0},     {"public", 0},      {"push", 0},      {"quit", 0},
    {"read", 0},       {"readborder", 0}, {"recno", 0},       {"refresh", 0},   {"region", 0},
    {"regional", 0},   {"rela", 0},       {"relati", 0},      {"relation", 0},  {"release", 0},
    {"repl", 0},       {"repla", 0},      {"replace", 0},     {"reprocess", 0}, {"resource", 0},
    {"retu", 0},       {"return", 0},     {"rgb", 0},         {"safety", 0},    {"say", 0},
    {"scan", 0},       {"scat", 0},       {"scatt", 0},       {"scatter", 0},   {"scheme", 0},
    {"schemes", 0},    {"scoreboard", 0}, {"screen", 0},      {"seek", 0},      {"sele", 0},
    {"select", 0},     {"separator", 0},  {"set", 0},         {"shadows", 0},   {"skip", 0},
    {"space", 0},      {"status", 0},     {"step", 0},        {"sticky", 0},    {"store", 0},
    {"str", 0},        {"sysmenu", 0},    {"table", 0},       {"tag", 0},       {"talk", 0},
    {"text", 0},       {"textmerge", 0},  {"this", 0},        {"thisform", 0},  {"to", 0},
    {"top", 0},        {"topic", 0},      {"trbetween", 0},   {"typeahead", 0}, {"udfparms", 0},
    {"unique", 0},     {"use", 0},        {"val", 0},         {"view", 0},      {"volume", 0},
    {"wait", 0},       {"while", 0},      {"window", 0},      {"with", 0},      {"xcmdfile", 0},
    {"year", 0},
}};

constexpr CharTable kIdentChars = MakeCharTable("0-9A-Z_a-z");

// Letters weigh 1 to 26 in either case, so the hash ignores case. For "_msysmenu" the sum is
// 31+13+19+25+19+13+5+14+21 = 160, which is kMaxHash; a keyword with a larger sum needs kMaxHash
// raised with it.
constexpr WeightTable kWeights = LetterWeights(1, 1, {{'_', 31}});

// The hash of a word is the sum of the weights of all its bytes.
constexpr int HashOf(const char* p, std::size_t length) {
  int hash = 0;
  for (std::size_t i = 0; i < length; ++i) hash += kWeights[static_cast<unsigned char>(p[i])];
  return hash;
}

constexpr char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Length of the dotted word at p (".T.", ".AND." ...), or 0. p[0] is the dot.
// Comparison stops at the first byte that does not fit, so it never reads
// past the line's terminating NUL.
std::size_t DottedWordLength(const char* p) {
  // The closing dot belongs to each entry, so ".T" at the end of a line or ".TRUE" does not match,
  // and PointRule then takes the dot alone.
  static constexpr std::array<std::string_view, 5> kWords = {"T.", "F.", "AND.", "NOT.", "OR."};
  for (std::string_view word : kWords) {
    std::size_t i = 0;
    while (i < word.size() && Upper(p[1 + i]) == word[i]) ++i;
    // The added 1 is the leading dot, which the entries leave out: ".and." matches the four bytes
    // of "AND." and gives 5.
    if (i == word.size()) return 1 + i;
  }
  return 0;
}

}  // namespace

// The table is built with the same HashOf that IdentifierRule uses on the text. The two must stay
// the same, or keywords would be filed under sums that the lookup never asks for.
TFoxproScanner::TFoxproScanner()
    : keywords_(kKeywords, [](std::string_view word) { return HashOf(word.data(), word.size()); }) {
  CommentAttri = AddAttribute("Comment");
  IdentifierAttri = AddAttribute("Identifier");
  KeyAttri = AddAttribute("Reserved word");
  NumberAttri = AddAttribute("Number");
  SpaceAttri = AddAttribute("Space");
  StringAttri = AddAttribute("String");
  SymbolAttri = AddAttribute("Symbol");
  ConnectAttributes();

  SetIdentifierChars(kIdentChars);
  SetKinds(kKinds);
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
  Dispatch()
      .Fill(&T::UnknownRule)  // "#", "$", "\", "`", "}" and bytes from 127 on
      .LineAndBlanks()
      .On('0', '9', &T::NumberRule)
      .On('A', 'Z', &T::IdentifierRule)
      .On("_", &T::IdentifierRule)
      .On('a', 'z', &T::IdentifierRule)
      .On("*", &T::StarRule)
      .On("&", &T::AmpersandRule)
      .On("\"", &T::DoubleQuoteRule)
      .On("'", &T::SingleQuoteRule)
      .On("{", &T::BraceRule)
      .On(".", &T::PointRule)
      .On("@", &T::AtRule)
      .On("<", &T::LessRule)
      .On(">", &T::GreaterRule)
      .On("=", &T::EqualsRule)
      .On("!%()+,-/:;?[]^|~", &T::SymbolRule);
  SetDefaultFilter(std::string(kFilter));
}

void TFoxproScanner::RestOfLine() {
  SkipToLineEnd();
}

// pos_ counts from the start of the line, so even one blank before the star makes it a Symbol, and
// the rest of the line is scanned as code.
void TFoxproScanner::StarRule() {
  if (pos_ == 0) {
    kind_ = Comment;
    RestOfLine();
  } else {
    kind_ = Symbol;
    ++pos_;
  }
}

// Unlike the star, "&&" opens a comment at any column. Inside a string it has no effect, because
// the string rules consume it before this rule could see it.
void TFoxproScanner::AmpersandRule() {
  if (Peek(1) == '&') {
    kind_ = Comment;
    RestOfLine();
  } else {
    kind_ = Symbol;
    ++pos_;
  }
}

// Starts at the opening byte, not after it: the first pass of the loop steps over that byte before
// it looks for the closing one. This lets the same byte open and close, so an empty pair of double
// quotes takes one pass and the final step, two bytes in all.
void TFoxproScanner::StringBody(char closing) {
  kind_ = String;
  while (!EndsLine(Peek())) {
    // The extra step covers the backslash and the step below covers the line feed. Without it the
    // loop would stop at the line feed and end the string there.
    if (Match("\\\n")) ++pos_;
    ++pos_;
    if (Peek() == closing) break;
  }
  // The terminating NUL is left in place, so pos_ never passes the end of the text and the next
  // token can report the end of the line.
  if (Peek() != '\0') ++pos_;
}

// With three quotes in a row, StringBody starts at the third. Started at the first, it would take
// the second as the closing quote and return an empty string. Peek(2) is read only when Peek(1) is
// a quote, so the look-ahead stays within the text.
void TFoxproScanner::DoubleQuoteRule() {
  if (Peek(1) == '"' && Peek(2) == '"') pos_ += 2;
  StringBody('"');
}

// The same walk as StringBody, starting at the opening quote, except that a backslash before a
// line feed has no special meaning here.
void TFoxproScanner::SingleQuoteRule() {
  kind_ = String;
  while (!EndsLine(Peek())) {
    ++pos_;
    if (Peek() == '\'') break;
  }
  if (Peek() != '\0') ++pos_;
}

// Braces do not nest: "{a{b}" closes at the first "}".
void TFoxproScanner::BraceRule() {
  StringBody('}');
}

// A dotted word such as ".AND." is one Symbol of five bytes, not a Keyword. Any other dot is a
// Symbol of one byte, so ".5" gives "." and then the Number "5".
void TFoxproScanner::PointRule() {
  kind_ = Symbol;
  const std::size_t length = DottedWordLength(line_ + pos_);
  pos_ += length != 0 ? length : 1;
}

void TFoxproScanner::NumberRule() {
  kind_ = Number;
  ++pos_;
  for (;;) {
    const char c = Peek();
    if (c == '.') {
      // Two points end the number before the first of them: "1..5" gives "1", ".", "." and "5". A
      // single point is taken, so "1.5E3" is one token.
      if (Peek(1) == '.') break;
    } else if (!IsDigit(c) && c != 'E' && c != 'e' && c != 'F' && c != 'f' && c != 'X' &&
               c != 'x') {
      break;
    }
    ++pos_;
  }
}

void TFoxproScanner::IdentifierRule() {
  const char* word = line_ + pos_;
  // The dispatch table has already accepted the first byte, so the count starts at 1 and the token
  // can't be empty.
  std::size_t length = 1;
  while (In(kIdentChars, word[length])) ++length;
  wordLength_ = length;
  kind_ = Identifier;
  // The struct is written with its namespace because the enumerator Keyword hides its name inside
  // this class. Different words can share a sum, such as "at" (1+20) and "of" (15+6), both 21, so
  // each candidate still has to be compared with the word.
  for (const corvane::Keyword* keyword : keywords_.Routine(HashOf(word, length))) {
    if (EqualByWeights(kWeights, word, wordLength_, keyword->text)) {
      kind_ = Keyword;
      break;
    }
  }
  pos_ += length;
}

// "@" counts as a command word, as in "@ ... SAY", and is reported like one.
void TFoxproScanner::AtRule() {
  kind_ = Keyword;
  ++pos_;
}

// The longest form is tried first; otherwise "<<=" would be split into "<<" and "=". There is no
// case for "<>", which comes out as two symbols.
void TFoxproScanner::LessRule() {
  kind_ = Symbol;
  if (Peek(1) == '<' && Peek(2) == '=')
    pos_ += 3;
  else if (Peek(1) == '<' || Peek(1) == '=')
    pos_ += 2;
  else
    ++pos_;
}

// Mirrors LessRule: ">>=" takes three bytes, ">>" and ">=" take two, and anything else one.
void TFoxproScanner::GreaterRule() {
  kind_ = Symbol;
  if (Peek(1) == '>' && Peek(2) == '=')
    pos_ += 3;
  else if (Peek(1) == '>' || Peek(1) == '=')
    pos_ += 2;
  else
    ++pos_;
}

void TFoxproScanner::EqualsRule() {
  kind_ = Symbol;
  pos_ += Peek(1) == '=' ? 2 : 1;
}

void TFoxproScanner::SymbolRule() {
  kind_ = Symbol;
  ++pos_;
}

// Steps by the length of the character rather than by one byte, so that a character of several
// bytes stays in one token.
void TFoxproScanner::UnknownRule() {
  kind_ = Unknown;
  pos_ += CharLengthAt(pos_);
}

}  // namespace corvane
