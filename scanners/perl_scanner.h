// Scanner for Perl source. Besides plain keywords it tells apart word
// operators ("eq", "and"), pragma names ("strict") and the special variables
// ("$_", "$ARGV", "@INC"); operators made of punctuation get their full
// length ("**=", "<=>", "||="). Nothing is carried between lines: strings and
// comments end with their line, and embedded documentation, here-documents
// and quote-like operators are scanned as ordinary code.
//
// At the current syntax level (perl_current.cpp) sigils make variables,
// quote-like operators, strings and regular expressions run across lines,
// here-documents, embedded documentation and the data section after
// __END__ carry over in the range.
#pragma once

#include <array>
#include <cstddef>

#include "core/keyword_table.h"
#include "core/table_scanner.h"

namespace corvane {

class TPerlScanner : public TTableScanner<TPerlScanner> {
 public:
  enum Kind : int {
    Comment,
    Identifier,
    Keyword,
    EndOfLine,
    Number,
    Operator,
    Pragma,
    Space,
    String,
    Symbol,
    Unknown,
    Variable,
    // The current syntax's own kinds.
    Regex,
    HereDoc,
    Documentation,
    Data,
  };

  // What a line starts in at the current level: the low four bits of the
  // range. The rest holds the construct's details (see perl_current.cpp).
  enum State : int {
    Normal = 0,
    InPod = 1,
    InData = 2,
    InPodInData = 3,
    InHereDoc = 4,
    InQuote = 5,
  };

  TPerlScanner();

  bool OffersCurrentSyntax() const override { return true; }
  int GetRange() const override { return range_; }
  void SetRange(int value) override {
    if (current_) range_ = value;
  }
  void ResetRange() override { range_ = Normal; }
  // A here-document's range shows its pending terminators.
  void AppendRange(int range, std::string& out) const override;
  // Classic scans by the dispatch table alone; current first looks at what
  // the line carries over and at what came before the token.
  void Next() override {
    tokenPos_ = pos_;
    if (current_)
      CurrentNext();
    else
      ScanToken();
  }

  std::string_view LanguageName() const override { return "Perl"; }

  TTokenAttributes* CommentAttri;
  TTokenAttributes* IdentifierAttri;
  TTokenAttributes* InvalidAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* OperatorAttri;
  TTokenAttributes* PragmaAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;
  TTokenAttributes* SymbolAttri;
  TTokenAttributes* VariableAttri;
  // Current syntax only.
  TTokenAttributes* RegexAttri;
  TTokenAttributes* HereDocAttri;
  TTokenAttributes* DocumentationAttri;
  TTokenAttributes* DataAttri;

 protected:
  void SyntaxChanged() override;

 private:
  // The byte sum of the longest keyword, "$FORMAT_LINE_BREAK_CHARACTERS";
  // words that sum to more are never keywords.
  static constexpr int kMaxHash = 2167;

  void CommentRule();
  void InterpolatedStringRule();
  void LiteralStringRule();
  void WordRule();
  void NumberRule();
  void OperatorRule();
  void SymbolRule();
  void UnknownRule();

  // Gives the kind of the word run at the scan position and moves past it.
  void LookUpWord();

  // --- Current syntax (perl_current.cpp) ---
  void BuildClassicDispatch();
  void BuildCurrentDispatch();
  void CurrentNext();
  // A line's first token when it starts inside a carried construct; false
  // when the line is to be scanned as code from its start.
  bool ContinueCarried();
  void CurrentEndOfLineRule();
  void QuoteRule();  // ", ' and `
  void ScalarRule();
  void ScalarToken();
  void ArrayRule();
  void ArrayToken();
  void AfterSigil();
  void CurrentOperatorRule();
  void CurrentSymbolRule();
  void WordToken();
  void NumberToken();
  void HashRule();
  void AmpersandRule();
  void CurrentWordRule();
  void CurrentNumberRule();
  void SlashRule();
  void LessRule();
  void EqualsRule();
  void StarRule();
  // Scans a quoted body from the scan position, the quote's details in
  // quote_; true when it closed on this line.
  bool ScanQuoteBody();
  void StartQuote(char open, bool regex, bool twoParts);
  bool TryHereDoc();
  void SkipName();
  bool WordIsQuoteLike(std::size_t length, std::size_t end);

  // What the token before says about the next one: 0 a term may start (a
  // "/" opens a pattern), 1 after a bare word (a "<<" followed by a name
  // still opens a here-document), 2 after a value (operators follow), 3
  // after "->" (a method name, a postfix dereference).
  int valueBefore_ = 0;
  bool current_ = false;
  int range_ = Normal;
  // The quote-like construct being scanned.
  struct Quote {
    char close = 0;
    char open = 0;  // 0 unless the delimiters are a bracket pair
    int depth = 0;
    bool regex = false;
    bool secondPart = false;  // s///, tr///, y///: a replacement follows
    bool awaitingOpen = false;
  } quote_;
  // Here-documents opened on this line, to start on the next: for each a
  // flag byte and the terminator, separated by LF.
  std::array<char, 256> pending_{};
  std::size_t pendingLength_ = 0;

  KeywordRoutineTable<kMaxHash> keywords_;
};

}  // namespace corvane
