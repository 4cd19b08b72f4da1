#include "scanners/jscript_scanner.h"

#include <cstdint>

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

}  // namespace

TJScriptScanner::TJScriptScanner() : keywords_(kWords, HashWord) {
  CommentAttri = AddAttribute("Comment", clNone, fsItalic);
  IdentifierAttri = AddAttribute("Identifier");
  KeyAttri = AddAttribute("Reserved word", clNone, fsBold);
  NonReservedKeyAttri = AddAttribute("Non-reserved keyword");
  EventAttri = AddAttribute("Event");
  NumberAttri = AddAttribute("Number");
  SpaceAttri = AddAttribute("Space");
  StringAttri = AddAttribute("String");
  SymbolAttri = AddAttribute("Symbol");
  ConnectAttributes();

  SetIdentifierChars(kIdentChars);
  SetKinds(kKinds);
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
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
  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));
}

void TJScriptScanner::Next() {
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

}  // namespace corvane
