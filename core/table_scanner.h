// The machinery every language scanner shares, so that a scanner's own file
// holds only its rules and its data. TTableScanner<Derived> sits between
// TCustomScanner and a language's scanner class (Derived) and holds:
//  - the dispatch table from the byte at the scan position to the rule that
//    scans the token starting there, filled with a small builder; rules are
//    called through member pointers of Derived, never virtually;
//  - the kind table: one {name, attribute} row per token kind in ordinal
//    order, which answers TokenKindName and TokenAttribute;
//  - what DefaultAttribute (the roles), IdentifierChars and SampleSource
//    answer, set once by the scanner's constructor;
//  - the rules for the end of the line, a run of blanks and a line break,
//    which every language scans alike, and the check for them before a
//    token carried over from the line before;
//  - helpers that read the line at the scan position (Peek, Match,
//    SkipPast, SkipToLineEnd);
//  - OperatorTable, a language's operators as longest-match rows.
//
// Derived declares `enum Kind` with the enumerators EndOfLine and Space, and
// may declare `int ReportedKind() const` when the kind it reports is not
// the kind it scanned (see TokenKind).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "core/keyword_table.h"
#include "core/scanner.h"

namespace corvane {

// A language's operators, one row per first byte, each row's forms longest
// first and ending in the byte alone: the operator at a place is the first
// form of its byte's row that the text there starts with.
struct OperatorRow {
  char first;
  std::array<std::string_view, 6> forms;  // unused slots are empty
};

template <std::size_t N>
class OperatorTable {
 public:
  // A row that breaks the rules above stops the compilation of a constant
  // table (a throw is not a constant expression).
  constexpr explicit OperatorTable(const OperatorRow (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
      const OperatorRow& row = rows[i];
      std::size_t count = 0;
      while (count < row.forms.size() && !row.forms[count].empty()) ++count;
      if (count == 0 || row.forms[count - 1] != std::string_view(&row.first, 1))
        throw "an operator row must end in its first byte alone";
      for (std::size_t f = 0; f < count; ++f)
        if (row.forms[f][0] != row.first ||
            (f > 0 && row.forms[f].size() > row.forms[f - 1].size()))
          throw "an operator row's forms start with its byte, longest first";
      rows_[i] = {row.forms, count - 1};
      row_[static_cast<unsigned char>(row.first)] = static_cast<unsigned char>(i + 1);
      first_[i] = row.first;
    }
  }
  // The length of the operator at p, a NUL-terminated text whose first byte
  // is one of FirstBytes. Forms hold no NUL, so no comparison reads past the
  // text's end.
  constexpr std::size_t LengthAt(const char* p) const {
    const Row& row = rows_[row_[static_cast<unsigned char>(*p)] - 1];
    for (std::size_t f = 0; f < row.longer; ++f)
      if (StartsWithForm(p, row.forms[f])) return row.forms[f].size();
    return 1;
  }
  // The bytes that start an operator.
  constexpr std::string_view FirstBytes() const { return {first_.data(), N}; }

 private:
  static constexpr bool StartsWithForm(const char* p, std::string_view form) {
    for (std::size_t i = 1; i < form.size(); ++i)
      if (p[i] != form[i]) return false;
    return true;
  }

  struct Row {
    std::array<std::string_view, 6> forms;
    std::size_t longer = 0;  // forms before the byte alone
  };
  std::array<Row, N> rows_{};
  std::array<unsigned char, 256> row_{};  // row index + 1 by first byte
  std::array<char, N> first_{};
};

template <class Derived>
class TTableScanner : public TCustomScanner {
 public:
  using Rule = void (Derived::*)();

  // One row of a scanner's kind table: the name its enumeration spells and
  // the member holding the attribute of the kind's tokens (null: none, as
  // for EndOfLine).
  struct KindRow {
    std::string_view name;
    TTokenAttributes* Derived::*attribute;
  };

  // The 256 rules by first byte. Fill sets every byte, On the listed bytes
  // or a range; later calls win.
  class DispatchTable {
   public:
    DispatchTable& Fill(Rule rule) {
      rules_.fill(rule);
      return *this;
    }
    DispatchTable& On(std::string_view bytes, Rule rule) {
      for (const char c : bytes) rules_[static_cast<unsigned char>(c)] = rule;
      return *this;
    }
    DispatchTable& On(unsigned char from, unsigned char to, Rule rule) {
      for (unsigned c = from; c <= to; ++c) rules_[c] = rule;
      return *this;
    }
    // NUL ends the line, codes 1 to 32 are blanks (scanned by the rule
    // given), LF and CR are line breaks: what every language does with them.
    DispatchTable& LineAndBlanks(Rule blanks = &TTableScanner::SpaceRule) {
      On(0, 0, &TTableScanner::EndOfLineRule);
      On(1, 32, blanks);
      return On("\n\r", &TTableScanner::LineBreakRule);
    }
    // Every byte that starts one of the table's operators.
    template <std::size_t N>
    DispatchTable& On(const OperatorTable<N>& operators, Rule rule) {
      return On(operators.FirstBytes(), rule);
    }
    Rule operator[](char c) const { return rules_[static_cast<unsigned char>(c)]; }

   private:
    std::array<Rule, 256> rules_{};
  };

  const CharSet& IdentifierChars() const override { return identifierChars_; }
  std::string_view SampleSource() const override { return sample_; }
  TTokenAttributes* DefaultAttribute(int role) const override {
    return role >= 0 && role < static_cast<int>(roles_.size())
               ? roles_[static_cast<std::size_t>(role)]
               : nullptr;
  }

  bool AtEndOfLine() const override { return kind_ == Derived::EndOfLine; }
  void Next() override {
    tokenPos_ = pos_;
    ScanToken();
  }
  // The kind of the current token; a scanner may report another kind than
  // the one it scanned (ReportedKind).
  int TokenKind() const override { return Self().ReportedKind(); }
  std::string_view TokenKindName(int kind) const override {
    return kind >= 0 && static_cast<std::size_t>(kind) < kinds_.size()
               ? kinds_[static_cast<std::size_t>(kind)].name
               : std::string_view();
  }
  TTokenAttributes* TokenAttribute() const override {
    return kindAttri_[static_cast<std::size_t>(Self().ReportedKind())];
  }
  // The rules of the whole batch run here, called by their own class's name
  // (so without a virtual call per token, and inlined where they can be).
  std::size_t ScanTokens(TokenMark* marks, std::size_t capacity) final {
    Derived& self = Self();
    std::size_t n = 0;
    for (; n < capacity && kind_ != Derived::EndOfLine; ++n) {
      const int kind = self.ReportedKind();
      marks[n] = {tokenPos_, kindAttri_[static_cast<std::size_t>(kind)], kind};
      self.Derived::Next();
    }
    marks[n].start = tokenPos_;
    return n;
  }

 protected:
  // The largest kind table a scanner may have.
  static constexpr std::size_t kMaxKinds = 32;

  TTableScanner() { kind_ = Derived::EndOfLine; }

  int ReportedKind() const { return kind_; }

  DispatchTable& Dispatch() { return dispatch_; }
  // Scans the token at the scan position by the rule of its first byte (for
  // a scanner whose Next first looks at a range carried between lines).
  void ScanToken() {
    const Rule rule = dispatch_[line_[pos_]];
    // Blanks come between most tokens: their rule is called directly, which
    // leaves the one indirect call site to the other rules' tokens.
    if (rule == &TTableScanner::SpaceRule) return SpaceRule();
    if (rule == &TTableScanner::TabApartSpaceRule) return TabApartSpaceRule();
    (Self().*rule)();
  }
  // Takes the kind table (which must outlive the scanner) and looks up
  // each kind's attribute; call once the attributes exist.
  template <std::size_t N>
  void SetKinds(const KindRow (&rows)[N]) {
    static_assert(N <= kMaxKinds, "kind table too long");
    kinds_ = rows;
    for (std::size_t k = 0; k < N; ++k)
      kindAttri_[k] = rows[k].attribute ? Self().*(rows[k].attribute) : nullptr;
  }
  // IdentifierChars' answer, from the table the scanner reads words with.
  void SetIdentifierChars(const CharTable& chars) { identifierChars_ = MakeCharSet(chars); }
  // SampleSource's answer (a text that lives as long as the program).
  void SetSampleSource(std::string_view sample) { sample_ = sample; }
  // DefaultAttribute's answers, by TDefaultRole: comment, identifier,
  // keyword, string, whitespace and symbol (null where the language has
  // none).
  void SetRoles(const std::array<TTokenAttributes*, 6>& roles) { roles_ = roles; }

  // The shared rules.
  void EndOfLineRule() { kind_ = Derived::EndOfLine; }
  void SpaceRule() {
    kind_ = Derived::Space;
    SkipBlankRun();
  }
  // A run of blanks that a tab may start but never continues: the markup
  // languages keep each tab apart.
  void TabApartSpaceRule() {
    kind_ = Derived::Space;
    do ++pos_;
    while (IsBlank(line_[pos_]) && line_[pos_] != '\t');
  }
  // LF, or CR with a following LF.
  void LineBreakRule() {
    kind_ = Derived::Space;
    SkipLineBreak();
  }
  // At the line's end or a line break, scans that token and answers true:
  // what a token carried over from the line before (an open comment or
  // string) looks at first.
  bool LineEndRule() {
    switch (line_[pos_]) {
      case '\0':
        EndOfLineRule();
        return true;
      case '\n':
      case '\r':
        LineBreakRule();
        return true;
      default:
        return false;
    }
  }

  // --- Reading at the scan position ---
  // The byte n places on (the line ends in a NUL: look no further than it).
  char Peek(std::size_t n = 0) const { return line_[pos_ + n]; }
  // Whether the text at the scan position starts with s.
  bool Match(std::string_view s) const {
    for (std::size_t i = 0; i < s.size(); ++i)
      if (line_[pos_ + i] != s[i]) return false;
    return true;
  }
  // Moves the scan position past the first s on the rest of the line and
  // answers true; without one, to the line's end (NUL, LF or CR), false.
  // s starts with a byte that ends no line.
  bool SkipPast(std::string_view s) {
    const StopBytes first{{static_cast<unsigned char>(s[0])}};
    for (;; ++pos_) {
      SkipToLineEndOr(first);
      if (EndsLine(line_[pos_])) return false;
      if (Match(s)) {
        pos_ += s.size();
        return true;
      }
    }
  }
  // Moves the scan position to the first NUL, LF or CR.
  void SkipToLineEnd() { SkipToLineEndOr({}); }

  int kind_;

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
  const Derived& Self() const { return static_cast<const Derived&>(*this); }

  std::array<TTokenAttributes*, kMaxKinds> kindAttri_{};
  std::span<const KindRow> kinds_;
  std::array<TTokenAttributes*, 6> roles_{};
  CharSet identifierChars_;
  std::string_view sample_;
  DispatchTable dispatch_;
};

}  // namespace corvane
