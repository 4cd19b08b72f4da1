/*
 * Checks the table-driven scanner base by running a tiny language through it, and the operator
 * table on its own. The TinyScanner constructor fills in attributes, kind names, roles and a
 * first-byte dispatch table; its rules then set kind_ and move pos_ past the token. Tokens()
 * drives a scanner over one line and flattens the result into a string, so a test compares kinds
 * and token boundaries at once. The remaining tests cover tab handling and lookups with indexes
 * out of range.
 */
#include "core/table_scanner.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

// A small language on the shared base: words, "//" and "(* *)" comments
// (the latter ending at the line's end when not closed), "=" and "==" as
// symbols, tabs apart from other blanks when asked, anything else one
// byte of its own.
class TinyScanner : public TTableScanner<TinyScanner> {
 public:
  // The values index kKinds below, so both lists must keep the same order: TokenKindName(1) is
  // "Comment" because that is row 1.
  enum Kind : int { Word, Comment, EndOfLine, Space, Symbol, Other };

  explicit TinyScanner(bool tabsApart = false) {
    WordAttri = AddAttribute("Word");
    CommentAttri = AddAttribute("Comment");
    SpaceAttri = AddAttribute("Space");
    SymbolAttri = AddAttribute("Symbol");
    ConnectAttributes();
    // Rows hold pointers to members, not attributes, so one constant table serves every instance
    // although each has attributes of its own.
    static constexpr KindRow kKinds[] = {
        {"Word", &TinyScanner::WordAttri},
        {"Comment", &TinyScanner::CommentAttri},
        {"EndOfLine", nullptr},
        {"Space", &TinyScanner::SpaceAttri},
        {"Symbol", &TinyScanner::SymbolAttri},
        {"Other", nullptr},
    };
    SetKinds(kKinds);
    SetRoles({CommentAttri, WordAttri, nullptr, nullptr, SpaceAttri, SymbolAttri});
    // Order matters: "/=" is a set of two bytes, and the following "/" entry takes the slash back
    // from SymbolRule. Fill comes first because it covers every byte.
    Dispatch()
        .Fill(&TinyScanner::OtherRule)
        .On('a', 'z', &TinyScanner::WordRule)
        .On("/=", &TinyScanner::SymbolRule)
        .On("/", &TinyScanner::SlashRule)  // later calls win
        .On("(", &TinyScanner::ParenRule)
        .LineAndBlanks(tabsApart ? &TinyScanner::TabApartSpaceRule : &TinyScanner::SpaceRule);
  }

  TTokenAttributes *WordAttri, *CommentAttri, *SpaceAttri, *SymbolAttri;

 private:
  void WordRule() {
    kind_ = Word;
    while (Peek() >= 'a' && Peek() <= 'z') ++pos_;
  }
  void SlashRule() {
    // A lone "/" was routed here too, so it is handed on as a symbol.
    if (!Match("//")) return SymbolRule();
    kind_ = Comment;
    SkipToLineEnd();
  }
  void ParenRule() {
    if (!Match("(*")) return OtherRule();
    kind_ = Comment;
    // Steps over the opener first, so its star cannot also close the comment: "(*)" stays open to
    // the line's end, while "(**)" is complete.
    pos_ += 2;
    SkipPast("*)");
  }
  void SymbolRule() {
    kind_ = Symbol;
    // Takes at most two bytes, so "===" would give "==" and then "=".
    pos_ += Match("==") ? 2 : 1;
  }
  void OtherRule() {
    kind_ = Other;
    ++pos_;
  }
};

// "kind:text" per token, kinds by name.
std::string Tokens(TCustomScanner& s, const char* line) {
  std::string out;
  // SetLine already scans the first token, so the loop reads before it calls Next().
  s.SetLine(line, 1);
  while (!s.AtEndOfLine()) {
    // The blank added after each token means "Space:" followed by two blanks is a one-blank token.
    out += std::string(s.TokenKindName(s.TokenKind())) + ":" + std::string(s.TokenText()) + " ";
    s.Next();
  }
  return out;
}

TEST(TableScanner, DispatchesByFirstByteWithLaterRulesWinning) {
  TinyScanner s;
  EXPECT_EQ(Tokens(s, "ab == c/d // rest\r\nx"),
            "Word:ab Space:  Symbol:== Space:  Word:c Symbol:/ Word:d Space:  Comment:// rest "
            "Space:\r\n Word:x ");
  EXPECT_EQ(Tokens(s, "\t \x01=\x7f\xff"), "Space:\t \x01 Symbol:= Other:\x7f Other:\xff ");
  EXPECT_EQ(Tokens(s, "\n\r\ra"), "Space:\n Space:\r Space:\r Word:a ");
  EXPECT_EQ(Tokens(s, ""), "");
}

TEST(TableScanner, SkipPastStopsAfterTheTextOrAtTheLinesEnd) {
  TinyScanner s;
  EXPECT_EQ(Tokens(s, "(*a*)b(**)(*)"), "Comment:(*a*) Word:b Comment:(**) Comment:(*) ");
  EXPECT_EQ(Tokens(s, "(* a *"), "Comment:(* a * ");
  // The open comment is not carried over the line break, so the closer on the next line falls
  // apart into two Other tokens.
  EXPECT_EQ(Tokens(s, "(* a\r\n*) b"), "Comment:(* a Space:\r\n Other:* Other:) Space:  Word:b ");
  EXPECT_EQ(Tokens(s, "(* a\n*) b"), "Comment:(* a Space:\n Other:* Other:) Space:  Word:b ");
}

TEST(TableScanner, OperatorsAreTheLongestFormOfTheirRow) {
  static constexpr OperatorTable kOperators({
      {'<', {"<<=", "<=>", "<<", "<=", "<"}},
      {'-', {"->", "-"}},
      {';', {";"}},
  });
  EXPECT_EQ(kOperators.FirstBytes(), "<-;");
  // The length is that of the longest listed form that fits: "<=<" gives 2, since "<=" is in the
  // row but the three bytes together are not.
  const std::pair<const char*, std::size_t> cases[] = {
      {"<<=x", 3}, {"<=>", 3}, {"<<", 2}, {"<=", 2}, {"<", 1},  {"<>", 1},   {"<=<", 2},
      {"<<<", 2},  {"->>", 2}, {"-", 1},  {"-<", 1}, {";;", 1}, {"<\n=", 1},
  };
  for (const auto& [text, length] : cases) EXPECT_EQ(kOperators.LengthAt(text), length) << text;
}

TEST(TableScanner, TabsCanStartBlankRunsOfTheirOwn) {
  TinyScanner s(true);
  // Each tab starts a new token and blanks after it join it: the run splits into one blank, one
  // tab, then a tab with a blank.
  EXPECT_EQ(Tokens(s, "a \t\t b"), "Word:a Space:  Space:\t Space:\t  Word:b ");
}

TEST(TableScanner, KindTableAndRolesAnswerTheScannersQuestions) {
  TinyScanner s;
  const std::string names[] = {"Word", "Comment", "EndOfLine", "Space", "Symbol", "Other"};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(s.TokenKindName(k), names[k]);
  EXPECT_EQ(s.TokenKindName(6), "");
  EXPECT_EQ(s.TokenKindName(-1), "");

  const std::pair<const char*, TTokenAttributes*> attributeOf[] = {{"w", s.WordAttri},
                                                                   {"//", s.CommentAttri},
                                                                   {" ", s.SpaceAttri},
                                                                   {"=", s.SymbolAttri},
                                                                   {"#", nullptr}};
  for (const auto& [line, attribute] : attributeOf) {
    s.SetLine(line, 1);
    EXPECT_EQ(s.TokenAttribute(), attribute) << line;
  }
  s.SetLine("", 1);
  EXPECT_TRUE(s.AtEndOfLine());
  EXPECT_EQ(s.TokenAttribute(), nullptr);

  const TTokenAttributes* roles[] = {s.CommentAttri, s.WordAttri,  nullptr,
                                     nullptr,        s.SpaceAttri, s.SymbolAttri};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(s.DefaultAttribute(r), roles[r]) << r;
  // Null is also the answer for roles 2 and 3, which exist but have no attribute.
  EXPECT_EQ(s.DefaultAttribute(6), nullptr);
  EXPECT_EQ(s.DefaultAttribute(-1), nullptr);
}

}  // namespace
}  // namespace corvane
