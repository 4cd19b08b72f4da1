/*
 * Splits Visual Basic text into tokens, one line at a time. The constructor ties the first byte of
 * a token to the rule that reads it; the rule sets kind_ and moves pos_ past what it took, and
 * kKinds gives the attribute that goes with the kind. Words are hashed while they are measured and
 * then compared with the few keywords of equal hash, which is also how "rem" is found and turned
 * into a comment. No rule leaves a state behind for the next token, so a line can be scanned
 * without the ones before it.
 */
#include "scanners/vb_scanner.h"

namespace corvane {

namespace {

constexpr std::string_view kFilter = "Visual Basic Files (*.bas)|*.bas";
constexpr std::string_view kSample =
    "' Syntax highlighting\r\n"
    "Function PrintNumber\r\n"
    "  Dim Number\r\n"
    "  Dim X\r\n"
    "\r\n"
    "  Number = 123456\r\n"
    "  Response.Write \"The number is \" & number\r\n"
    "\r\n"
    "  For I = 0 To Number\r\n"
    "    X = X + &h4c\r\n"
    "    X = X - &o8\r\n"
    "    X = X + 1.0\r\n"
    "  Next\r\n"
    "\r\n"
    "  I = I + @;  ' illegal character\r\n"
    "End Function";

using T = TVBScanner;
// The rows stand in the order of the Kind enum, so that a kind's number is also its row: Number is
// 4 and has the fifth row. A line end has no attribute, and Unknown borrows the one for
// identifiers.
constexpr T::KindRow kKinds[] = {
    {"Comment", &T::CommentAttri},    {"Identifier", &T::IdentifierAttri},
    {"Keyword", &T::KeyAttri},        {"EndOfLine", nullptr},
    {"Number", &T::NumberAttri},      {"Space", &T::SpaceAttri},
    {"String", &T::StringAttri},      {"Symbol", &T::SymbolAttri},
    {"Unknown", &T::IdentifierAttri},
};
// Stops the build when a row is missing or extra, but two swapped rows would pass. Unknown has to
// stay the last kind for this to work.
static_assert(std::size(kKinds) == T::Unknown + 1);

// Tells IdentifierRule what to do after a match: kwRemark swallows the line, while the other tag
// just marks the word as a keyword.
enum KeywordTag : int {
  kwReserved,
  kwRemark,  // the rest of the line is a comment
};

// Compared in this order among words of equal hash: "rem" shares its hash
// with "clng" and "rnd" and comes after them.
constexpr std::array<Keyword, 214> kKeywords = {{
    {"abs", kwReserved},         {"and", kwReserved},
    {"appactivate", kwReserved}, {"array", kwReserved},
    {"as", kwReserved},          {"asc", kwReserved},
    {"atn", kwReserved},         {"attribute", kwReserved},
    {"base", kwReserved},        {"beep", kwReserved},
    {"begin", kwReserved},       {"boolean", kwReserved},
    {"byte", kwReserved},        {"call", kwReserved},
    {"case", kwReserved},        {"cbool", kwReserved},
    {"cbyte", kwReserved},       {"ccur", kwReserved},
    {"cdate", kwReserved},       {"cdbl", kwReserved},
    {"chdir", kwReserved},       {"chdrive", kwReserved},
    {"chr", kwReserved},         {"cint", kwReserved},
    {"circle", kwReserved},      {"class", kwReserved},
    {"clear", kwReserved},       {"clng", kwReserved},
    {"close", kwReserved},       {"command", kwReserved},
    {"compare", kwReserved},     {"const", kwReserved},
    {"cos", kwReserved},         {"createobject", kwReserved},
    {"csng", kwReserved},        {"cstr", kwReserved},
    {"curdir", kwReserved},      {"currency", kwReserved},
    {"cvar", kwReserved},        {"cverr", kwReserved},
    {"date", kwReserved},        {"dateadd", kwReserved},
    {"datediff", kwReserved},    {"datepart", kwReserved},
    {"dateserial", kwReserved},  {"datevalue", kwReserved},
    {"ddb", kwReserved},         {"deftype", kwReserved},
    {"dim", kwReserved},         {"dir", kwReserved},
    {"do", kwReserved},          {"doevents", kwReserved},
    {"double", kwReserved},      {"each", kwReserved},
    {"else", kwReserved},        {"elseif", kwReserved},
    {"empty", kwReserved},       {"end", kwReserved},
    {"environ", kwReserved},     {"eof", kwReserved},
    {"eqv", kwReserved},         {"erase", kwReserved},
    {"err", kwReserved},         {"error", kwReserved},
    {"exit", kwReserved},        {"exp", kwReserved},
    {"explicit", kwReserved},    {"fileattr", kwReserved},
    {"filecopy", kwReserved},    {"filedatetime", kwReserved},
    {"filelen", kwReserved},     {"fix", kwReserved},
    {"for", kwReserved},         {"form", kwReserved},
    {"format", kwReserved},      {"freefile", kwReserved},
    {"function", kwReserved},    {"fv", kwReserved},
    {"get", kwReserved},         {"getattr", kwReserved},
    {"getobject", kwReserved},   {"gosub", kwReserved},
    {"goto", kwReserved},        {"hex", kwReserved},
    {"hour", kwReserved},        {"if", kwReserved},
    {"iif", kwReserved},         {"imp", kwReserved},
    {"input", kwReserved},       {"instr", kwReserved},
    {"int", kwReserved},         {"integer", kwReserved},
    {"ipmt", kwReserved},        {"irr", kwReserved},
    {"is", kwReserved},          {"isarray", kwReserved},
    {"isdate", kwReserved},      {"isempty", kwReserved},
    {"iserror", kwReserved},     {"ismissing", kwReserved},
    {"isnull", kwReserved},      {"isnumeric", kwReserved},
    {"isobject", kwReserved},    {"kill", kwReserved},
    {"lbound", kwReserved},      {"lcase", kwReserved},
    {"left", kwReserved},        {"len", kwReserved},
    {"let", kwReserved},         {"line", kwReserved},
    {"loc", kwReserved},         {"lock", kwReserved},
    {"lof", kwReserved},         {"log", kwReserved},
    {"long", kwReserved},        {"loop", kwReserved},
    {"lset", kwReserved},        {"ltrim", kwReserved},
    {"me", kwReserved},          {"mid", kwReserved},
    {"minute", kwReserved},      {"mirr", kwReserved},
    {"mkdir", kwReserved},       {"mod", kwReserved},
    {"module", kwReserved},      {"month", kwReserved},
    {"msgbox", kwReserved},      {"name", kwReserved},
    {"new", kwReserved},         {"next", kwReserved},
    {"not", kwReserved},         {"nothing", kwReserved},
    {"now", kwReserved},         {"nper", kwReserved},
    {"npv", kwReserved},         {"object", kwReserved},
    {"oct", kwReserved},         {"on", kwReserved},
    {"open", kwReserved},        {"option", kwReserved},
    {"or", kwReserved},          {"pmt", kwReserved},
    {"ppmt", kwReserved},        {"print", kwReserved},
    {"private", kwReserved},     {"property", kwReserved},
    {"pset", kwReserved},        {"public", kwReserved},
    {"put", kwReserved},         {"pv", kwReserved},
    {"qbcolor", kwReserved},     {"raise", kwReserved},
    {"randomize", kwReserved},   {"rate", kwReserved},
    {"redim", kwReserved},       {"reset", kwReserved},
    {"resume", kwReserved},      {"return", kwReserved},
    {"rgb", kwReserved},         {"right", kwReserved},
    {"rmdir", kwReserved},       {"rnd", kwReserved},
    {"rset", kwReserved},        {"rtrim", kwReserved},
    {"second", kwReserved},      {"seek", kwReserved},
    {"select", kwReserved},      {"sendkeys", kwReserved},
    {"set", kwReserved},         {"setattr", kwReserved},
    {"sgn", kwReserved},         {"shell", kwReserved},
    {"sin", kwReserved},         {"single", kwReserved},
    {"sln", kwReserved},         {"space", kwReserved},
    {"spc", kwReserved},         {"sqr", kwReserved},
    {"static", kwReserved},      {"stop", kwReserved},
    {"str", kwReserved},         {"strcomp", kwReserved},
    {"strconv", kwReserved},     {"string", kwReserved},
    {"sub", kwReserved},         {"switch", kwReserved},
    {"syd", kwReserved},         {"system", kwReserved},
    {"tab", kwReserved},         {"tan", kwReserved},
    {"then", kwReserved},        {"time", kwReserved},
    {"timer", kwReserved},       {"timeserial", kwReserved},
    {"timevalue", kwReserved},   {"to", kwReserved},
    {"trim", kwReserved},        {"typename", kwReserved},
    {"ubound", kwReserved},      {"ucase", kwReserved},
    {"unlock", kwReserved},      {"until", kwReserved},
    {"val", kwReserved},         {"variant", kwReserved},
    {"vartype", kwReserved},     {"version", kwReserved},
    {"weekday", kwReserved},     {"wend", kwReserved},
    {"while", kwReserved},       {"width", kwReserved},
    {"with", kwReserved},        {"write", kwReserved},
    {"xor", kwReserved},         {"rem", kwRemark},
}};

// Digits belong to a word but cannot start one, since the dispatch sends a leading digit to
// NumberRule: "X1" is one identifier, "1X" a number and then an identifier.
constexpr CharTable kIdentChars = MakeCharTable("0-9A-Z_a-z");

// Letters weigh 1 for "a" up to 26 for "z" in either case, which makes both the hash and the
// comparison blind to case. The underscore gets 31, outside that span, so it never equals a
// letter.
constexpr WeightTable kWeights = LetterWeights(1, 1, {{'_', 31}});

// Hash of a word: the weights of all its characters.
constexpr int HashWord(std::string_view word) {
  // The order of the letters does not count: "form" and "from" both give 6 + 15 + 18 + 13 = 52. An
  // equal hash therefore still needs a comparison of the text.
  int hash = 0;
  // The cast keeps bytes above 127 from becoming a negative index where char is signed.
  for (char c : word) hash += kWeights[static_cast<unsigned char>(c)];
  return hash;
}

}  // namespace

// The keyword table is filled by HashWord, and IdentifierRule adds up the same weights at scan
// time; the two must change together or keywords are no longer found. A new keyword must also fit
// kMaxHash: "property" already reaches it with 133.
TVBScanner::TVBScanner() : keywords_(kKeywords, HashWord) {
  CommentAttri = AddAttribute("Comment", clNone, fsItalic);
  IdentifierAttri = AddAttribute("Identifier");
  KeyAttri = AddAttribute("Reserved word", clNone, fsBold);
  NumberAttri = AddAttribute("Number");
  SpaceAttri = AddAttribute("Space");
  StringAttri = AddAttribute("String");
  SymbolAttri = AddAttribute("Symbol");
  ConnectAttributes();

  SetIdentifierChars(kIdentChars);
  SetKinds(kKinds);
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
  // Fill comes first as the fallback, and the later rows replace it for the characters they name.
  // What is not named, such as "@", stays with UnknownRule.
  Dispatch()
      .Fill(&T::UnknownRule)
      .LineAndBlanks()
      .On("'", &T::CommentRule)
      .On("\"", &T::StringRule)
      .On("#", &T::DateRule)
      .On('0', '9', &T::NumberRule)
      .On('A', 'Z', &T::IdentifierRule)
      .On("_", &T::IdentifierRule)
      .On('a', 'z', &T::IdentifierRule)
      .On("<", &T::LessRule)
      .On(">", &T::GreaterRule)
      .On("&()*+,-./:;=^{}", &T::SymbolRule);
  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));
}

// The dispatch has already seen the "'", so the rule steps over it and takes the rest of the line
// as one token, quotes and keywords included.
void TVBScanner::CommentRule() {
  kind_ = Comment;
  ++pos_;
  SkipToLineEnd();
}

// Ends at the first quote after the opening one, so a doubled quote closes
// the string and opens the next; only an opening of three quotes takes the
// first doubled pair along. A CR or LF that stops the string belongs to it.
void TVBScanner::StringRule() {
  kind_ = String;
  // Moves on to the third quote, from where the loop looks for the closing one: """a" is one token
  // of five characters. An empty string "" fails the test and ends as a token of two. Peek(2) is
  // read only after Peek(1) proved to be a quote, so the look ahead cannot pass the line's NUL.
  if (Peek(1) == '"' && Peek(2) == '"') pos_ += 2;
  while (!EndsLine(Peek())) {
    // Steps before it looks, so that the opening quote is not taken for the closing one.
    ++pos_;
    if (Peek() == '"') break;
  }
  // Takes the character that stopped the loop, except the NUL: past that, the next token would
  // start outside the text.
  if (Peek() != '\0') ++pos_;
}

// "#" up to and including the next "#"; the rest of the line without one.
void TVBScanner::DateRule() {
  // Dates have no kind of their own and are shown as strings: #1/2/2000# is one String token of
  // ten characters.
  kind_ = String;
  while (!EndsLine(Peek())) {
    ++pos_;
    // Tested after the step, as in StringRule, so the opening "#" does not end the literal at
    // once.
    if (Peek() == '#') break;
  }
  if (Peek() != '\0') ++pos_;
}

// Digits, points and exponent letters; no sign, suffix or radix prefix.
void TVBScanner::NumberRule() {
  kind_ = Number;
  ++pos_;
  // A sign ends the number even after an exponent letter: "1.5E3" is one token, but "1E-3" gives
  // "1E", "-" and "3". In "&h4c" the "&" is a symbol and "h4c" an identifier, so this rule never
  // sees it.
  for (char c = Peek(); IsDigit(c) || c == '.' || c == 'E' || c == 'e'; c = Peek()) ++pos_;
}

// Takes one character without looking at the next, so ":=" comes out as two symbols.
void TVBScanner::SymbolRule() {
  kind_ = Symbol;
  ++pos_;
}

void TVBScanner::LessRule() {
  kind_ = Symbol;
  const char c = Peek(1);
  // "<=" and "<>" are one token, any other "<" stands alone. At the end of the line Peek(1) gives
  // the terminator, which matches neither.
  pos_ += c == '=' || c == '>' ? 2 : 1;
}

void TVBScanner::GreaterRule() {
  kind_ = Symbol;
  pos_ += Peek(1) == '=' ? 2 : 1;
}

// Measures the whole word before anything is decided, so "remark" is not mistaken for "rem" and no
// keyword is found inside a longer name. pos_ stays at the start of the word until the outcome is
// known.
void TVBScanner::IdentifierRule() {
  const char* word = line_ + pos_;
  std::size_t length = 0;
  int hash = 0;
  // The body may run before the test because the dispatch calls this rule only on a letter or
  // underscore. The NUL is not in kIdentChars and ends the loop at the latest.
  do hash += kWeights[static_cast<unsigned char>(word[length++])];
  while (In(kIdentChars, word[length]));
  // Stands unless a keyword matches below.
  kind_ = Identifier;
  for (const corvane::Keyword* keyword : keywords_.Routine(hash)) {
    // Words of equal hash land in the same list: "clng", "rnd" and "rem" all weigh 36, and the
    // text decides between them.
    if (!EqualByWeights(kWeights, word, length, keyword->text)) continue;
    if (keyword->tag == kwRemark) {
      kind_ = Comment;
      // Runs from the start of the word, as pos_ has not moved yet. The return is needed because
      // the addition below would push pos_ beyond the end of the line.
      SkipToLineEnd();
      return;
    }
    kind_ = Keyword;
    break;
  }
  pos_ += length;
}

void TVBScanner::UnknownRule() {
  kind_ = Unknown;
  // Steps by the length of the character, so that one of several bytes is not split between
  // tokens.
  pos_ += CharLengthAt(pos_);
}

}  // namespace corvane
