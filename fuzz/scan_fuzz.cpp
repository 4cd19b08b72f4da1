// libFuzzer target over every scanner instance.
//
// Input layout:
//   byte 0     scanner instance (modulo the number of instances)
//   byte 1     bit 0: UTF-8 (else Shift-JIS); bits 1-2: how the range starts
//              (0 ResetRange, 1 one of the scanner's own states picked by
//              byte 2, 2 and 3 any 32-bit integer from bytes 2-5); bit 3:
//              also scan every line a second time the way the editor does
//              (SetRange with the saved state) and compare; bits 4-7: the
//              Pascal and XML options
//   then       the text, split into lines at LF only, so CR and NUL reach the
//              scanners inside lines
//
// Aborts with a message when the scanning protocol is broken: tokens must
// tile each line up to its first NUL, TokenStart must be the length before
// the token, a step that does not move must change the range (so a line ends
// within a bound proportional to its length), kinds, attributes and ranges
// must be the scanner's own, and the end of the line must be stable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue.h"
#include "scanners/cpp_scanner.h"
#include "scanners/dfm_scanner.h"
#include "scanners/html_scanner.h"
#include "scanners/java_scanner.h"
#include "scanners/jscript_scanner.h"
#include "scanners/pas_scanner.h"
#include "scanners/php_scanner.h"
#include "scanners/xml_scanner.h"

using namespace corvane;

namespace {

[[noreturn]] void Fail(const TCustomScanner& s, int line, const char* what, long long a = 0,
                       long long b = 0) {
  std::fprintf(stderr, "scan_fuzz: %s line %d: %s (%lld, %lld)\n", s.Name().c_str(), line, what, a,
               b);
  std::abort();
}

// The range states a scanner can produce itself.
std::vector<int> OwnRanges(TCustomScanner& s) {
  if (dynamic_cast<TPasScanner*>(&s))
    return {TPasScanner::ParenComment,      TPasScanner::ParenCommentInAsm,
            TPasScanner::AsmBlock,          TPasScanner::BraceComment,
            TPasScanner::BraceCommentInAsm, TPasScanner::PropertyClause,
            TPasScanner::ExportsClause,     TPasScanner::Normal};
  if (dynamic_cast<TDfmScanner*>(&s)) return {TDfmScanner::InComment, TDfmScanner::Normal};
  if (dynamic_cast<TCppScanner*>(&s))
    return {TCppScanner::Normal,
            TCppScanner::InComment,
            TCppScanner::InAsmComment,
            TCppScanner::InAsmBlockComment,
            TCppScanner::InAsm,
            TCppScanner::InAsmBlock,
            TCppScanner::InDirectiveComment,
            TCppScanner::InMultiLineString,
            TCppScanner::InMultiLineDirective};
  if (dynamic_cast<TJavaScanner*>(&s))
    return {TJavaScanner::InComment, TJavaScanner::InDocumentation, TJavaScanner::Normal};
  if (dynamic_cast<TJScriptScanner*>(&s))
    return {TJScriptScanner::Normal, TJScriptScanner::InComment};
  if (dynamic_cast<TPHPScanner*>(&s))
    return {TPHPScanner::Normal, TPHPScanner::InSingleQuoteString, TPHPScanner::InDoubleQuoteString,
            TPHPScanner::InComment};
  if (dynamic_cast<THTMLScanner*>(&s))
    return {THTMLScanner::AtEntity,  THTMLScanner::InAsp, THTMLScanner::InComment,
            THTMLScanner::InTagName, THTMLScanner::InTag, THTMLScanner::InText,
            THTMLScanner::InValue};
  if (dynamic_cast<TXMLScanner*>(&s)) {
    std::vector<int> all;
    for (int r = 0; r < TXMLScanner::kRangeCount; ++r) all.push_back(r);
    return all;
  }
  return {0};  // scanners without states of their own
}

struct Info {
  TCustomScanner* scanner;
  std::vector<int> ranges;
  int endOfLine;  // ordinal of the EndOfLine kind
  // A current syntax's ranges carry terminators and nesting a list cannot
  // name: any range is its own, ranges lists some to start from.
  bool openRanges = false;
};

// Every scanner of the catalogue; with current, those that offer a current
// syntax, at that level.
std::vector<Info> MakeInfos(const TScannerCatalogue& catalogue, bool current) {
  std::vector<Info> out;
  for (std::size_t i = 0; i < catalogue.Owner().ComponentCount(); ++i) {
    auto* s = dynamic_cast<TCustomScanner*>(catalogue.Owner().Component(i));
    if (s == nullptr) continue;
    if (current) {
      if (!s->OffersCurrentSyntax()) continue;
      s->SetSyntax(SyntaxLevel::Current);
    }
    int eol = -1;
    for (int k = 0; k < 256; ++k)
      if (s->TokenKindName(k) == "EndOfLine") eol = k;
    if (eol < 0) Fail(*s, 0, "no EndOfLine kind");
    out.push_back({s, OwnRanges(*s), eol, current});
  }
  return out;
}

bool Contains(const std::vector<int>& v, int x) {
  for (int y : v)
    if (y == x) return true;
  return false;
}

struct Token {
  int start, kind;
  std::string_view text;
  const TTokenAttributes* attribute;
  int rangeAfter;
};

// Scans one line and checks the protocol; returns its tokens.
void ScanLine(const Info& info, const std::string& line, int number, int injected,
              std::vector<Token>& tokens) {
  TCustomScanner& s = *info.scanner;
  tokens.clear();
  const auto legal = [&](int r) {
    return info.openRanges || Contains(info.ranges, r) || r == injected;
  };
  if (!legal(s.GetRange()))
    Fail(s, number, "range before the line is not the scanner's", s.GetRange());
  int range = s.GetRange();
  s.SetLine(line, number);
  const std::size_t visible = std::strlen(line.c_str());
  std::size_t covered = 0, steps = 0, stalled = 0;
  while (!s.AtEndOfLine()) {
    const std::string_view text = s.TokenText();
    const int kind = s.TokenKind();
    if (static_cast<std::size_t>(s.TokenStart()) != covered)
      Fail(s, number, "TokenStart is not the length before the token", s.TokenStart(),
           static_cast<long long>(covered));
    if (text.data() != line.c_str() + covered) Fail(s, number, "token text is not in the line");
    covered += text.size();
    if (covered > visible)
      Fail(s, number, "token runs past the first NUL", static_cast<long long>(covered),
           static_cast<long long>(visible));
    if (s.TokenKindName(kind).empty()) Fail(s, number, "token kind not in the table", kind);
    if (kind == info.endOfLine) Fail(s, number, "EndOfLine kind before the end of the line");
    const TTokenAttributes* a = s.TokenAttribute();
    if (a != nullptr) {
      bool own = false;
      for (int i = 0; i < s.AttributeCount() && !own; ++i) own = s.AttributeAt(i) == a;
      if (!own) Fail(s, number, "token attribute is not the scanner's", kind);
    }
    const int r = s.GetRange();
    if (!legal(r)) Fail(s, number, "range inside the line is not the scanner's", r);
    // A step that does not move must change the state, and cannot do so for long.
    if (text.empty()) {
      if (r == range) Fail(s, number, "empty token without a change of range", kind, r);
      if (++stalled > info.ranges.size() + 2) Fail(s, number, "tokens stall", kind, r);
    } else {
      stalled = 0;
    }
    range = r;
    tokens.push_back({s.TokenStart(), kind, text, a, r});
    if (++steps > 2 * visible + info.ranges.size() + 8)
      Fail(s, number, "too many tokens for the line", static_cast<long long>(steps),
           static_cast<long long>(visible));
    s.Next();
  }
  if (covered != visible)
    Fail(s, number, "tokens do not cover the line", static_cast<long long>(covered),
         static_cast<long long>(visible));
  if (s.TokenKind() != info.endOfLine)
    Fail(s, number, "end of line without EndOfLine", s.TokenKind());
  if (!s.TokenText().empty()) Fail(s, number, "EndOfLine token has text");
  const int end = s.GetRange();
  if (!legal(end)) Fail(s, number, "range after the line is not the scanner's", end);
  s.Next();
  if (!s.AtEndOfLine() || s.TokenKind() != info.endOfLine || s.GetRange() != end)
    Fail(s, number, "Next at the end of the line moved");
  tokens.push_back({s.TokenStart(), s.TokenKind(), {}, nullptr, end});
}

// Scans the line again from the range it started in, many tokens per call
// (batches of 1 to 7 tokens), and checks that it gives the tokens of the
// one-at-a-time scan and ends in the same range.
void ScanLineInBatches(const Info& info, const std::string& line, int number, int before,
                       const std::vector<Token>& tokens, std::size_t batch) {
  TCustomScanner& s = *info.scanner;
  const int after = s.GetRange();
  s.SetRange(before);
  s.SetLine(line, number);
  TCustomScanner::TokenMark marks[8];
  std::size_t count = 0;
  while (const std::size_t n = s.ScanTokens(marks, 1 + batch++ % (std::size(marks) - 1))) {
    for (std::size_t i = 0; i < n; ++i, ++count) {
      // The one-at-a-time tokens end with the EndOfLine token.
      if (count + 1 >= tokens.size()) Fail(s, number, "batches give more tokens");
      const Token& t = tokens[count];
      if (marks[i].start != static_cast<std::size_t>(t.start) || marks[i].kind != t.kind ||
          marks[i].attribute != t.attribute || marks[i + 1].start - marks[i].start != t.text.size())
        Fail(s, number, "batches give another token", static_cast<long long>(count), t.kind);
    }
  }
  if (count + 1 != tokens.size()) Fail(s, number, "batches give fewer tokens");
  if (s.TokenStart() != tokens.back().start || !s.AtEndOfLine())
    Fail(s, number, "batches end elsewhere");
  if (s.GetRange() != after) Fail(s, number, "batches end in another range", s.GetRange(), after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TScannerCatalogue catalogue, current;
  static const std::vector<Info> infos = [] {
    std::vector<Info> all = MakeInfos(catalogue, false);
    for (Info& info : MakeInfos(current, true)) all.push_back(std::move(info));
    return all;
  }();
  if (size < 2) return 0;
  const Info& info = infos[data[0] % infos.size()];
  TCustomScanner& s = *info.scanner;
  const std::uint8_t flags = data[1];
  std::size_t at = 2;

  s.SetTextEncoding((flags & 1) ? Encoding::Utf8 : Encoding::ShiftJis);
  if (auto* pas = dynamic_cast<TPasScanner*>(&s)) {
    pas->SetDelphiVersion(static_cast<TDelphiVersion>((flags >> 4) % 6));
    pas->SetPackageSource((flags & 0x80) != 0);
  }
  if (auto* xml = dynamic_cast<TXMLScanner*>(&s)) xml->SetWantBracesParsed((flags & 0x10) != 0);

  // A range that did not come from the scanner may stay as given while the
  // scanner has not replaced it.
  int injected = info.ranges.front();
  s.ResetRange();
  switch ((flags >> 1) & 3) {
    case 0:
      break;
    case 1:
      if (at < size) injected = info.ranges[data[at++] % info.ranges.size()];
      s.SetRange(injected);
      break;
    default: {
      std::uint32_t v = 0;
      for (int i = 0; i < 4 && at < size; ++i)
        v |= static_cast<std::uint32_t>(data[at++]) << (8 * i);
      injected = static_cast<int>(v);
      s.SetRange(injected);
      // A scanner may refuse a state it does not have.
      if (s.GetRange() != injected && !info.openRanges && !Contains(info.ranges, s.GetRange()))
        Fail(s, 0, "SetRange left a state that is neither given nor the scanner's", s.GetRange(),
             injected);
    }
  }
  const bool twice = (flags & 8) != 0;

  const std::string_view text(reinterpret_cast<const char*>(data + at), size - at);
  std::string line;
  std::vector<Token> first, second;
  int number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    line.assign(text.substr(start, end - start));
    ++number;
    const int before = s.GetRange();
    ScanLine(info, line, number, injected, first);
    ScanLineInBatches(info, line, number, before, first, flags);
    if (twice) {
      // The editor scans a line again from the state saved before it.
      const int after = s.GetRange();
      s.SetRange(before);
      ScanLine(info, line, number, injected, second);
      if (first.size() != second.size()) Fail(s, number, "rescan gives other tokens");
      for (std::size_t i = 0; i < first.size(); ++i)
        if (first[i].start != second[i].start || first[i].kind != second[i].kind ||
            first[i].text.size() != second[i].text.size() ||
            first[i].attribute != second[i].attribute ||
            first[i].rangeAfter != second[i].rangeAfter)
          Fail(s, number, "rescan gives another token", static_cast<long long>(i), first[i].kind);
      if (s.GetRange() != after) Fail(s, number, "rescan ends in another range");
    }
    start = end + 1;
  }
  return 0;
}
