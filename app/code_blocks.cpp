/*
 * Finds the code blocks of an HTML page, decodes their text, has it coloured and puts the coloured
 * markup back, copying the rest of the page as it is. PageReader walks the page once, the way a
 * browser reads it, and notes blocks, the end of the head and an earlier stylesheet as byte
 * offsets. HighlightCodeBlocks converts the blocks, checks that the coloured markup still decodes
 * to the same text, and collects edits against those offsets. The edits are applied last, in one
 * pass, since changing the page earlier would shift the offsets.
 */
#include "app/code_blocks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "app/catalogue.h"
#include "app/languages.h"
#include "core/encoding.h"
#include "export/character_text.h"
#include "export/html5_writer.h"

namespace corvane {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The whitespace of HTML; the C library's isspace depends on the locale and also takes the
// vertical tab.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsAlnum(char c) {
  return IsAlpha(c) || IsDigit(c);
}
// ASCII only, so that names compare the same in any locale; the bytes of multi-byte UTF-8
// characters pass through.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

// The page's letters are lowered but the word's are not, so word must be given in lower case. A
// word that would run past the end of the page does not match.
bool HasAt(std::string_view page, std::size_t at, std::string_view word) {
  if (at + word.size() > page.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (Lower(page[at + k]) != word[k]) return false;
  return true;
}

// The offsets index the page, not the tag, so that PlaceClass can turn them into edits. The value
// range leaves out the quotes and means something only when hasValue is set.
struct Attribute {
  std::string name;
  std::size_t nameEnd = 0;
  bool hasValue = false, quoted = false;
  std::size_t valueStart = 0, valueEnd = 0;
};

// start is at the '<', nameEnd just past the name, where a new attribute can go, and after just
// past the '>'.
struct Tag {
  std::string name;
  bool end = false, selfClosing = false;
  std::size_t start = 0, nameEnd = 0, after = 0;
  std::vector<Attribute> attributes;
  // The first attribute of the name, as a browser keeps it.
  const Attribute* Find(std::string_view name) const {
    for (const Attribute& a : attributes)
      if (a.name == name) return &a;
    return nullptr;
  }
};

// Reads the tag at page[at] == '<' (a letter or "/" and a letter next) as a
// browser's tokenizer does. False when the page ends inside it: a browser
// then drops the tag, and nothing after it is markup.
bool ReadTag(std::string_view page, std::size_t at, Tag& tag) {
  std::size_t i = at + 1;
  tag = Tag{};
  tag.start = at;
  // Read without a bounds check: callers first make sure, with ReadMarkupAt or HasAt, that a
  // character follows the '<'.
  tag.end = page[i] == '/';
  if (tag.end) ++i;
  const std::size_t name = i;
  while (i < page.size() && !IsSpace(page[i]) && page[i] != '/' && page[i] != '>') ++i;
  tag.name = LowerCopy(page.substr(name, i - name));
  tag.nameEnd = i;
  for (;;) {
    while (i < page.size() && (IsSpace(page[i]) || page[i] == '/')) {
      // Only a slash directly before the '>' marks the tag as self-closing; other slashes between
      // attributes count as spaces.
      if (page[i] == '/' && i + 1 < page.size() && page[i + 1] == '>') tag.selfClosing = true;
      ++i;
    }
    if (i >= page.size()) return false;
    if (page[i] == '>') {
      tag.after = i + 1;
      return true;
    }
    Attribute a;
    const std::size_t start = i++;  // a first '=' belongs to the name
    while (i < page.size() && !IsSpace(page[i]) && page[i] != '/' && page[i] != '>' &&
           page[i] != '=')
      ++i;
    a.name = LowerCopy(page.substr(start, i - start));
    a.nameEnd = i;
    // A second index looks past spaces for the '='. If there is none, i stays at the end of the
    // name and the next round reads a new attribute, as in "checked class=x".
    std::size_t j = i;
    while (j < page.size() && IsSpace(page[j])) ++j;
    if (j < page.size() && page[j] == '=') {
      i = j + 1;
      while (i < page.size() && IsSpace(page[i])) ++i;
      if (i >= page.size()) return false;
      a.hasValue = true;
      if (page[i] == '"' || page[i] == '\'') {
        const std::size_t close = page.find(page[i], i + 1);
        if (close == npos) return false;
        a.quoted = true;
        a.valueStart = i + 1;
        a.valueEnd = close;
        i = close + 1;
      } else {
        // An unquoted value ends only at a space or '>', so a slash belongs to it: "href=a/b>" has
        // the value "a/b".
        a.valueStart = i;
        while (i < page.size() && !IsSpace(page[i]) && page[i] != '>') ++i;
        a.valueEnd = i;
      }
    }
    tag.attributes.push_back(std::move(a));
  }
}

// Where the raw text of an element ends: at "</name" and a space, "/" or
// ">"; npos when the page ends first.
std::size_t RawTextEnd(std::string_view page, std::size_t from, std::string_view name) {
  // The character after the name is needed too: "</titles>" does not end a title, nor does a
  // "</title" cut off by the end of the page.
  for (std::size_t i = page.find("</", from); i != npos; i = page.find("</", i + 1)) {
    const std::size_t after = i + 2 + name.size();
    if (HasAt(page, i + 2, name) && after < page.size() &&
        (IsSpace(page[after]) || page[after] == '/' || page[after] == '>'))
      return i;
  }
  return npos;
}

bool EndsScriptWord(std::string_view page, std::size_t at) {
  return at < page.size() && (IsSpace(page[at]) || page[at] == '/' || page[at] == '>');
}

// A script's end, with the states a browser keeps inside one: after "<!--",
// a "<script" starts text in which "</script" does not end the script.
std::size_t ScriptEnd(std::string_view page, std::size_t from) {
  // "<!--" leads from Plain to Escaped, and "<script" from there to DoubleEscaped, where
  // "</script" only leads back to Escaped. "-->" returns to Plain from either state.
  enum { Plain, Escaped, DoubleEscaped } state = Plain;
  for (std::size_t i = from; i < page.size(); ++i) {
    if (state != Plain && page.compare(i, 3, "-->") == 0) {
      state = Plain;
      i += 2;
      continue;
    }
    if (page[i] != '<') continue;
    if (state == Plain && page.compare(i, 4, "<!--") == 0) {
      state = Escaped;
      i += 1;  // "<!-->" ends it at once: look for "-->" from the dashes
      continue;
    }
    if (HasAt(page, i, "</script") && EndsScriptWord(page, i + 8)) {
      if (state == DoubleEscaped)
        state = Escaped;
      else
        return i;
    } else if (state == Escaped && HasAt(page, i, "<script") && EndsScriptWord(page, i + 7)) {
      state = DoubleEscaped;
    }
  }
  return npos;
}

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements whose content a browser reads as text, not as markup.
bool IsRawText(std::string_view name) {
  return OneOf(name,
               {"style", "xmp", "iframe", "noembed", "noframes", "noscript", "title", "textarea"});
}

// What a code block may hold: elements that only colour or link text.
bool IsInline(std::string_view name) {
  return OneOf(name, {"span", "a", "b", "i", "em", "strong", "u", "s", "mark", "small", "kbd",
                      "var", "samp", "del", "ins", "font"});
}

// Splits the value at spaces. A missing attribute or one without a value gives an empty list. The
// views point into page, which must outlive them.
std::vector<std::string_view> ClassList(std::string_view page, const Attribute* a) {
  std::vector<std::string_view> list;
  if (!a || !a->hasValue) return list;
  const std::string_view value = page.substr(a->valueStart, a->valueEnd - a->valueStart);
  for (std::size_t i = 0; i < value.size();) {
    while (i < value.size() && IsSpace(value[i])) ++i;
    const std::size_t start = i;
    while (i < value.size() && !IsSpace(value[i])) ++i;
    if (i > start) list.push_back(value.substr(start, i - start));
  }
  return list;
}

// The language a class list names, with whether it names it outright.
bool LanguageOfClasses(const std::vector<std::string_view>& classes, std::string& language) {
  // A prefix on any class wins over the rule for "sourceCode" below. The size test passes over a
  // bare "language-", which names nothing, while "language-pas" gives "pas".
  for (std::string_view c : classes) {
    for (std::string_view prefix : {"language-", "lang-"})
      if (c.size() > prefix.size() && c.substr(0, prefix.size()) == prefix) {
        language = std::string(c.substr(prefix.size()));
        return true;
      }
  }
  // Without a prefix, the class beside "sourceCode" is taken: "sourceCode pascal numberLines"
  // gives "pascal". "corvane" has to be excluded because PlaceClass adds it, and it would
  // otherwise be read as a language on a page already coloured.
  if (std::find(classes.begin(), classes.end(), "sourceCode") != classes.end())
    for (std::string_view c : classes)
      if (c != "sourceCode" && c != "numberSource" && c != "numberLines" && c != "corvane") {
        language = std::string(c);
        return true;
      }
  return false;
}

// What one pass over the page finds, as byte offsets into it; npos marks what the page does not
// have.
struct PageMap {
  std::vector<CodeBlock> blocks;
  std::size_t headEnd = npos;     // at "</head"
  std::size_t styleStart = npos;  // the content of <style data-corvane>
  std::size_t styleEnd = npos;
};

// Where the class "corvane" goes in the <pre> start tag.
void PlaceClass(std::string_view page, const Tag& pre, CodeBlock& block) {
  const Attribute* a = pre.Find("class");
  const std::vector<std::string_view> classes = ClassList(page, a);
  // The class is there already, so classText stays empty and HighlightCodeBlocks makes no edit for
  // it.
  if (std::find(classes.begin(), classes.end(), "corvane") != classes.end()) return;
  if (!a) {
    // Equal ends make the edit an insertion, here of a whole attribute right after the tag's name.
    block.classAt = block.classEnd = pre.nameEnd;
    block.classText = " class=\"corvane\"";
  } else if (!a->hasValue) {
    block.classAt = block.classEnd = a->nameEnd;
    block.classText = "=\"corvane\"";
  } else if (a->quoted) {
    // Goes in just before the closing quote, so "pas" becomes "pas corvane".
    block.classAt = block.classEnd = a->valueEnd;
    block.classText = classes.empty() ? "corvane" : " corvane";
  } else {
    // An unquoted value cannot hold a space, so the value is replaced by a quoted one: class=pas
    // becomes class="pas corvane".
    block.classAt = a->valueStart;
    block.classEnd = a->valueEnd;
    block.classText =
        "\"" + std::string(page.substr(a->valueStart, a->valueEnd - a->valueStart)) + " corvane\"";
  }
}

// Past a comment, a bogus comment, a doctype or (in SVG or MathML) CDATA at
// page[i] == '<'; npos when it runs to the end.
std::size_t SkipDeclaration(std::string_view page, std::size_t i, bool foreign) {
  if (page.compare(i, 4, "<!--") == 0) {
    const std::size_t s = i + 4;
    // "<!-->" and "<!--->" are complete, empty comments. They are tested first, or the search
    // below would run on to the end of some later comment.
    if (page.compare(s, 1, ">") == 0) return s + 1;
    if (page.compare(s, 2, "->") == 0) return s + 2;
    const std::size_t a = page.find("-->", s), b = page.find("--!>", s);
    if (a == npos && b == npos) return npos;
    // npos is the largest value, so an end that was not found loses the comparison and the earlier
    // one is taken. "-->" is 3 characters long, "--!>" is 4.
    return a <= b ? a + 3 : b + 4;
  }
  if (foreign && page.compare(i, 9, "<![CDATA[") == 0) {
    const std::size_t e = page.find("]]>", i + 9);
    return e == npos ? npos : e + 3;
  }
  // Everything else ends at the first '>', even one inside quotes. The search starts at i + 2 so
  // that "<!>" ends at once.
  const std::size_t e = page.find('>', i + 2);
  return e == npos ? npos : e + 1;
}

// What a '<' at page[i] starts, as a browser's tokenizer reads it: text
// (the '<' itself), something skipped (next is past it; npos: to the end),
// or a tag to read.
struct MarkupAt {
  enum Kind { Text, Skipped, TagStart } kind;
  // For TagStart this is the '<' itself, where ReadTag has to begin.
  std::size_t next;
};

// foreign tells whether the position lies inside SVG or MathML, since only there is CDATA a
// section of its own.
MarkupAt ReadMarkupAt(std::string_view page, std::size_t i, bool foreign) {
  if (i + 1 >= page.size()) return {MarkupAt::Text, i + 1};
  const char c = page[i + 1];
  if (c == '!' || c == '?') return {MarkupAt::Skipped, SkipDeclaration(page, i, foreign)};
  if (c == '/') {
    if (i + 2 >= page.size()) return {MarkupAt::Text, i + 1};
    // "</>" vanishes whole, while "</" before another non-letter is skipped up to the next '>'.
    if (page[i + 2] == '>') return {MarkupAt::Skipped, i + 3};
    if (!IsAlpha(page[i + 2])) return {MarkupAt::Skipped, SkipDeclaration(page, i, foreign)};
    return {MarkupAt::TagStart, i};
  }
  if (IsAlpha(c)) return {MarkupAt::TagStart, i};
  return {MarkupAt::Text, i + 1};
}

// Reads a page once from front to back: Step takes one markup item at a time and fills map_, and
// Block handles a pre element. An instance is good for one Read, which moves the map out.
class PageReader {
 public:
  explicit PageReader(std::string_view page) : page_(page) {}

  PageMap Read() {
    std::size_t i = 0;
    // Step leaves i past the item it read. When it gives up, what was found until then still
    // counts.
    while ((i = page_.find('<', i)) != npos) {
      if (!Step(i)) break;
    }
    return std::move(map_);
  }

 private:
  // Counts on from the last position asked for instead of from the top, so positions must come in
  // rising order. They do, because blocks are recorded from front to back.
  long long LineOf(std::size_t at) {
    line_ += std::count(page_.begin() + static_cast<std::ptrdiff_t>(counted_),
                        page_.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    counted_ = at;
    return line_;
  }

  // One markup item at page_[i] == '<'; i moves past it. False at the end.
  bool Step(std::size_t& i) {
    if (const MarkupAt m = ReadMarkupAt(page_, i, foreign_ > 0); m.kind != MarkupAt::TagStart) {
      i = m.next;
      return i != npos;
    }
    Tag tag;
    if (!ReadTag(page_, i, tag)) return false;
    i = tag.after;
    if (tag.end) {
      if ((tag.name == "svg" || tag.name == "math") && foreign_ > 0) --foreign_;
      // Only the first end of a head counts; a new stylesheet goes in front of it.
      if (tag.name == "head" && foreign_ == 0 && map_.headEnd == npos) map_.headEnd = tag.start;
      return true;
    }
    // Nothing ends a plaintext element, so the rest of the page is text and the reading stops.
    if (tag.name == "plaintext") return false;
    if (tag.name == "script") {
      i = ScriptEnd(page_, i);
      return i != npos;
    }
    if (IsRawText(tag.name)) {
      // The result is at the "</", so the end tag itself is read by the next Step.
      const std::size_t end = RawTextEnd(page_, i, tag.name);
      if (end == npos) return false;
      // The first style element with data-corvane is the one to fill again: HighlightCodeBlocks
      // replaces the range noted here instead of adding a second element.
      if (tag.name == "style" && tag.Find("data-corvane") && foreign_ == 0 &&
          map_.styleStart == npos) {
        map_.styleStart = i;
        map_.styleEnd = end;
      }
      i = end;
      return true;
    }
    if (tag.name == "svg" || tag.name == "math") {
      // A depth and not a flag, since these elements can nest. A self-closing one is not counted,
      // as no end tag would count it down again.
      if (!tag.selfClosing) ++foreign_;
      return true;
    }
    // Inside SVG or MathML, no code blocks are looked for (a <pre> there
    // leaves it, by rules this reader does not follow).
    if (tag.name == "pre" && foreign_ == 0) return Block(tag, i);
    return true;
  }

  // After a <pre> start tag: a block when a <code> follows and names a
  // language; else the reading goes on after the <pre>.
  bool Block(const Tag& pre, std::size_t& i) {
    // i is moved only once a block is recorded. After an early return the reading therefore goes
    // on right behind the pre tag and still sees the markup that was looked at here.
    std::size_t j = i;
    while (j < page_.size() && IsSpace(page_[j])) ++j;
    Tag code;
    // The character after "<code" is checked as well, or an element whose name merely begins that
    // way would pass.
    if (!HasAt(page_, j, "<code") || j + 5 >= page_.size() ||
        !(IsSpace(page_[j + 5]) || page_[j + 5] == '/' || page_[j + 5] == '>') ||
        !ReadTag(page_, j, code))
      return true;
    CodeBlock block;
    const std::vector<std::string_view> codeClasses = ClassList(page_, code.Find("class"));
    const std::vector<std::string_view> preClasses = ClassList(page_, pre.Find("class"));
    // The classes of the code element are asked before those of the pre element around it.
    if (LanguageOfClasses(codeClasses, block.language) ||
        LanguageOfClasses(preClasses, block.language)) {
      block.explicitName = true;
    } else if (codeClasses.empty() && preClasses.size() == 1) {
      // A lone class on the pre may be a language or any style name. explicitName stays false, so
      // HighlightCodeBlocks passes over the block without a word if no language has that name.
      block.language = std::string(preClasses[0]);
    } else {
      return true;
    }
    // The content, up to the first </code> outside comments.
    std::size_t k = code.after;
    std::size_t contentEnd = npos;
    std::string refusal;
    while ((k = page_.find('<', k)) != npos) {
      if (const MarkupAt m = ReadMarkupAt(page_, k, false); m.kind != MarkupAt::TagStart) {
        k = m.next;
        continue;
      }
      Tag inner;
      if (!ReadTag(page_, k, inner)) break;
      if (inner.end && inner.name == "code") {
        contentEnd = k;
        k = inner.after;
        break;
      }
      // The first reason is the one kept. The scan goes on, since the end of the content must be
      // found for the block to be reported at all.
      if (!IsInline(inner.name) && refusal.empty())
        refusal = "it holds a <" + inner.name + "> element";
      // An element that reads its content as text must be read past here,
      // not inside the block.
      if (!inner.end && (inner.name == "script" || IsRawText(inner.name) ||
                         inner.name == "plaintext" || inner.name == "svg" || inner.name == "math"))
        return true;
      k = inner.after;
    }
    // The content never ends, so there is nothing that could be replaced or reported.
    if (contentEnd == npos) return true;
    std::size_t m = k;
    while (m < page_.size() && IsSpace(page_[m])) ++m;
    Tag close;
    // Only spaces may stand between the two end tags; otherwise the block is recorded but refused.
    if (!HasAt(page_, m, "</pre") || !ReadTag(page_, m, close) || close.name != "pre") {
      if (refusal.empty()) refusal = "its </code> is not followed by </pre>";
    } else {
      m = close.after;
    }
    block.preStart = pre.start;
    block.contentStart = code.after;
    block.contentEnd = contentEnd;
    block.line = LineOf(pre.start);
    block.refusal = std::move(refusal);
    // A refused block keeps an empty text but still goes into the list, so that it can be reported
    // with its line and reason.
    if (block.refusal.empty()) {
      block.text =
          DecodeBlockText(page_.substr(code.after, contentEnd - code.after), block.refusal);
    }
    PlaceClass(page_, pre, block);
    map_.blocks.push_back(std::move(block));
    // Goes on behind the end tag of the code element, so nothing inside a recorded block is taken
    // for another block.
    i = k;
    return true;
  }

  std::string_view page_;
  PageMap map_;
  // How many svg and math elements are open at the current position.
  int foreign_ = 0;
  // The line number at offset counted_, starting from 1; LineOf moves both on together.
  long long line_ = 1;
  std::size_t counted_ = 0;
};

// --- Character references.

struct Named {
  std::string_view name;
  char32_t code;
};

// The Latin-1 names, U+00A0 to U+00FF in order: with the few below, the
// names a browser also reads without their ";".
constexpr std::array<std::string_view, 96> kLatin1 = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

constexpr Named kLegacyOthers[] = {{"amp", '&'},   {"AMP", '&'}, {"lt", '<'},   {"LT", '<'},
                                   {"gt", '>'},    {"GT", '>'},  {"quot", '"'}, {"QUOT", '"'},
                                   {"COPY", 0xA9}, {"REG", 0xAE}};

// Names read only with their ";".
constexpr Named kOthers[] = {
    {"apos", '\''},     {"Tab", '\t'},      {"NewLine", '\n'},  {"hellip", 0x2026},
    {"mdash", 0x2014},  {"ndash", 0x2013},  {"lsquo", 0x2018},  {"rsquo", 0x2019},
    {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bdquo", 0x201E},
    {"bull", 0x2022},   {"trade", 0x2122},  {"euro", 0x20AC},   {"larr", 0x2190},
    {"uarr", 0x2191},   {"rarr", 0x2192},   {"darr", 0x2193},   {"harr", 0x2194},
    {"lArr", 0x21D0},   {"rArr", 0x21D2},   {"hArr", 0x21D4},   {"le", 0x2264},
    {"ge", 0x2265},     {"ne", 0x2260},     {"minus", 0x2212},  {"infin", 0x221E},
    {"ensp", 0x2002},   {"emsp", 0x2003},   {"thinsp", 0x2009}, {"zwnj", 0x200C},
    {"zwj", 0x200D},    {"lrm", 0x200E},    {"rlm", 0x200F},    {"dagger", 0x2020},
    {"Dagger", 0x2021}, {"permil", 0x2030}, {"prime", 0x2032},  {"Prime", 0x2033},
    {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"oline", 0x203E},  {"frasl", 0x2044},
    {"hearts", 0x2665}, {"spades", 0x2660}, {"clubs", 0x2663},  {"diams", 0x2666},
    {"check", 0x2713},  {"grave", 0x60},    {"lbrace", '{'},    {"rbrace", '}'},
    {"lbrack", '['},    {"rbrack", ']'},    {"lpar", '('},      {"rpar", ')'},
    {"num", '#'},       {"excl", '!'},      {"percnt", '%'},    {"dollar", '$'},
    {"ast", '*'},       {"plus", '+'},      {"comma", ','},     {"period", '.'},
    {"sol", '/'},       {"bsol", '\\'},     {"colon", ':'},     {"semi", ';'},
    {"equals", '='},    {"quest", '?'},     {"commat", '@'},    {"lowbar", '_'},
    {"verbar", '|'},    {"vert", '|'},      {"Hat", '^'},       {"tilde", 0x2DC},
    {"circ", 0x2C6},    {"middot", 0xB7}};

// Windows-1252 for the numbers 0x80 to 0x9F, as browsers read them.
constexpr std::array<char16_t, 32> kC1 = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// A name read without its ";": the longest such name that starts here.
std::optional<std::pair<std::size_t, char32_t>> LegacyPrefix(std::string_view name) {
  // Case counts. For "notit" the result is 3 and U+00AC: "not" is entry 12 of kLatin1, counted
  // from 0, and 0xA0 + 12 is 0xAC.
  std::optional<std::pair<std::size_t, char32_t>> best;
  auto consider = [&](std::string_view n, char32_t code) {
    if (n.size() <= name.size() && name.substr(0, n.size()) == n &&
        (!best || n.size() > best->first))
      best = std::make_pair(n.size(), code);
  };
  for (std::size_t k = 0; k < kLatin1.size(); ++k) consider(kLatin1[k], 0xA0 + k);
  for (const Named& n : kLegacyOthers) consider(n.name, n.code);
  return best;
}

// The whole name has to match, since its ";" marks where it ends. If none does, DecodeReference
// refuses the text instead of guessing.
std::optional<char32_t> FullName(std::string_view name) {
  for (std::size_t k = 0; k < kLatin1.size(); ++k)
    if (kLatin1[k] == name) return static_cast<char32_t>(0xA0 + k);
  for (const Named& n : kLegacyOthers)
    if (n.name == name) return n.code;
  for (const Named& n : kOthers)
    if (n.name == name) return n.code;
  return std::nullopt;
}

// Decodes one reference at text[i] == '&'; false (and why set) when the
// text cannot be told.
bool DecodeReference(std::string_view text, std::size_t& i, std::string& out, std::string& why) {
  std::size_t j = i + 1;
  if (j < text.size() && text[j] == '#') {
    ++j;
    const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
    if (hex) ++j;
    const std::size_t digits = j;
    std::uint32_t value = 0;
    bool big = false;
    while (j < text.size() &&
           (hex ? std::isxdigit(static_cast<unsigned char>(text[j])) : IsDigit(text[j]))) {
      const char d = Lower(text[j]);
      value =
          value * (hex ? 16 : 10) + static_cast<std::uint32_t>(IsDigit(d) ? d - '0' : d - 'a' + 10);
      // Capping the value at every digit keeps a long number from overflowing: 0x110000 * 16 + 15
      // still fits in 32 bits. big remembers the excess while the remaining digits are used up.
      if (value > 0x10FFFF) big = true, value = 0x110000;
      ++j;
    }
    if (j == digits) {  // "&#" alone is text
      out += '&';
      ++i;
      return true;
    }
    // The ";" may be missing after a number.
    if (j < text.size() && text[j] == ';') ++j;
    // Zero, surrogates and numbers above U+10FFFF turn into U+FFFD. 0x80 to 0x9F go through kC1:
    // "&#150;" is 0x96, entry 22, and so gives U+2013.
    char32_t c = value;
    if (big || c == 0 || (c >= 0xD800 && c <= 0xDFFF))
      c = 0xFFFD;
    else if (c >= 0x80 && c <= 0x9F)
      c = kC1[c - 0x80];
    AppendUtf8(c, out);
    i = j;
    return true;
  }
  while (j < text.size() && IsAlnum(text[j])) ++j;
  const std::string_view name = text.substr(i + 1, j - i - 1);
  // No letter or digit follows, so the '&' stands for itself.
  if (name.empty()) {
    out += '&';
    ++i;
    return true;
  }
  if (j < text.size() && text[j] == ';') {
    if (const std::optional<char32_t> c = FullName(name)) {
      AppendUtf8(*c, out);
      i = j + 1;
      return true;
    }
    why =
        "it holds the character reference &" + std::string(name) + "; which Corvane does not know";
    return false;
  }
  if (const auto legacy = LegacyPrefix(name)) {
    AppendUtf8(legacy->second, out);
    // Only the matched part is used up: for "&notit" i moves by 4, and "it" follows as plain text.
    i += 1 + legacy->first;
    return true;
  }
  // No known name starts here, so the '&' is text, and the caller reads the letters after it as
  // ordinary characters.
  out += '&';
  ++i;
  return true;
}

// Appends to out and returns an empty string on success, or else the reason, which is also in why.
// After a failure out holds a partial text, which DecodeBlockText throws away.
std::string DecodeTextRun(std::string_view run, std::string& out, std::string& why) {
  for (std::size_t i = 0; i < run.size();) {
    const char c = run[i];
    if (c == '&') {
      if (!DecodeReference(run, i, out, why)) return why;
    } else if (c == '\r') {
      out += '\n';
      // A CR LF pair gives one newline and so does a lone CR, as in a browser's reading of a page.
      i += i + 1 < run.size() && run[i + 1] == '\n' ? 2 : 1;
    } else if (c == '\0') {
      why = "it holds a NUL byte";
      return why;
    } else {
      out += c;
      ++i;
    }
  }
  return {};
}

// The lines of a stylesheet merged into one: equal lines once, and the
// declarations of rules with the same selector joined.
void MergeStylesheet(std::string_view sheet, std::vector<std::string>& order,
                     std::map<std::string, std::vector<std::string>>& rules) {
  for (std::size_t at = 0; at < sheet.size();) {
    std::size_t end = sheet.find('\n', at);
    if (end == npos) end = sheet.size();
    const std::string_view line = sheet.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    // The last '{' is the innermost, so wrappers stay whole: "@media print{a{x:1}}" splits into
    // "@media print{a{", the declarations "x:1" and the tail "}}".
    const std::size_t open = line.rfind('{');
    const std::size_t close = open == npos ? npos : line.find('}', open);
    std::string key, decls, tail;
    if (open == npos || close == npos) {
      key = std::string(line);
    } else {
      key = std::string(line.substr(0, open + 1));
      decls = std::string(line.substr(open + 1, close - open - 1));
      tail = std::string(line.substr(close));
      // With the tail in the key, rules are joined only if the text on both sides of their
      // declarations is equal. The 0x1F byte shows JoinStylesheet where the declarations go; lines
      // without a rule have none.
      key += '\x1F' + tail;
    }
    auto [it, fresh] = rules.try_emplace(key);
    // The map sorts its keys, but in CSS the order of rules matters, so first appearances are
    // noted separately.
    if (fresh) order.push_back(key);
    for (std::size_t d = 0; d <= decls.size() && !decls.empty();) {
      std::size_t semi = decls.find(';', d);
      if (semi == npos) semi = decls.size();
      std::string decl = decls.substr(d, semi - d);
      d = semi + 1;
      if (decl.empty()) continue;
      const std::string property = decl.substr(0, decl.find(':'));
      // A property that is there already keeps its first value: "a{x:1;y:2}" followed by
      // "a{x:3;z:4}" leaves "a{x:1;y:2;z:4}".
      if (std::none_of(it->second.begin(), it->second.end(), [&](const std::string& have) {
            return have.substr(0, have.find(':')) == property;
          }))
        it->second.push_back(std::move(decl));
    }
  }
}

std::string JoinStylesheet(const std::vector<std::string>& order,
                           const std::map<std::string, std::vector<std::string>>& rules) {
  std::string out;
  for (const std::string& key : order) {
    // A key without the mark is a line that held no complete rule and goes out as it came in.
    const std::size_t mark = key.find('\x1F');
    if (mark == npos) {
      out += key;
    } else {
      out += key.substr(0, mark);
      const std::vector<std::string>& decls = rules.at(key);
      for (std::size_t k = 0; k < decls.size(); ++k) out += (k ? ";" : "") + decls[k];
      out += key.substr(mark + 1);
    }
    out += '\n';
  }
  // Nothing in a style element may end it.
  for (std::size_t at = out.find("</"); at != npos; at = out.find("</", at + 3))
    out.replace(at, 2, "<\\/");
  return out;
}

// Gives the CSS rules for one scanner, which is itself changed on the way: the syntax level comes
// first and the settings file after it, as the catalogue requires. Without a settings folder no
// file is read.
std::string StylesheetOf(const TScannerCatalogue& catalogue, TCustomScanner& scanner,
                         const ConvertOptions& options) {
  scanner.SetSyntax(options.syntax);
  if (options.settingsFolder)
    scanner.LoadSettings(SettingsFileOf(*options.settingsFolder, scanner));
  OutputLook look = options;
  // The cast at the end is not checked, so the format must be Html5 whatever the caller chose.
  look.format = OutputFormat::Html5;
  look.full = false;
  look.options.full = false;
  std::unique_ptr<TCustomExporter> own;
  PrepareConversion(catalogue, scanner, look, Encoding::Utf8, own);
  return static_cast<THtml5Writer&>(*own).Stylesheet();
}

// Both strings must equal, byte for byte, what the writer puts around a fragment:
// HighlightCodeBlocks cuts them off and refuses the block when they differ.
constexpr std::string_view kFragmentStart = "<pre class=\"corvane\"><code>";
constexpr std::string_view kFragmentEnd = "</code></pre>\n";

std::size_t TrailingNewlines(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[s.size() - 1 - n] == '\n') ++n;
  return n;
}

}  // namespace

// Gives the text of the markup, with tags and comments dropped and references decoded. It runs on
// the page's block and again on the coloured result, so both are compared by the same rules. On
// failure why is set and the text is empty; an empty text alone does not mean failure.
std::string DecodeBlockText(std::string_view markup, std::string& why) {
  std::string out;
  std::size_t i = 0;
  while (i < markup.size()) {
    const std::size_t lt = markup.find('<', i);
    const std::size_t runEnd = lt == npos ? markup.size() : lt;
    if (!DecodeTextRun(markup.substr(i, runEnd - i), out, why).empty()) return {};
    if (lt == npos) break;
    i = lt;
    const MarkupAt m = ReadMarkupAt(markup, i, false);
    if (m.kind == MarkupAt::Text) out += '<';
    if (m.kind != MarkupAt::TagStart) {
      // A comment that is never closed swallows the rest of the markup.
      i = m.next == npos ? markup.size() : m.next;
      continue;
    }
    Tag tag;
    if (!ReadTag(markup, i, tag)) {
      why = "a tag in it is not closed";
      return {};
    }
    i = tag.after;
  }
  return out;
}

// Refused blocks are in the list too, with their reason and an empty text.
std::vector<CodeBlock> FindCodeBlocks(std::string_view page) {
  return PageReader(page).Read().blocks;
}

HighlightedPage HighlightCodeBlocks(std::string_view page, const ConvertOptions& options,
                                    std::string* refusal) {
  HighlightedPage result;
  if (!IsValidUtf8(page)) {
    if (refusal) *refusal = "the page is not UTF-8";
    // The caller gets the page back as it was; the refusal pointer may be null.
    result.page = std::string(page);
    return result;
  }
  const PageMap map = PageReader(page).Read();
  // Overrules the caller where the result has to fit into the page: it needs a UTF-8 fragment in
  // the shape checked below, and not a page of its own.
  ConvertOptions look = options;
  look.format = OutputFormat::Html5;
  look.full = false;
  look.options.full = false;
  look.options.lineNumbers = false;
  look.encoding = Encoding::Utf8;

  const TScannerCatalogue catalogue;
  std::vector<std::string> order;
  std::map<std::string, std::vector<std::string>> rules;
  // Scanners whose rules are merged already, so several blocks in one language build their
  // stylesheet once.
  std::set<const TCustomScanner*> styled;

  // Replaces the bytes from at up to end with text; equal ends make an insertion. Offsets refer to
  // the page as it was given, not to the result.
  struct Edit {
    std::size_t at, end;
    std::string text;
  };
  std::vector<Edit> edits;
  for (const CodeBlock& block : map.blocks) {
    TCustomScanner* scanner = FindLanguage(catalogue, block.language);
    // The language was only a guess from a lone class, so the block gets no outcome at all.
    if (!scanner && !block.explicitName) continue;
    BlockOutcome outcome;
    outcome.line = block.line;
    outcome.language = block.language;
    if (!scanner) {
      outcome.kind = BlockOutcome::Kind::UnknownLanguage;
      outcome.why = "no language goes by the name \"" + block.language + "\"";
    } else if (!block.refusal.empty()) {
      outcome.kind = BlockOutcome::Kind::Refused;
      outcome.why = block.refusal;
    } else if (block.text.empty()) {
      outcome.kind = BlockOutcome::Kind::Refused;
      outcome.why = "it is empty";
    } else {
      try {
        const std::string html = ConvertToHtml(block.text, block.language, look);
        std::string_view inner = html;
        // The length is tested too: if start and end shared characters, the subtraction below
        // would wrap round.
        if (inner.substr(0, kFragmentStart.size()) != kFragmentStart ||
            inner.size() < kFragmentStart.size() + kFragmentEnd.size() ||
            inner.substr(inner.size() - kFragmentEnd.size()) != kFragmentEnd)
          throw Error("the writer's block has another shape");
        inner = inner.substr(kFragmentStart.size(),
                             inner.size() - kFragmentStart.size() - kFragmentEnd.size());
        // The writer ends every line; the block's text may not end its last.
        std::string check;
        std::string checkWhy;
        std::string decoded = DecodeBlockText(inner, checkWhy);
        const std::size_t want = TrailingNewlines(block.text);
        // Newlines leave the markup and its decoded text together, so the two stay in step: for
        // the text "a", a coloured "a\n" loses one. The loop also stops when the markup ends in
        // something other than a newline, such as a tag.
        while (TrailingNewlines(decoded) > want && !inner.empty() && inner.back() == '\n') {
          inner.remove_suffix(1);
          decoded.pop_back();
        }
        // The content is replaced only after this test, so a difference in even one character
        // leaves the block as it was.
        if (decoded != block.text) throw Error("its coloured text would not read the same");
        edits.push_back({block.contentStart, block.contentEnd, std::string(inner)});
        if (!block.classText.empty())
          edits.push_back({block.classAt, block.classEnd, block.classText});
        if (styled.insert(scanner).second)
          MergeStylesheet(StylesheetOf(catalogue, *scanner, look), order, rules);
      } catch (const Error& e) {
        outcome.kind = BlockOutcome::Kind::Refused;
        outcome.why = e.what();
      }
    }
    result.blocks.push_back(std::move(outcome));
  }
  // With nothing to replace, no stylesheet is added either.
  if (edits.empty()) {
    result.page = std::string(page);
    return result;
  }
  // A page's own rules may set its blocks' spans inline-block, one per
  // line, as some tools do; ours hold whole runs, line breaks included.
  MergeStylesheet("pre.corvane>code>span{display:inline}\n", order, rules);
  const std::string sheet = JoinStylesheet(order, rules);
  if (map.styleStart != npos) {
    // The newline in front matches the one written after a new style tag below, so a refilled
    // element is laid out like a fresh one.
    edits.push_back({map.styleStart, map.styleEnd, "\n" + sheet});
  } else {
    // Without a head, the place is found from the first coloured block, whose content edit was
    // pushed first. That edit knows only where the content starts, so the loop looks up the block
    // to get at its pre tag.
    const std::size_t at = map.headEnd != npos ? map.headEnd : edits.front().at;
    // Before the first block: at its <pre>, not inside it.
    std::size_t place = at;
    if (map.headEnd == npos)
      for (const CodeBlock& block : map.blocks)
        if (block.contentStart == edits.front().at) place = block.preStart;
    edits.push_back({place, place, "<style data-corvane>\n" + sheet + "</style>\n"});
  }
  // Edits are not collected in page order: a content edit is pushed before the class edit of the
  // tag in front of it, and the stylesheet comes last. The copying below needs rising ranges that
  // do not overlap, because e.at - at is unsigned.
  std::stable_sort(edits.begin(), edits.end(),
                   [](const Edit& a, const Edit& b) { return a.at < b.at; });
  std::string out;
  out.reserve(page.size() + page.size() / 2);
  std::size_t at = 0;
  for (const Edit& e : edits) {
    out.append(page.substr(at, e.at - at));
    out.append(e.text);
    at = e.end;
  }
  out.append(page.substr(at));
  // Compares the whole text, so edits that only put back what was there do not count as a change.
  result.changed = out != page;
  result.page = std::move(out);
  return result;
}

}  // namespace corvane
