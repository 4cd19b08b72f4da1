#include "export/latex_writer.h"

#include <cstdint>
#include <cstring>

#include "export/exporter_output.h"
#include "export/html_writer.h"

namespace corvane {

namespace {

constexpr std::string_view kReplacement = "\\CvU{FFFD}{FFFD}";
constexpr std::string_view kBegin =
    "\\begin{Verbatim}[commandchars=\\\\\\{\\},formatcom=\\CvBlock]\n";
constexpr std::string_view kEnd = "\\end{Verbatim}\n";

// The packages and macros every fragment needs. The text's characters come
// out as the engine in use can draw them; \CvU gives PDF readers the
// character as its text (ActualText), whatever glyph stands for it.
constexpr std::string_view kMacros =
    "\\usepackage{iftex}\n"
    "\\ifPDFTeX\n"
    "  \\usepackage[T1]{fontenc}\n"
    "  \\usepackage[utf8]{inputenc}\n"
    "  \\usepackage{lmodern}\n"
    "  \\input{glyphtounicode}\\pdfgentounicode=1\n"
    "  \\protected\\def\\CvLiteral#1{\\pdfliteral page{#1}}\n"
    "  \\newcommand\\CvQ{\\textquotesingle}\n"
    "  \\newcommand\\CvG{\\textasciigrave}\n"
    "  \\newcommand\\CvGlyph[1]{\\ifnum\"#1=32 \\phantom{x}\\else\\ifnum\"#1<128 \\char\"#1\\relax"
    "\\else\\CvMissing\\fi\\fi}\n"
    "\\else\n"
    "  \\usepackage{fontspec}\n"
    "  \\ifLuaTeX\n"
    "    \\protected\\def\\CvLiteral#1{\\pdfextension literal page{#1}}\n"
    "  \\else\n"
    "    \\protected\\def\\CvLiteral#1{\\special{pdf:code #1}}\n"
    "  \\fi\n"
    "  \\newcommand\\CvQ{\\char39\\relax}\n"
    "  \\newcommand\\CvG{\\char96\\relax}\n"
    "  \\newcommand\\CvGlyph[1]{\\ifnum\"#1=32 \\phantom{x}\\else\\iffontchar\\font\"#1\\relax"
    "\\char\"#1\\relax\\else\\CvMissing\\fi\\fi}\n"
    "\\fi\n"
    "\\usepackage{xcolor}\n"
    "\\usepackage{fancyvrb}\n"
    "% The command characters as text.\n"
    "\\newcommand\\CvB{\\char92\\relax}\n"
    "\\newcommand\\CvL{\\char123\\relax}\n"
    "\\newcommand\\CvR{\\char125\\relax}\n"
    "% A character the font may lack: #1 the code point of its glyph, #2 its\n"
    "% UTF-16 in hex, the text a PDF reader gets.\n"
    "\\newcommand\\CvMissing{\\textcolor{cvlinenumber}{?}}\n"
    "\\newcommand\\CvU[2]{\\CvLiteral{/Span<</ActualText<FEFF#2>>>BDC}\\CvGlyph{#1}"
    "\\CvLiteral{EMC}}\n"
    "% A run of one style; a style the preamble lacks shows as plain text. The\n"
    "% name is taken as it is written (Verbatim makes some characters active).\n"
    "\\newcommand\\CvS[2]{\\ifcsname CvS@\\detokenize{#1}\\endcsname"
    "\\csname CvS@\\detokenize{#1}\\endcsname{#2}"
    "\\else#2\\fi}\n"
    "\\newcommand\\CvFg[2]{\\textcolor[HTML]{#1}{#2}}\n"
    "\\newcommand\\CvBg[2]{{\\fboxsep=0pt\\colorbox[HTML]{#1}{\\strut#2}}}\n"
    "\\newcommand\\CvBold[1]{{\\bfseries#1}}\n"
    "\\newcommand\\CvItalic[1]{{\\itshape#1}}\n"
    "\\newcommand\\CvUnderline[1]{\\underline{#1}}\n"
    "\\newcommand\\CvStrike[1]{{\\setbox0=\\hbox{#1}\\rlap{\\rule[0.6ex]{\\wd0}{0.4pt}}\\box0}}\n"
    "% A line's number.\n"
    "\\newcommand\\CvN[1]{\\textcolor{cvlinenumber}{#1}}\n"
    "\\newcommand\\CvBlock{\\color{cvtext}}\n";

// "RRGGBB".
std::string Hex(TColor c) {
  const auto rgb = static_cast<std::uint32_t>(ResolveColor(c));
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s(6, '0');
  const unsigned parts[] = {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF};
  for (int i = 0; i < 3; ++i) {
    s[2 * i] = kDigits[parts[i] >> 4];
    s[2 * i + 1] = kDigits[parts[i] & 0xF];
  }
  return s;
}

// Writes value in upper-case hex, at least four digits, at o; returns the end.
char* PutHex(char* o, std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  int digits = 4;
  while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
  for (int k = digits - 1; k >= 0; --k) *o++ = kDigits[(value >> (4 * k)) & 0xF];
  return o;
}

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The characters past ASCII that pdfLaTeX's inputenc and T1 fonts (with
// the companion symbols) draw as one glyph that reads back as itself.
bool DrawnAsItIs(char32_t cp) {
  // Not the soft hyphen (invisible) nor the superscript digits (drawn as
  // raised digits, which read back as plain ones).
  return cp >= 0xA1 && cp <= 0xFF && cp != 0xAD && cp != 0xB2 && cp != 0xB3 && cp != 0xB9;
}

}  // namespace

std::string LatexStyleName(std::string_view instance, std::string_view attribute) {
  std::string name;
  const auto add = [&name](std::string_view text) {
    bool dash = !name.empty();
    for (const char c : text) {
      if (!IsAsciiAlnum(c)) {
        dash = !name.empty();
        continue;
      }
      if (dash) name += '-';
      dash = false;
      name += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
  };
  add(instance);
  add(attribute);
  return name;
}

TLatexWriter::TLatexWriter(const FormatOptions& options)
    : TRunWriter(options, "}", "\n", kReplacement) {
  SetReplacement('\\', "\\CvB{}");
  SetReplacement('{', "\\CvL{}");
  SetReplacement('}', "\\CvR{}");
  // Straight quotes, not the typographic ones of a text font.
  SetReplacement('\'', "\\CvQ{}");
  SetReplacement('`', "\\CvG{}");
  // What EncodeDoubleByte writes as it is.
  KeepUtf8Characters([](const unsigned char* p, std::size_t avail) -> std::size_t {
    // Those of Latin-1: two bytes, the first C2 or C3.
    if (avail < 2 || (p[0] != 0xC2 && p[0] != 0xC3) || (p[1] & 0xC0) != 0x80) return 0;
    return DrawnAsItIs(Utf8CodePoint(p, 2)) ? 2 : 0;
  });
}

bool TLatexWriter::Styled(const TTokenAttributes& a) const {
  return (a.Foreground() != clNone && a.Foreground() != Font().Color) ||
         (UseBackground() && a.Background() != clNone && a.Background() != Color()) ||
         a.Style() != 0;
}

std::string TLatexWriter::StyleDefinitions(const TCustomScanner& scanner) const {
  std::string out;
  for (int i = 0; i < scanner.AttributeCount(); ++i) {
    const TTokenAttributes& a = *scanner.AttributeAt(i);
    if (!Styled(a)) continue;
    // Innermost first: the style, then the colours around it.
    std::string body = "#1";
    const TFontStyles s = a.Style();
    if (s & fsStrikeOut) body = "\\CvStrike{" + body + "}";
    if (s & fsUnderline) body = "\\CvUnderline{" + body + "}";
    if (s & fsItalic) body = "\\CvItalic{" + body + "}";
    if (s & fsBold) body = "\\CvBold{" + body + "}";
    if (a.Foreground() != clNone && a.Foreground() != Font().Color)
      body = "\\CvFg{" + Hex(a.Foreground()) + "}{" + body + "}";
    if (UseBackground() && a.Background() != clNone && a.Background() != Color())
      body = "\\CvBg{" + Hex(a.Background()) + "}{" + body + "}";
    out += "\\expandafter\\def\\csname CvS@" + LatexStyleName(scanner.Name(), a.Name()) +
           "\\endcsname#1{" + body + "}\n";
  }
  return out;
}

std::string TLatexWriter::Preamble(std::span<TCustomScanner* const> scanners) const {
  std::string p = "% The preamble of Corvane's LaTeX: \\input its fragments after it.\n";
  p += kMacros;
  p += "\\definecolor{cvtext}{HTML}{" + Hex(Font().Color) + "}\n";
  p += "\\definecolor{cvpage}{HTML}{" + Hex(Color()) + "}\n";
  p += "\\definecolor{cvlinenumber}{HTML}{" + Hex(lineNumberColor_) + "}\n";
  // A highlighted line: a band of the line's height behind its text, as
  // wide as the text block.
  p += "\\definecolor{cvhighlight}{HTML}{" + Hex(HighlightColor()) + "}\n";
  p += "\\providecommand\\CvHL{\\makebox[0pt][l]{\\color{cvhighlight}"
       "\\rule[-0.3\\baselineskip]{\\linewidth}{\\baselineskip}}}\n";
  for (TCustomScanner* scanner : scanners)
    if (scanner) p += StyleDefinitions(*scanner);
  return p;
}

std::string TLatexWriter::Header() {
  ResetRuns();
  std::string h;
  if (options_.full) {
    h += "\\documentclass{article}\n";
    TCustomScanner* scanner = Highlighter();
    h += Preamble(std::span<TCustomScanner* const>(&scanner, 1));
    h += "\\pagestyle{empty}\n\\begin{document}\n";
    if (UseBackground()) h += "\\pagecolor{cvpage}\n";
  }
  h += kBegin;
  return h;
}

std::string TLatexWriter::Footer() {
  ResetRuns();
  std::string f(kEnd);
  if (options_.full) f += "\\end{document}\n";
  return f;
}

void TLatexWriter::DescribeLook(const TTokenAttributes& attribute, std::string& open,
                                bool& paintsBlanks) {
  if (!Styled(attribute)) return;
  const std::string instance = Highlighter() ? Highlighter()->Name() : std::string();
  open = "\\CvS{" + LatexStyleName(instance, attribute.Name()) + "}{";
  paintsBlanks =
      (UseBackground() && attribute.Background() != clNone && attribute.Background() != Color()) ||
      (attribute.Style() & (fsUnderline | fsStrikeOut));
}

void TLatexWriter::BeginLine() {
  if (LineHighlighted()) Out().Append("\\CvHL{}");
  if (!options_.lineNumbers) return;
  Out().Append("\\CvN{");
  AppendLineNumber();
  Out().Append(" }");
}

void TLatexWriter::EncodeDoubleByte(std::string_view character, std::string& out) {
  char32_t cp;
  if (!TakeCodePoint(character, out, cp)) return;
  if (DrawnAsItIs(cp)) {
    AppendUtf8(cp, out);
    return;
  }
  char text[32] = "\\CvU{";
  char* o = text + 5;
  // The no-break space shows as a blank and the soft hyphen as a hyphen:
  // as themselves, TeX would treat them as glue and a break.
  const char32_t glyph = cp == 0xA0 ? 0x20 : cp == 0xAD ? 0x2D : cp;
  o = PutHex(o, static_cast<std::uint32_t>(glyph));
  *o++ = '}';
  *o++ = '{';
  if (cp > 0xFFFF) {
    const char32_t v = cp - 0x10000;
    o = PutHex(o, static_cast<std::uint32_t>(0xD800 + (v >> 10)));
    o = PutHex(o, static_cast<std::uint32_t>(0xDC00 + (v & 0x3FF)));
  } else {
    o = PutHex(o, static_cast<std::uint32_t>(cp));
  }
  *o++ = '}';
  out.append(text, static_cast<std::size_t>(o - text));
}

}  // namespace corvane
