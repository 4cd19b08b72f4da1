// The scanning protocol every configured scanner must keep, on random lines:
// tokens tile the line up to its first NUL, every token advances, every
// reported kind has a name, and a line scanned again from its saved start
// range gives the same tokens and end range.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "app/catalogue.h"

namespace corvane {
namespace {

struct Token {
  int start;
  int kind;
  std::string text;
  const TTokenAttributes* attr;
  bool operator==(const Token&) const = default;
};

std::vector<Token> ScanChecked(TCustomScanner& s, const std::string& line, int number) {
  std::vector<Token> tokens;
  s.SetLine(line, number);
  std::size_t covered = 0;
  const std::size_t visible = std::min(line.size(), std::strlen(line.c_str()));
  while (!s.AtEndOfLine()) {
    const std::string_view text = s.TokenText();
    EXPECT_EQ(static_cast<std::size_t>(s.TokenStart()), covered);
    EXPECT_FALSE(s.TokenKindName(s.TokenKind()).empty()) << s.TokenKind();
    tokens.push_back({s.TokenStart(), s.TokenKind(), std::string(text), s.TokenAttribute()});
    covered += text.size();
    // Zero-length tokens are allowed, but never without end.
    if (tokens.size() > 4 * visible + 8) {
      ADD_FAILURE() << "scanning does not advance on " << testing::PrintToString(line);
      break;
    }
    s.Next();
  }
  EXPECT_EQ(covered, visible) << testing::PrintToString(line);
  EXPECT_EQ(s.TokenKindName(s.TokenKind()), "EndOfLine");
  return tokens;
}

std::string RandomLine(std::mt19937& rng) {
  static const std::string kPieces[] = {"'",
                                        "\"",
                                        "(*",
                                        "*)",
                                        "{",
                                        "}",
                                        "{$",
                                        "//",
                                        "/*",
                                        "*/",
                                        "<",
                                        ">",
                                        "<!--",
                                        "-->",
                                        "&",
                                        ";",
                                        "=",
                                        "[",
                                        "]",
                                        "#",
                                        "$",
                                        "@@",
                                        "..",
                                        ".",
                                        "0x1F",
                                        "1.5e-3",
                                        "12",
                                        " ",
                                        "\t",
                                        "\r",
                                        "\n",
                                        "asm",
                                        "end",
                                        "property",
                                        "read",
                                        "exports",
                                        "name",
                                        "begin",
                                        "<?",
                                        "?>",
                                        "\\",
                                        "\x82\xa0",
                                        "\xe3\x81\x82",
                                        "\x82",
                                        "\xff",
                                        "abc",
                                        "_x1",
                                        "E",
                                        "+",
                                        "-",
                                        std::string(1, '\0')};
  std::uniform_int_distribution<int> count(0, 14), pick(0, std::size(kPieces) - 1), byte(1, 255),
      mode(0, 5);
  std::string line;
  for (int n = count(rng); n > 0; --n)
    line += mode(rng) == 0 ? std::string(1, static_cast<char>(byte(rng))) : kPieces[pick(rng)];
  return line;
}

TEST(ScannerContract, RandomLinesForEveryInstance) {
  const TScannerCatalogue catalogue;
  for (std::size_t i = 0; i < catalogue.Owner().ComponentCount(); ++i) {
    auto* s = dynamic_cast<TCustomScanner*>(catalogue.Owner().Component(i));
    if (s == nullptr) continue;
    SCOPED_TRACE(s->Name());
    for (Encoding e : {Encoding::ShiftJis, Encoding::Utf8}) {
      s->SetTextEncoding(e);
      std::mt19937 rng(12345);
      s->ResetRange();
      for (int n = 1; n <= 3000; ++n) {
        const std::string line = RandomLine(rng);
        const int before = s->GetRange();
        const std::vector<Token> tokens = ScanChecked(*s, line, n);
        const int after = s->GetRange();
        s->SetRange(before);
        EXPECT_EQ(ScanChecked(*s, line, n), tokens);
        EXPECT_EQ(s->GetRange(), after);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace corvane
