/*
 * Splits HTML into tokens with a small state machine held in range_. In text, TextRule runs up to
 * the next "<" or character reference; "<" leads to a tag name, then to attribute names, and "="
 * to a value, until ">" returns to text. Comments and "<% %>" blocks are read by BlockRule, across
 * lines if need be. TextRule leaves a named reference it has found in entity_, and AmpersandRule
 * takes it up on the next call, so the two must be changed together.
 */
#include "scanners/html_scanner.h"

#include <vector>

namespace corvane {

namespace {

constexpr std::string_view kFilter = "HTML Document (*.htm,*.html)|*.htm;*.html";
constexpr std::string_view kSample =
    "<!-- Syntax highlighting -->\r\n"
    "\r\n"
    "<html>\r\n"
    "<body bgcolor=\"red\">\r\n"
    " <% out.println(\"Hello World\"); %>\r\n"
    " <invalid>Sample HTML code &copy; 2001</invalid>\r\n"
    "</body>\r\n"
    "</html>";

using T = THTMLScanner;
// Rows stand in the order of Kind. String and Value share one attribute, so a quoted text looks
// the same whether or not it follows "=".
constexpr T::KindRow kKinds[] = {
    {"Entity", &T::AndAttri},          {"Asp", &T::ASPAttri},
    {"Comment", &T::CommentAttri},     {"Identifier", &T::IdentifierAttri},
    {"Keyword", &T::KeyAttri},         {"EndOfLine", nullptr},
    {"Space", &T::SpaceAttri},         {"String", &T::ValueAttri},
    {"Symbol", &T::SymbolAttri},       {"Text", &T::TextAttri},
    {"UnknownTag", &T::UndefKeyAttri}, {"Value", &T::ValueAttri},
};
static_assert(std::size(kKinds) == T::Value + 1);

// Listed tag names: the opening forms, the closing forms, the declaration.
// The letter case does not matter; all give Keyword.
constexpr std::array<Keyword, 198> kTagNames = {{
    {"A", 0},        {"ABBR", 0},        {"ACRONYM", 0},    {"ADDRESS", 0},   {"APPLET", 0},
    {"AREA", 0},     {"B", 0},           {"BASE", 0},       {"BASEFONT", 0},  {"BGSOUND", 0},
    {"BIG", 0},      {"BLINK", 0},       {"BLOCKQUOTE", 0}, {"BODY", 0},      {"BR", 0},
    {"BUTTON", 0},   {"CAPTION", 0},     {"CENTER", 0},     {"CITE", 0},      {"CODE", 0},
    {"COL", 0},      {"COLGROUP", 0},    {"COMMENT", 0},    {"DD", 0},        {"DEL", 0},
    {"DFN", 0},      {"DIR", 0},         {"DIV", 0},        {"DL", 0},        {"DT", 0},
    {"EM", 0},       {"EMBED", 0},       {"FIELDSET", 0},   {"FONT", 0},      {"FORM", 0},
    {"FRAME", 0},    {"FRAMESET", 0},    {"H1", 0},         {"H2", 0},        {"H3", 0},
    {"H4", 0},       {"H5", 0},          {"H6", 0},         {"HEAD", 0},      {"HR", 0},
    {"HTML", 0},     {"I", 0},           {"IFRAME", 0},     {"ILAYER", 0},    {"IMG", 0},
    {"INPUT", 0},    {"INS", 0},         {"ISINDEX", 0},    {"KBD", 0},       {"KEYGEN", 0},
    {"LABEL", 0},    {"LAYER", 0},       {"LEGend", 0},     {"LI", 0},        {"LINK", 0},
    {"LISTING", 0},  {"MAP", 0},         {"MARQUEE", 0},    {"MENU", 0},      {"META", 0},
    {"MULTICOL", 0}, {"NEXTID", 0},      {"NOBR", 0},       {"NOEMBED", 0},   {"NOFRAMES", 0},
    {"NOLAYER", 0},  {"NOSCRIPT", 0},    {"object", 0},     {"OL", 0},        {"OPTION", 0},
    {"P", 0},        {"PARAM", 0},       {"PLAINTEXT", 0},  {"PRE", 0},       {"Q", 0},
    {"S", 0},        {"SAMP", 0},        {"SCRIPT", 0},     {"SELECT", 0},    {"SERVER", 0},
    {"SMALL", 0},    {"SPACER", 0},      {"SPAN", 0},       {"STRIKE", 0},    {"STRONG", 0},
    {"STYLE", 0},    {"SUB", 0},         {"SUP", 0},        {"TABLE", 0},     {"TBODY", 0},
    {"TD", 0},       {"TEXTAREA", 0},    {"TFOOT", 0},      {"TH", 0},        {"THEAD", 0},
    {"TITLE", 0},    {"TR", 0},          {"TT", 0},         {"U", 0},         {"UL", 0},
    {"var", 0},      {"WBR", 0},         {"XMP", 0},        {"/A", 0},        {"/ABBR", 0},
    {"/ACRONYM", 0}, {"/ADDRESS", 0},    {"/APPLET", 0},    {"/B", 0},        {"/BIG", 0},
    {"/BLINK", 0},   {"/BLOCKQUOTE", 0}, {"/BODY", 0},      {"/BUTTON", 0},   {"/CAPTION", 0},
    {"/CENTER", 0},  {"/CITE", 0},       {"/CODE", 0},      {"/COLGROUP", 0}, {"/COMMENT", 0},
    {"/DD", 0},      {"/DEL", 0},        {"/DFN", 0},       {"/DIR", 0},      {"/DIV", 0},
    {"/DL", 0},      {"/DT", 0},         {"/EM", 0},        {"/EMBED", 0},    {"/FIELDSET", 0},
    {"/FONT", 0},    {"/FORM", 0},       {"/FRAMESET", 0},  {"/H1", 0},       {"/H2", 0},
    {"/H3", 0},      {"/H4", 0},         {"/H5", 0},        {"/H6", 0},       {"/HEAD", 0},
    {"/HTML", 0},    {"/I", 0},          {"/IFRAME", 0},    {"/ILAYER", 0},   {"/INS", 0},
    {"/KBD", 0},     {"/LABEL", 0},      {"/LAYER", 0},     {"/LEGend", 0},   {"/LI", 0},
    {"/LISTING", 0}, {"/MAP", 0},        {"/MARQUEE", 0},   {"/MENU", 0},     {"/MULTICOL", 0},
    {"/NOBR", 0},    {"/NOEMBED", 0},    {"/NOFRAMES", 0},  {"/NOLAYER", 0},  {"/NOSCRIPT", 0},
    {"/object", 0},  {"/OL", 0},         {"/OPTION", 0},    {"/P", 0},        {"/PRE", 0},
    {"/Q", 0},       {"/S", 0},          {"/SAMP", 0},      {"/SCRIPT", 0},   {"/SELECT", 0},
    {"/SERVER", 0},  {"/SMALL", 0},      {"/SPAN", 0},      {"/STRIKE", 0},   {"/STRONG", 0},
    {"/STYLE", 0},   {"/SUB", 0},        {"/SUP", 0},       {"/TABLE", 0},    {"/TBODY", 0},
    {"/TD", 0},      {"/TEXTAREA", 0},   {"/TFOOT", 0},     {"/TH", 0},       {"/THEAD", 0},
    {"/TITLE", 0},   {"/TR", 0},         {"/TT", 0},        {"/U", 0},        {"/UL", 0},
    {"/var", 0},     {"/XMP", 0},        {"!DOCTYPE", 0},
}};

// Named character references with their ampersand and semicolon, in the
// order they are tried.
constexpr std::array<std::string_view, 249> kEntities = {
    "&Alpha;",    "&Beta;",   "&Gamma;",   "&Delta;",   "&Epsilon;", "&Zeta;",    "&Eta;",
    "&Theta;",    "&Iota;",   "&Kappa;",   "&Lambda;",  "&Mu;",      "&Nu;",      "&Xi;",
    "&Omicron;",  "&Pi;",     "&Rho;",     "&Sigma;",   "&Tau;",     "&Upsilon;", "&Phi;",
    "&Chi;",      "&Psi;",    "&Omega;",   "&alpha;",   "&beta;",    "&gamma;",   "&delta;",
    "&epsilon;",  "&zeta;",   "&eta;",     "&theta;",   "&iota;",    "&kappa;",   "&lambda;",
    "&mu;",       "&nu;",     "&xi;",      "&omicron;", "&pi;",      "&rho;",     "&sigmaf;",
    "&sigma;",    "&tau;",    "&upsilon;", "&phi;",     "&chi;",     "&psi;",     "&omega;",
    "&thetasym;", "&upsih;",  "&piv;",     "&bull;",    "&hellip;",  "&prime;",   "&Prime;",
    "&oline;",    "&frasl;",  "&weierp;",  "&image;",   "&real;",    "&trade;",   "&alefsym;",
    "&larr;",     "&uarr;",   "&rarr;",    "&darr;",    "&harr;",    "&crarr;",   "&lArr;",
    "&uArr;",     "&rArr;",   "&dArr;",    "&hArr;",    "&forall;",  "&part;",    "&exist;",
    "&empty;",    "&nabla;",  "&isin;",    "&notin;",   "&ni;",      "&prod;",    "&sum;",
    "&minus;",    "&lowast;", "&radic;",   "&prop;",    "&infin;",   "&ang;",     "&and;",
    "&or;",       "&cap;",    "&cup;",     "&int;",     "&there4;",  "&sim;",     "&cong;",
    "&asymp;",    "&ne;",     "&equiv;",   "&le;",      "&ge;",      "&sub;",     "&sup;",
    "&nsub;",     "&sube;",   "&supe;",    "&oplus;",   "&otimes;",  "&perp;",    "&sdot;",
    "&lceil;",    "&rceil;",  "&lfloor;",  "&rfloor;",  "&lang;",    "&rang;",    "&loz;",
    "&spades;",   "&clubs;",  "&hearts;",  "&diams;",   "&lsquo;",   "&rsquo;",   "&sbquo;",
    "&ldquo;",    "&rdquo;",  "&bdquo;",   "&dagger;",  "&Dagger;",  "&permil;",  "&lsaquo;",
    "&rsaquo;",   "&quot;",   "&amp;",     "&lt;",      "&gt;",      "&ndash;",   "&mdash;",
    "&nbsp;",     "&thinsp;", "&ensp;",    "&emsp;",    "&iexcl;",   "&cent;",    "&pound;",
    "&curren;",   "&yen;",    "&brvbar;",  "&brkbar;",  "&sect;",    "&uml;",     "&die;",
    "&copy;",     "&ordf;",   "&laquo;",   "&not;",     "&shy;",     "&reg;",     "&macr;",
    "&hibar;",    "&deg;",    "&plusmn;",  "&sup2;",    "&sup3;",    "&acute;",   "&micro;",
    "&para;",     "&middot;", "&cedil;",   "&sup1;",    "&ordm;",    "&raquo;",   "&frac14;",
    "&frac12;",   "&frac34;", "&iquest;",  "&Agrave;",  "&Aacute;",  "&Acirc;",   "&Atilde;",
    "&Auml;",     "&Aring;",  "&AElig;",   "&Ccedil;",  "&Egrave;",  "&Eacute;",  "&Ecirc;",
    "&Euml;",     "&Igrave;", "&Iacute;",  "&Icirc;",   "&Iuml;",    "&ETH;",     "&Ntilde;",
    "&Ograve;",   "&Oacute;", "&Ocirc;",   "&Otilde;",  "&Ouml;",    "&times;",   "&Oslash;",
    "&Ugrave;",   "&Uacute;", "&Ucirc;",   "&Uuml;",    "&Yacute;",  "&THORN;",   "&szlig;",
    "&agrave;",   "&aacute;", "&acirc;",   "&atilde;",  "&auml;",    "&aring;",   "&aelig;",
    "&ccedil;",   "&egrave;", "&eacute;",  "&ecirc;",   "&euml;",    "&igrave;",  "&iacute;",
    "&icirc;",    "&iuml;",   "&eth;",     "&ntilde;",  "&ograve;",  "&oacute;",  "&ocirc;",
    "&otilde;",   "&ouml;",   "&divide;",  "&oslash;",  "&ugrave;",  "&uacute;",  "&ucirc;",
    "&uuml;",     "&yacute;", "&thorn;",   "&yuml;",    "&euro;",    "&OElig;",   "&oelig;",
    "&scaron;",   "&Scaron;", "&fnof;",    "&circ;"};

constexpr bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Where char is signed, bytes from 128 on are negative. The cast keeps them above 32 in the
// comparisons below and makes them valid as table indexes.
constexpr unsigned char Code(char c) {
  return static_cast<unsigned char>(c);
}

// Letters weigh 1 to 26 in either case. "/" and "!" weigh more than any letter, which keeps
// closing forms well apart from opening ones: "BODY" adds up to 2+15+4+25 = 46 and "/BODY" to 168.
constexpr WeightTable kWeights = LetterWeights(1, 1, {{'!', 123}, {'/', 122}});

constexpr bool IsTagNameChar(char c) {
  return IsLetter(c) || c == '!' || c == '/';
}

// The tag-name extent at p: a run of letters, "!" and "/", then a run of
// digits. Its hash adds the weights of the first run and the values of the
// digits; it stops growing once it is past the table, so that no line is
// long enough to overflow it.
constexpr HashSpan HashTagName(const char* p) {
  int hash = 0;
  std::size_t n = 0;
  // Only the sum stops growing past kMaxHash; n still counts to the end of the run, so the token
  // covers the whole name however long it is.
  for (; IsTagNameChar(p[n]); ++n)
    if (hash <= THTMLScanner::kMaxHash) hash += kWeights[Code(p[n])];
  // Adding the digit's value files the headings apart: "H1" gives 8+1 = 9 and "H2" gives 10. "I"
  // also gives 9, so an equal sum alone does not prove a match.
  for (; IsDigit(p[n]); ++n)
    if (hash <= THTMLScanner::kMaxHash) hash += p[n] - '0';
  return {hash, n};
}

// An entity name matches the text when it equals it over the name's whole
// length, ASCII letters compared without regard to case. The text ends at a
// NUL, which no name contains.
bool EntityAt(const char* p, std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = p[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    char n = name[i];
    if (n >= 'A' && n <= 'Z') n = static_cast<char>(n - 'A' + 'a');
    if (c != n) return false;
  }
  return true;
}

constexpr CharTable kIdentChars = MakeCharTable("0-9A-Za-z_");

}  // namespace

THTMLScanner::THTMLScanner()
    : keywords_(kTagNames, [](std::string_view name) {
        // Keywords are literals; hash them through a NUL-terminated copy.
        char buf[16] = {};
        // At most 15 bytes are copied, and the zeroed buffer supplies the NUL that stops
        // HashTagName. The longest listed name, "/BLOCKQUOTE", has 11. A name of more than 15
        // would be cut short and filed under the wrong sum, so the buffer must grow before one is
        // added.
        name.copy(buf, sizeof buf - 1);
        return HashTagName(buf).hash;
      }) {
  ASPAttri = AddAttribute("Asp", clBlack, 0, clYellow);
  CommentAttri = AddAttribute("Comment");
  IdentifierAttri = AddAttribute("Identifier", clNone, fsBold);
  KeyAttri = AddAttribute("Reserved word", 0x00FF0080, fsBold);
  SpaceAttri = AddAttribute("Space");
  SymbolAttri = AddAttribute("Symbol", clNone, fsBold);
  TextAttri = AddAttribute("Text");
  UndefKeyAttri = AddAttribute("Unknown word", clRed, fsBold);
  ValueAttri = AddAttribute("Value", 0x00FF8000);
  AndAttri = AddAttribute("Escape ampersand", clLime, fsBold);
  ConnectAttributes();

  SetIdentifierChars(kIdentChars);
  SetKinds(kKinds);
  // No attribute is given for strings here; they get theirs through the kind table alone.
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, nullptr, SpaceAttri, SymbolAttri});
  Dispatch()
      .Fill(&T::WordRule)
      .LineAndBlanks(&T::TabApartSpaceRule)
      .On("\"", &T::StringRule)
      .On("&", &T::AmpersandRule)
      .On("<", &T::OpenRule)
      .On("=", &T::EqualsRule)
      .On(">", &T::CloseRule);

  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));
}

// range_ decides before the first byte does. Inside a block or in text, characters such as "=" or
// a quote have no meaning of their own and must not reach the dispatch table. Tag names,
// attributes, values and a reference found by TextRule go through the table.
void THTMLScanner::Next() {
  tokenPos_ = pos_;
  switch (range_) {
    case InAsp:
      BlockRule(Asp, "%");
      break;
    case InComment:
      BlockRule(Comment, "--");
      break;
    case InText:
      TextRule();
      break;
    default:
      ScanToken();
  }
}

// After "=" the quoted text is the attribute's value, and the tag then expects another name.
// Elsewhere in a tag it is a plain String and range_ stays as it is. A missing closing quote ends
// the token at the end of the line, and the next line goes on inside the tag.
void THTMLScanner::StringRule() {
  if (range_ == InValue) {
    kind_ = Value;
    range_ = InTag;
  } else {
    kind_ = String;
  }
  ++pos_;
  SkipToLineEndOr({{'"'}});
  if (Peek() == '"') ++pos_;
}

// Handles three cases: a named reference that TextRule has left in entity_, a numeric one, and a
// lone ampersand. The first takes exactly the length of the name found, so "&copy;" moves pos_ by
// 6.
void THTMLScanner::AmpersandRule() {
  if (entity_ != kNoEntity) {
    kind_ = Entity;
    // The text rule matched the name here, so the line holds all of it;
    // stopping at the line's end only guards against a stale index.
    for (std::size_t n = kEntities[static_cast<std::size_t>(entity_)].size();
         n > 0 && Peek() != '\0'; --n)
      ++pos_;
  } else if (Peek(1) == '#') {
    // TextRule sends a numeric reference here without setting entity_, so its digits are walked a
    // second time. "&#169;" becomes one Entity of six bytes.
    pos_ += 2;
    while (IsDigit(Peek())) ++pos_;
    if (Peek() == ';') {
      ++pos_;
      kind_ = Entity;
    } else {
      kind_ = Text;
    }
  } else if (kind_ == EndOfLine) {
    // A stray ampersand gives an empty token of the kind before it; at the
    // start of a line that kind is the last line's end, which would end this
    // line too.
    kind_ = Text;
  }
  // The index is good for one token only. If it stayed set, the next numeric reference would be
  // taken for a named one and get the wrong length.
  entity_ = kNoEntity;
  range_ = InText;
}

// Only the opener is consumed here: "<!--" and "<%" are tokens of their own, and the next call of
// Next reads the content through BlockRule. For a plain tag, range_ tells WordRule that the next
// word is the tag's name.
void THTMLScanner::OpenRule() {
  ++pos_;
  if (Match("!--")) {
    pos_ += 3;
    kind_ = Comment;
    range_ = InComment;
  } else if (Peek() == '%') {
    ++pos_;
    kind_ = Asp;
    range_ = InAsp;
  } else {
    kind_ = Symbol;
    range_ = InTagName;
  }
}

void THTMLScanner::EqualsRule() {
  kind_ = Symbol;
  ++pos_;
  range_ = InValue;
}

void THTMLScanner::CloseRule() {
  kind_ = Symbol;
  ++pos_;
  range_ = InText;
}

// The same bytes mean different things depending on what came before. In <body bgcolor=red>,
// "body" is read as the tag name, "bgcolor" as an Identifier and "red" as a Value.
void THTMLScanner::WordRule() {
  switch (range_) {
    case InTagName:
      // Set before the name is scanned, because the name may be empty. In "<-x" TagNameRule takes
      // nothing, and the next call must see InTag to read "-x" as an attribute name; with
      // InTagName it would stay at the same place forever.
      range_ = InTag;
      TagNameRule();
      break;
    case InValue:
      range_ = InTag;
      kind_ = Value;
      ++pos_;
      // An unquoted value ends only at a blank, a control byte, the end of the line or ">".
      // Further equals signs and ampersands belong to it, so "a?b=c&d" is one token.
      for (char c = Peek(); Code(c) > 32 && c != '>'; c = Peek()) ++pos_;
      break;
    default:
      kind_ = Identifier;
      ++pos_;
      // A name also ends at "=" and at a quote, so that EqualsRule and StringRule get to see them.
      for (char c = Peek(); Code(c) > 32 && c != '"' && c != '=' && c != '>'; c = Peek()) ++pos_;
  }
}

// The token is exactly the extent, which may be empty; what follows it in
// the tag is scanned as attribute names.
void THTMLScanner::TagNameRule() {
  const HashSpan span = HashTagName(line_ + pos_);
  tagNameLength_ = span.length;
  // Names whose sum is beyond the table can't be listed ones. They are reported as Identifier, not
  // as UnknownTag, and the lookup below is never asked for a sum above kMaxHash.
  if (span.hash > kMaxHash) {
    kind_ = Identifier;
  } else {
    kind_ = UnknownTag;
    for (const corvane::Keyword* k : keywords_.Routine(span.hash))
      if (EqualByWeights(kWeights, line_ + pos_, span.length, k->text)) {
        kind_ = Keyword;
        break;
      }
  }
  pos_ += tagNameLength_;
}

void THTMLScanner::TextRule() {
  // Line ends and other bytes below a blank, and the "<" of a tag, are left to the dispatch table.
  // A blank is 32 and so stays inside the text: "Hello World" is a single token.
  if (Code(Peek()) < 32 || Peek() == '<') return ScanToken();
  kind_ = Text;
  for (;;) {
    const char c = Peek();
    if (Code(c) < 32 || c == '<') return;
    if (c == '&') {
      if (Peek(1) == '#') {
        // A numeric reference is an entity only when a semicolon ends its
        // digits; otherwise the ampersand, "#" and digits stay in the text.
        const std::size_t amp = pos_;
        pos_ += 2;
        while (IsDigit(Peek())) ++pos_;
        if (Peek() == ';') {
          // Goes back to the ampersand so that the reference becomes a token of its own. If the
          // ampersand is also the first byte of this token, the token is empty; the change of
          // range_ is then what moves the scan on, since the next call goes to AmpersandRule.
          pos_ = amp;
          range_ = AtEntity;
        }
        return;
      }
      // An ampersand that starts no known name is ordinary text, and the run goes on past it.
      const std::int16_t e = FindEntity(pos_);
      if (e != kNoEntity) {
        entity_ = e;
        range_ = AtEntity;
        return;
      }
    }
    ++pos_;
  }
}

// Used for a block's content on the line where it opens and on later ones. closer is what must
// stand directly before the ">" that ends the block. A line that ends first leaves range_ alone,
// so the next line continues the block.
void THTMLScanner::BlockRule(Kind kind, std::string_view closer) {
  // At the end of the line the table must supply the end-of-line token; the loop below would
  // return at once without moving.
  if (EndsLine(Peek())) return ScanToken();
  kind_ = kind;
  for (;;) {
    const char c = Peek();
    if (EndsLine(c)) return;
    ++pos_;
    // pos_ is already past the ">", so the size test keeps the look-back from starting before the
    // line: with "--", a ">" in the second column has pos_ 2 and is passed over. The look-back
    // reads the line and not just the token, so in "<!-->" the dashes of the opener count and the
    // comment ends there.
    if (c == '>' && pos_ > closer.size() &&
        std::string_view(line_ + pos_ - 1 - closer.size(), closer.size()) == closer) {
      range_ = InText;
      return;
    }
  }
}

namespace {

inline unsigned char LowerByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// The entities by the first letter of their name (case folded), each list
// in the order the entities are tried: only those can match.
struct EntityIndex {
  std::array<std::vector<std::int16_t>, 256> byLetter;
  EntityIndex() {
    // Position 0 of each name is the ampersand, so the letter is at position 1. A new entry in
    // kEntities is picked up here without further change.
    for (std::size_t i = 0; i < kEntities.size(); ++i)
      byLetter[LowerByte(kEntities[i][1])].push_back(static_cast<std::int16_t>(i));
  }
};

}  // namespace

// Returns the first name that matches at pos, which must hold an ampersand. Since case is ignored,
// "&alpha;" finds the entry "&Alpha;". That makes no difference to the caller, which uses only the
// length, and two names that differ only in case have the same one. The closing semicolon keeps a
// short name such as "&sub;" from matching the start of "&sube;".
std::int16_t THTMLScanner::FindEntity(std::size_t pos) const {
  // Built on the first call and then shared by all scanners, which only read it.
  static const EntityIndex index;
  // If the ampersand is the last byte of the line, the byte after it is the NUL, whose list is
  // empty, so nothing is compared.
  for (const std::int16_t i : index.byLetter[LowerByte(line_[pos + 1])])
    if (EntityAt(line_ + pos, kEntities[static_cast<std::size_t>(i)])) return i;
  return kNoEntity;
}

}  // namespace corvane
