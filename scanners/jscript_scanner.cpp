#include "scanners/jscript_scanner.h"

#include <cstdint>
#include <vector>

#include "core/state_pool.h"

namespace corvane {

namespace {

constexpr std::string_view kFilter = "Javascript Files (*.js)|*.js";
constexpr std::string_view kSample =
    "// Syntax highlighting\r\n"
    "function printNumber()\r\n"
    "{\r\n"
    "  var number = 1234;\r\n"
    "  var x;\r\n"
    "  document.write(\"The number is \" + number);\r\n"
    "  for (var i = 0; i <= number; i++)\r\n"
    "  {\r\n"
    "    x++;\r\n"
    "    x--;\r\n"
    "    x += 1.0;\r\n"
    "  }\r\n"
    "  i += @; // illegal character\r\n"
    "}\r\n"
    "body.onLoad = printNumber;";

using T = TJScriptScanner;
constexpr T::KindRow kKinds[] = {
    {"Comment", &T::CommentAttri}, {"Identifier", &T::IdentifierAttri},
    {"Keyword", &T::KeyAttri},     {"EndOfLine", nullptr},
    {"Number", &T::NumberAttri},   {"Space", &T::SpaceAttri},
    {"String", &T::StringAttri},   {"Symbol", &T::SymbolAttri},
    {"Unknown", nullptr},          {"NonReservedKey", &T::NonReservedKeyAttri},
    {"Event", &T::EventAttri},
};
static_assert(std::size(kKinds) == T::Event + 1);

// Reserved words.
constexpr std::array<std::string_view, 63> kReservedWords = {
    "abstract",  "boolean",    "break",        "byte",        "callee",     "case",     "catch",
    "char",      "class",      "const",        "constructor", "continue",   "debugger", "default",
    "delete",    "do",         "double",       "else",        "enum",       "export",   "extends",
    "false",     "final",      "finally",      "float",       "for",        "function", "goto",
    "if",        "implements", "import",       "in",          "instanceof", "int",      "interface",
    "long",      "NaN",        "native",       "new",         "null",       "package",  "private",
    "protected", "prototype",  "public",       "return",      "short",      "start",    "static",
    "super",     "switch",     "synchronized", "this",        "throw",      "throws",   "transient",
    "true",      "try",        "typeof",       "var",         "void",       "while",    "with",
};

// Built-in objects, properties and methods, one line or more per initial.
// clang-format off
constexpr std::array<std::string_view, 316> kNonReservedWords = {
    "abs", "acos", "action", "alert", "align", "alinkColor", "All", "all", "Anchor", "anchor",
    "anchors", "appCodeName", "Applet", "applets", "appName", "appVersion", "Area", "Arguments",
    "arguments", "Array", "asin", "atan", "atan2",
    "back", "background", "bgColor", "big", "blink", "blur", "body", "bold", "Boolean", "border",
    "bottom", "Button",
    "call", "caller", "captureEvents", "ceil", "charAt", "charCodeAt", "Checkbox", "checked",
    "clear", "clearInterval", "clearTimeout", "click", "close", "closed", "color", "complete",
    "concat", "confirm", "cookie", "cos", "current",
    "Date", "defaultChecked", "defaultSelected", "defaultStatus", "defaultValue", "description",
    "display", "document", "domain",
    "E", "elements", "Embed", "embeds", "enabledPlugin", "encoding", "escape", "eval", "event",
    "exp",
    "fgColor", "filename", "FileUpload", "find", "fixed", "Float", "floor", "focus", "fontcolor",
    "fontsize", "Form", "form", "forms", "forward", "Frame", "frames", "fromCharCode", "Function",
    "getDate", "getDay", "getElementById", "getFullYear", "getHours", "getMilliseconds",
    "getMinutes", "getMonth", "getSeconds", "getTime", "getTimezoneOffset", "getUTCDate",
    "getUTCDay", "getUTCFullYear", "getUTCHours", "getUTCMilliseconds", "getUTCMinutes",
    "getUTCMonth", "getUTCSeconds", "getYear", "Global", "go",
    "handleEvent", "hash", "height", "Hidden", "History", "history", "home", "host", "hostname",
    "href", "hspace",
    "Image", "images", "index", "indexOf", "Infinity", "innerHeight", "innerWidth", "input",
    "isFinite", "isNaN", "italics",
    "java", "javaEnabled", "join",
    "lastIndexOf", "lastModified", "Layer", "layers", "left", "length", "Link", "link", "linkColor",
    "links", "LN10", "LN2", "Location", "location", "locationbar", "log", "LOG10E", "LOG2E",
    "logon", "lowsrc",
    "match", "Math", "max", "MAX_VALUE", "menubar", "method", "MimeType", "mimeTypes", "min",
    "MIN_VALUE", "moveBy", "moveTo",
    "name", "Navigator", "navigator", "NEGATIVE_INFINITY", "netscape", "next", "Null", "Number",
    "Object", "open", "opener", "Option", "options", "outerHeight", "outerWidth",
    "Packages", "pageX", "pageXOffset", "pageY", "pageYOffset", "parent", "parse", "parseFloat",
    "parseInt", "Password", "pathname", "personalbar", "PI", "platform", "Plugin", "plugins",
    "port", "POSITIVE_INFINITY", "pow", "previous", "print", "prompt", "protocol",
    "Radio", "random", "referrer", "refresh", "RegExp", "releaseEvents", "reload", "replace",
    "Reset", "reset", "resizeBy", "resizeTo", "reverse", "right", "round", "routeEvent",
    "screen", "scroll", "scrollbars", "scrollBy", "scrollTo", "search", "Select", "select",
    "selected", "selectedIndex", "self", "setDate", "setFullYear", "setHours", "setInterval",
    "setMilliseconds", "setMinutes", "setMonth", "setSeconds", "setTime", "setTimeout",
    "setUTCDate", "setUTCFullYear", "setUTCHours", "setUTCMilliseconds", "setUTCMinutes",
    "setUTCMonth", "setUTCSeconds", "setYear", "sin", "slice", "small", "sort", "split", "sqrt",
    "SQRT1_2", "SQRT2", "src", "status", "statusbar", "stop", "strike", "String", "style", "sub",
    "Submit", "submit", "substr", "substring", "suffixes", "sup",
    "tags", "taint", "taintEnabled", "tan", "target", "Text", "text", "Textarea", "title",
    "toGMTString", "toLocaleString", "toLowerCase", "toolbar", "top", "toSource", "toString",
    "toUpperCase", "toUTCString", "type",
    "Undefined", "undefined", "unescape", "untaint", "unwatch", "URL", "userAgent", "UTC",
    "value", "valueOf", "visibility", "vlinkColor", "vspace",
    "watch", "width", "Window", "window", "write", "writeln",
    "zIndex",
};
// clang-format on

// Event handlers.
constexpr std::array<std::string_view, 20> kEventNames = {
    "onAbort",     "onBlur",     "onChange", "onClick",  "onDblClick",  "onError",     "onFocus",
    "onKeyDown",   "onKeyPress", "onKeyUp",  "onLoad",   "onMouseDown", "onMouseMove", "onMouseOut",
    "onMouseOver", "onMouseUp",  "onReset",  "onSelect", "onSubmit",    "onUnload",
};

// The three lists in one, each word tagged with the kind it yields. Words of
// equal hash are compared in this order; as the lists share no word and
// matching is exact, the order decides nothing.
template <std::size_t R, std::size_t N, std::size_t E>
constexpr std::array<Keyword, R + N + E> JoinWords(const std::array<std::string_view, R>& reserved,
                                                   const std::array<std::string_view, N>& builtIn,
                                                   const std::array<std::string_view, E>& events) {
  std::array<Keyword, R + N + E> words{};
  std::size_t i = 0;
  for (std::string_view w : reserved) words[i++] = {w, TJScriptScanner::Keyword};
  for (std::string_view w : builtIn) words[i++] = {w, TJScriptScanner::NonReservedKey};
  for (std::string_view w : events) words[i++] = {w, TJScriptScanner::Event};
  return words;
}
constexpr auto kWords = JoinWords(kReservedWords, kNonReservedWords, kEventNames);

constexpr CharTable kIdentChars = MakeCharTable("0-9A-Z_a-z");

constexpr WeightTable kWeights = LetterWeights(1, 1, {{'_', 31}});

// The hash covers the whole word.
constexpr int HashWord(std::string_view word) {
  int hash = 0;
  for (char c : word) hash += kWeights[static_cast<unsigned char>(c)];
  return hash;
}

// Operators; the other punctuation is one-byte symbols.
constexpr OperatorTable kOperators({
    {'%', {"%=", "%"}},
    {'&', {"&&", "&=", "&"}},
    {'*', {"*=", "*"}},
    {'+', {"++", "+=", "+"}},
    {'-', {"--", "-=", "->", "-"}},
    {'.', {"...", "."}},
    {'|', {"||", "|=", "|"}},
});

constexpr bool IsHexLetter(char c) {
  return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// --- The current syntax's tables ---

constexpr T::KindRow kCurrentKinds[] = {
    {"Comment", &T::CommentAttri},
    {"Identifier", &T::IdentifierAttri},
    {"Keyword", &T::KeyAttri},
    {"EndOfLine", nullptr},
    {"Number", &T::NumberAttri},
    {"Space", &T::SpaceAttri},
    {"String", &T::StringAttri},
    {"Symbol", &T::SymbolAttri},
    {"Unknown", nullptr},
    {"NonReservedKey", &T::NonReservedKeyAttri},
    {"Event", &T::EventAttri},
    {"Template", &T::TemplateAttri},
    {"Substitution", &T::SubstitutionAttri},
    {"Regex", &T::RegexAttri},
    {"PrivateName", &T::PrivateNameAttri},
};
static_assert(std::size(kCurrentKinds) == T::PrivateName + 1);

// Tags of the current word list beyond the kinds: reserved words that also
// tell what a "/" after them means, and the contextual words.
enum CurrentTag : int {
  kValueWord = 100,  // this, super, true, false, null: a "/" after divides
  kNewWord,
  kImportWord,
  kContextual,       // a keyword when a name or the like follows on the line
  kContextualParen,  // the same, and also before "(" (async)
};

// Reserved words today, strict mode's included; "let", "static", "yield"
// and "await" count as reserved everywhere.
constexpr std::string_view kCurrentReserved[] = {
    "await",    "break",   "case",      "catch",    "class",  "const",      "continue",
    "debugger", "default", "delete",    "do",       "else",   "enum",       "export",
    "extends",  "finally", "for",       "function", "if",     "in",         "instanceof",
    "return",   "switch",  "throw",     "try",      "typeof", "var",        "void",
    "while",    "with",    "yield",     "let",      "static", "implements", "interface",
    "package",  "private", "protected", "public",
};
constexpr std::string_view kCurrentValueWords[] = {"this", "super", "true", "false", "null"};
constexpr std::string_view kCurrentContextual[] = {"of", "get", "set", "from", "as"};

// The built-in objects of the language today, beside the classic list.
constexpr std::string_view kCurrentBuiltIns[] = {
    "AggregateError",
    "ArrayBuffer",
    "Atomics",
    "BigInt",
    "BigInt64Array",
    "BigUint64Array",
    "callee",
    "constructor",
    "console",
    "DataView",
    "decodeURI",
    "decodeURIComponent",
    "encodeURI",
    "encodeURIComponent",
    "Error",
    "EvalError",
    "FinalizationRegistry",
    "Float32Array",
    "Float64Array",
    "globalThis",
    "Int16Array",
    "Int32Array",
    "Int8Array",
    "Intl",
    "JSON",
    "Map",
    "NaN",
    "Promise",
    "prototype",
    "Proxy",
    "RangeError",
    "ReferenceError",
    "Reflect",
    "Set",
    "SharedArrayBuffer",
    "Symbol",
    "SyntaxError",
    "TypeError",
    "Uint16Array",
    "Uint32Array",
    "Uint8Array",
    "Uint8ClampedArray",
    "URIError",
    "WeakMap",
    "WeakRef",
    "WeakSet",
};

const std::vector<Keyword>& CurrentWords() {
  static const std::vector<Keyword> words = [] {
    std::vector<Keyword> w;
    for (std::string_view x : kCurrentReserved) w.push_back({x, T::Keyword});
    for (std::string_view x : kCurrentValueWords) w.push_back({x, kValueWord});
    w.push_back({"new", kNewWord});
    w.push_back({"import", kImportWord});
    for (std::string_view x : kCurrentContextual) w.push_back({x, kContextual});
    w.push_back({"async", kContextualParen});
    for (std::string_view x : kNonReservedWords) w.push_back({x, T::NonReservedKey});
    for (std::string_view x : kCurrentBuiltIns) w.push_back({x, T::NonReservedKey});
    for (std::string_view x : kEventNames) w.push_back({x, T::Event});
    return w;
  }();
  return words;
}

constexpr CharTable kCurrentIdentChars = MakeCharTable("$0-9A-Z_a-z");

// Today's operators; "." (a number, "..." or a dot) and the brackets have
// rules of their own.
constexpr OperatorTable kCurrentOperators({
    {'%', {"%=", "%"}},
    {'&', {"&&=", "&&", "&=", "&"}},
    {'*', {"**=", "**", "*=", "*"}},
    {'+', {"++", "+=", "+"}},
    {'-', {"--", "-=", "-"}},
    {'|', {"||=", "||", "|=", "|"}},
    {'^', {"^=", "^"}},
    {'!', {"!==", "!=", "!"}},
    {'=', {"===", "==", "=>", "="}},
    {'<', {"<<=", "<<", "<=", "<"}},
    {'>', {">>>=", ">>>", ">>=", ">>", ">=", ">"}},
    {'?', {"?\?=", "??", "?.", "?"}},
    {'~', {"~"}},
});

constexpr CharTable kRegexFlags = MakeCharTable("dgimsuvy");
constexpr CharTable kWordStart = MakeCharTable("$A-Z_a-z");

constexpr bool IsDigitOrSeparator(char c) {
  return (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

TJScriptScanner::TJScriptScanner()
    : keywords_(kWords, HashWord), currentKeywords_(CurrentWords(), HashWord) {
  CommentAttri = AddAttribute("Comment", clNone, fsItalic);
  IdentifierAttri = AddAttribute("Identifier");
  KeyAttri = AddAttribute("Reserved word", clNone, fsBold);
  NonReservedKeyAttri = AddAttribute("Non-reserved keyword");
  EventAttri = AddAttribute("Event");
  NumberAttri = AddAttribute("Number");
  SpaceAttri = AddAttribute("Space");
  StringAttri = AddAttribute("String");
  SymbolAttri = AddAttribute("Symbol");
  TemplateAttri = AddCurrentAttribute("Template");
  SubstitutionAttri = AddCurrentAttribute("Substitution", clNone, fsBold);
  RegexAttri = AddCurrentAttribute("Regular expression");
  PrivateNameAttri = AddCurrentAttribute("Private name");
  ConnectAttributes();

  SetIdentifierChars(kIdentChars);
  SetKinds(kKinds);
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
  ClassicDispatch();
  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));
}

// Every byte gets a rule, so the two tables can replace each other.
void TJScriptScanner::ClassicDispatch() {
  Dispatch()
      .LineAndBlanks()
      .On("\"'", &T::StringRule)
      .On("/", &T::SlashRule)
      .On('0', '9', &T::NumberRule)
      .On('A', 'Z', &T::IdentifierRule)
      .On('a', 'z', &T::IdentifierRule)
      .On("_", &T::IdentifierRule)
      .On(kOperators, &T::OperatorRule)
      .On("!(),:;<=>?[]{}~", &T::SymbolRule)
      .On("#$@\\^`", &T::UnknownRule)
      .On(127, 255, &T::UnknownRule);
}

void TJScriptScanner::Next() {
  if (current_) return CurrentNext();
  tokenPos_ = pos_;
  if (range_ == InComment)
    ContinueBlockComment();
  else
    ScanToken();
}

// A string ends at the next quote of its own kind that does not follow a
// backslash, or at the end of the line; it never continues on the next line.
// A line break that ends it is taken into the string.
void TJScriptScanner::StringRule() {
  kind_ = String;
  const char quote = Peek();
  if (Peek(1) == quote && Peek(2) == quote) pos_ += 2;
  for (;;) {
    if (EndsLine(Peek())) break;
    ++pos_;
    if (Peek() == quote && line_[pos_ - 1] != '\\') break;
  }
  if (Peek() != '\0') ++pos_;
}

void TJScriptScanner::SlashRule() {
  switch (Peek(1)) {
    case '/':
      kind_ = Comment;
      pos_ += 2;
      SkipToLineEnd();
      return;
    case '*':
      return BlockComment();
    case '=':
      kind_ = Symbol;
      pos_ += 2;
      return;
    default:
      kind_ = Symbol;
      ++pos_;
  }
}

// From "/*" to the first "*/" after it, or up to the end of the line, where
// the comment stays open.
void TJScriptScanner::BlockComment() {
  kind_ = Comment;
  range_ = InComment;
  pos_ += 2;
  if (SkipPast("*/")) range_ = Normal;
}

// Inside an open block comment. A line break here is part of the comment:
// the token takes at least one byte and ends before the next line break.
void TJScriptScanner::ContinueBlockComment() {
  if (Peek() == '\0') return EndOfLineRule();
  kind_ = Comment;
  for (;;) {
    if (Match("*/")) {
      pos_ += 2;
      range_ = Normal;
      return;
    }
    ++pos_;
    if (EndsLine(Peek())) return;
  }
}

// Digits with any dots (but not "..", which starts an operator), and
// hexadecimal digits after a leading "0x". No sign, no exponent.
void TJScriptScanner::NumberRule() {
  kind_ = Number;
  const std::size_t start = pos_;
  bool hex = false;
  ++pos_;
  for (;;) {
    const char c = Peek();
    if (c == '.') {
      if (Peek(1) == '.') return;
    } else if (IsDigit(c) || (hex && IsHexLetter(c))) {
      // part of the number
    } else if ((c == 'x' || c == 'X') && pos_ == start + 1 && line_[start] == '0' &&
               IsHexDigit(Peek(1))) {
      hex = true;
    } else {
      return;
    }
    ++pos_;
  }
}

void TJScriptScanner::IdentifierRule() {
  const char* word = line_ + pos_;
  std::size_t length = 0;
  std::size_t hash = 0;
  do hash += kWeights[static_cast<unsigned char>(word[length++])];
  while (In(kIdentChars, word[length]));
  kind_ = Identifier;
  if (hash <= kMaxHash) {
    for (const corvane::Keyword* w : keywords_.Routine(static_cast<int>(hash))) {
      if (EqualExactly(word, length, w->text)) {
        kind_ = static_cast<Kind>(w->tag);
        break;
      }
    }
  }
  pos_ += length;
}

void TJScriptScanner::OperatorRule() {
  kind_ = Symbol;
  pos_ += kOperators.LengthAt(line_ + pos_);
}

void TJScriptScanner::SymbolRule() {
  kind_ = Symbol;
  ++pos_;
}

// One byte, or a whole multi-byte character.
void TJScriptScanner::UnknownRule() {
  kind_ = Unknown;
  pos_ += CharLengthAt(pos_);
}

// --- The current syntax ---

void TJScriptScanner::SyntaxChanged() {
  current_ = Syntax() == SyntaxLevel::Current;
  if (current_) {
    CurrentDispatch();
    SetKinds(kCurrentKinds);
    SetIdentifierChars(kCurrentIdentChars);
  } else {
    ClassicDispatch();
    SetKinds(kKinds);
    SetIdentifierChars(kIdentChars);
  }
  ResetRange();
}

void TJScriptScanner::CurrentDispatch() {
  Dispatch()
      .LineAndBlanks()
      .On("\"'", &T::CurrentStringRule)
      .On("`", &T::TemplateRule)
      .On("/", &T::CurrentSlashRule)
      .On('0', '9', &T::CurrentNumberRule)
      .On('A', 'Z', &T::CurrentIdentifierRule)
      .On('a', 'z', &T::CurrentIdentifierRule)
      .On("_$", &T::CurrentIdentifierRule)
      .On(kCurrentOperators, &T::CurrentOperatorRule)
      .On(".", &T::DotRule)
      .On("(,:;[", &T::OpenerRule)
      .On(")]", &T::CloserRule)
      .On("{}", &T::BraceRule)
      .On("#", &T::HashRule)
      .On("@\\", &T::UnknownRule)
      .On(127, 255, &T::UnknownRule);
}

void TJScriptScanner::ResetRange() {
  range_ = Normal;
  before_ = Operand;
  depth_ = 0;
  nestingId_ = 0;
  nestingIdKnown_ = true;
}

// Up to three substitutions with fewer than 16 open braces each are held in
// the range itself: bit 8 set, bits 9-10 the depth less one, four bits of
// braces each from bit 11. A deeper nesting goes to the pool as the brace
// counts in decimal, each ended by ";", its number from bit 9 (bit 8
// clear). When the pool gives no number (it is full), the range holds the
// low byte alone: the next line reads as if no substitution were open.
int TJScriptScanner::CurrentRange() const {
  const int low = range_ | before_ << 4;
  if (depth_ == 0) return low;
  if (depth_ <= 3) {
    int packed = 1 << 8 | (depth_ - 1) << 9;
    bool fits = true;
    for (int d = 0; d < depth_; ++d) {
      const int b = braces_[static_cast<std::size_t>(d)];
      fits = fits && b < 16;
      packed |= b << (11 + 4 * d);
    }
    if (fits) return low | packed;
  }
  if (!nestingIdKnown_) {
    char text[kMaxNesting * 6];
    std::size_t n = 0;
    for (int d = 0; d < depth_; ++d) {
      char digits[5];
      std::size_t k = 0;
      unsigned v = braces_[static_cast<std::size_t>(d)];
      do digits[k++] = static_cast<char>('0' + v % 10);
      while ((v /= 10) != 0);
      while (k > 0) text[n++] = digits[--k];
      text[n++] = ';';
    }
    nestingId_ = InternState({text, n});
    nestingIdKnown_ = true;
  }
  return low | nestingId_ << 9;
}

void TJScriptScanner::SetRange(int value) {
  if (!current_) {
    range_ = value;
    return;
  }
  ResetRange();
  const int state = value & 0xF;
  const int before = value >> 4 & 0xF;
  if (state > InSingleString || before > ImportDot) return;
  range_ = state;
  before_ = static_cast<Before>(before);
  const unsigned high = static_cast<unsigned>(value) >> 8;
  if (high & 1) {
    const int depth = static_cast<int>(high >> 1 & 3) + 1;
    if (depth > 3 || high >> (3 + 4 * depth) != 0) return;  // not a range of ours
    for (int d = 0; d < depth; ++d)
      braces_[static_cast<std::size_t>(d)] = static_cast<std::uint16_t>(high >> (3 + 4 * d) & 15);
    depth_ = depth;
    nestingIdKnown_ = false;
    return;
  }
  const int id = static_cast<int>(high >> 1);
  const std::string_view text = StateText(id);
  int depth = 0;
  unsigned v = 0;
  bool digits = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9' && v <= 0xFFFF) {
      v = v * 10 + static_cast<unsigned>(c - '0');
      digits = true;
    } else if (c == ';' && digits && v <= 0xFFFF && depth < kMaxNesting) {
      braces_[static_cast<std::size_t>(depth++)] = static_cast<std::uint16_t>(v);
      v = 0;
      digits = false;
    } else {
      depth = 0;  // not a nesting this scanner wrote
      break;
    }
  }
  if (digits) depth = 0;
  depth_ = depth;
  nestingId_ = depth > 0 ? id : 0;
}

void TJScriptScanner::CurrentNext() {
  tokenPos_ = pos_;
  switch (range_) {
    case InComment:
      return ContinueBlockComment();
    case InTemplate:
      if (LineEndRule()) return;
      return TemplateBody();
    case InDoubleString:
    case InSingleString:
      if (LineEndRule()) return;
      kind_ = String;
      return StringBody(range_ == InDoubleString ? '"' : '\'');
    default:
      return ScanToken();
  }
}

void TJScriptScanner::CurrentStringRule() {
  kind_ = String;
  const char quote = Peek();
  ++pos_;
  StringBody(quote);
}

// To the closing quote; a backslash escapes the byte after it, and one at
// the line's end continues the string on the next line. Without either the
// string ends with the line.
void TJScriptScanner::StringBody(char quote) {
  before_ = Value;
  range_ = Normal;
  for (;;) {
    const char c = Peek();
    if (EndsLine(c)) return;
    if (c == '\\') {
      if (EndsLine(Peek(1))) {
        ++pos_;
        range_ = quote == '"' ? InDoubleString : InSingleString;
        return;
      }
      pos_ += 2;
      continue;
    }
    ++pos_;
    if (c == quote) return;
  }
}

void TJScriptScanner::TemplateRule() {
  ++pos_;
  range_ = InTemplate;
  TemplateBody();
}

// Template text up to the closing backquote, the next "${" (which is a token
// of its own) or the line's end, where the template stays open.
void TJScriptScanner::TemplateBody() {
  kind_ = Template;
  for (;;) {
    const char c = Peek();
    if (EndsLine(c)) return;
    if (c == '`') {
      ++pos_;
      range_ = Normal;
      before_ = Value;
      return;
    }
    if (c == '\\') {
      pos_ += EndsLine(Peek(1)) ? 1 : 2;
      continue;
    }
    if (c == '$' && Peek(1) == '{' && depth_ < kMaxNesting) {
      if (pos_ == tokenPos_) OpenSubstitution();
      return;
    }
    ++pos_;
  }
}

void TJScriptScanner::OpenSubstitution() {
  kind_ = Substitution;
  pos_ += 2;
  braces_[static_cast<std::size_t>(depth_++)] = 0;
  nestingIdKnown_ = false;
  range_ = Normal;
  before_ = Operand;
}

// Braces count within a substitution, so that the "}" that closes it is
// told from those of the object literals and blocks inside it.
void TJScriptScanner::BraceRule() {
  kind_ = Symbol;
  before_ = Operand;
  const bool open = Peek() == '{';
  ++pos_;
  if (depth_ == 0) return;
  std::uint16_t& braces = braces_[static_cast<std::size_t>(depth_ - 1)];
  if (open) {
    if (braces < 0xFFFF) ++braces;
  } else if (braces > 0) {
    --braces;
  } else {
    kind_ = Substitution;
    --depth_;
    range_ = InTemplate;
  }
  nestingIdKnown_ = false;
}

void TJScriptScanner::CurrentSlashRule() {
  switch (Peek(1)) {
    case '/':
      kind_ = Comment;
      pos_ += 2;
      SkipToLineEnd();
      return;
    case '*':
      return BlockComment();
    default:
      break;
  }
  if (before_ == Operand || before_ == NewWord || before_ == ImportWord) return RegexRule();
  kind_ = Symbol;
  before_ = Operand;
  pos_ += Peek(1) == '=' ? 2 : 1;
}

// From "/" to the "/" that closes it outside a class "[...]", with the
// flags after it. An unclosed one ends with the line.
void TJScriptScanner::RegexRule() {
  kind_ = Regex;
  before_ = Value;
  bool inClass = false;
  ++pos_;
  for (;;) {
    const char c = Peek();
    if (EndsLine(c)) return;
    if (c == '\\') {
      pos_ += EndsLine(Peek(1)) ? 1 : 2;
      continue;
    }
    ++pos_;
    if (c == '[') {
      inClass = true;
    } else if (c == ']') {
      inClass = false;
    } else if (c == '/' && !inClass) {
      break;
    }
  }
  while (In(kRegexFlags, Peek())) ++pos_;
}

// Decimal with "_" separators, a fraction and an exponent; "0x", "0o" and
// "0b" with their digits; "n" after an integer makes it a BigInt.
void TJScriptScanner::CurrentNumberRule() {
  kind_ = Number;
  before_ = Value;
  if (Peek() == '0') {
    const char base = static_cast<char>(Peek(1) | 0x20);
    bool (*digit)(char) = nullptr;
    if (base == 'x') digit = [](char c) { return IsHexDigit(c) || c == '_'; };
    if (base == 'o') digit = [](char c) { return (c >= '0' && c <= '7') || c == '_'; };
    if (base == 'b') digit = [](char c) { return c == '0' || c == '1' || c == '_'; };
    if (digit != nullptr && digit(Peek(2)) && Peek(2) != '_') {
      pos_ += 2;
      while (digit(Peek())) ++pos_;
      if (Peek() == 'n') ++pos_;
      return;
    }
  }
  while (IsDigitOrSeparator(Peek())) ++pos_;
  if (Peek() == 'n') {
    ++pos_;
    return;
  }
  if (Peek() == '.') ++pos_;  // "1..toString()": the number "1.", then a dot
  Fraction();
}

// The digits after a number's "." and its exponent.
void TJScriptScanner::Fraction() {
  while (IsDigitOrSeparator(Peek())) ++pos_;
  if ((Peek() | 0x20) == 'e') {
    const std::size_t sign = Peek(1) == '+' || Peek(1) == '-' ? 1 : 0;
    if (IsDigit(Peek(1 + sign))) {
      pos_ += 1 + sign;
      while (IsDigitOrSeparator(Peek())) ++pos_;
    }
  }
}

void TJScriptScanner::DotRule() {
  if (IsDigit(Peek(1))) {
    kind_ = Number;
    before_ = Value;
    ++pos_;
    return Fraction();
  }
  kind_ = Symbol;
  if (Match("...")) {
    pos_ += 3;
    before_ = Operand;
    return;
  }
  ++pos_;
  before_ = before_ == NewWord ? NewDot : before_ == ImportWord ? ImportDot : Dot;
}

// Whether a contextual word is used as a keyword: a name, a private name,
// "[", "*", "{" or a string follows it on the line ("get x()", "static
// {", "import x from 'y'", "for (x of xs)"), or for async a "(" too
// ("async (a) => a"). So "get(k)", "{ of: 1 }" and "set = 2" keep names.
bool TJScriptScanner::ContextualWordFollows(bool parenCounts) const {
  std::size_t i = pos_;
  while (IsBlank(line_[i])) ++i;
  const char c = line_[i];
  if (In(kWordStart, c)) return true;
  switch (c) {
    case '#':
    case '[':
    case '*':
    case '{':
    case '"':
    case '\'':
    case '`':
      return true;
    case '(':
      return parenCounts;
    default:
      return false;
  }
}

// A word after a "." (or "?.") is a property name: reserved words there are
// names, but "new.target" and "import.meta" are keywords.
void TJScriptScanner::CurrentIdentifierRule() {
  const char* word = line_ + pos_;
  std::size_t length = 0;
  std::size_t hash = 0;
  do hash += kWeights[static_cast<unsigned char>(word[length++])];
  while (In(kCurrentIdentChars, word[length]));
  pos_ += length;
  int tag = Identifier;
  if (hash <= kMaxCurrentHash) {
    for (const corvane::Keyword* w : currentKeywords_.Routine(static_cast<int>(hash))) {
      if (EqualExactly(word, length, w->text)) {
        tag = w->tag;
        break;
      }
    }
  }
  const Before before = before_;
  before_ = Value;
  if (before == Dot || before == NewDot || before == ImportDot) {
    const std::string_view text(word, length);
    if ((before == NewDot && text == "target") || (before == ImportDot && text == "meta"))
      kind_ = Keyword;
    else
      kind_ = tag == NonReservedKey || tag == Event ? static_cast<Kind>(tag) : Identifier;
    return;
  }
  switch (tag) {
    case Keyword:
      kind_ = Keyword;
      before_ = Operand;
      return;
    case kValueWord:
      kind_ = Keyword;
      return;
    case kNewWord:
      kind_ = Keyword;
      before_ = NewWord;
      return;
    case kImportWord:
      kind_ = Keyword;
      before_ = ImportWord;
      return;
    case kContextual:
    case kContextualParen:
      if (ContextualWordFollows(tag == kContextualParen)) {
        kind_ = Keyword;
        before_ = Operand;
      } else {
        kind_ = Identifier;
      }
      return;
    default:
      kind_ = static_cast<Kind>(tag);
  }
}

void TJScriptScanner::CurrentOperatorRule() {
  kind_ = Symbol;
  std::size_t length = kCurrentOperators.LengthAt(line_ + pos_);
  before_ = Operand;
  if (length == 2) {
    const char second = Peek(1);
    if (second == '.') {
      // "a?.5:1" is a conditional, not an optional chain.
      if (IsDigit(Peek(2)))
        length = 1;
      else
        before_ = Dot;
    } else if (second == Peek() && (second == '+' || second == '-')) {
      before_ = Value;  // "i++ / 2" divides
    }
  }
  pos_ += length;
}

void TJScriptScanner::OpenerRule() {
  kind_ = Symbol;
  before_ = Operand;
  ++pos_;
}

void TJScriptScanner::CloserRule() {
  kind_ = Symbol;
  before_ = Value;
  ++pos_;
}

// "#!" opening a line outside any substitution is the hashbang line, a
// comment; "#name" is a private name; any other "#" is a byte out of place.
void TJScriptScanner::HashRule() {
  if (pos_ == 0 && depth_ == 0 && Peek(1) == '!') {
    kind_ = Comment;
    SkipToLineEnd();
    return;
  }
  if (!In(kWordStart, Peek(1))) return UnknownRule();
  kind_ = PrivateName;
  before_ = Value;
  ++pos_;
  while (In(kCurrentIdentChars, Peek())) ++pos_;
}

void TJScriptScanner::AppendRange(int range, std::string& out) const {
  if (current_ && (range & 1 << 8) == 0 && (range >> 9) != 0)
    AppendPooledRange(range & 0xFF, range >> 9, out);
  else
    TCustomScanner::AppendRange(range, out);
}

}  // namespace corvane
