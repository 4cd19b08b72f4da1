// What the scanner tests share: a line's tokens described as text, the
// loops over tables of lines and of token kinds, and the helpers that write
// words out for the keyword tables.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding.h"
#include "core/scanner.h"

namespace corvane::test {

// Scans one line (range as it stands) and describes its tokens as
// "Kind:text Kind:text ...", kinds by name.
inline std::string ScanLine(TCustomScanner& s, const std::string& line) {
  std::string out;
  s.SetLine(line, 1);
  while (!s.AtEndOfLine()) {
    if (!out.empty()) out += ' ';
    out += s.TokenKindName(s.TokenKind());
    out += ':';
    out += s.TokenText();
    s.Next();
  }
  return out;
}

// A line scanned from the scanner's initial range, and its tokens as
// ScanLine describes them.
struct Line {
  std::string line;
  std::string tokens;
};

// A line scanned from a range: its tokens and the range it leaves.
struct RangedLine {
  int rangeBefore;
  std::string line;
  std::string tokens;
  int rangeAfter;
};

// A line scanned from the initial range in an encoding, and its tokens.
struct EncodedLine {
  Encoding encoding;
  std::string line;
  std::string tokens;
};

// A line of a text scanned line after line from the initial range: its
// tokens and the range it leaves for the next line.
struct TextLine {
  std::string line;
  std::string tokens;
  int rangeAfter;
};

// The first token of a line scanned from a range: its kind and the name of
// the attribute it is shown with ("" for none).
struct KindCase {
  int rangeBefore;
  std::string line;
  std::string kind;
  std::string attribute;
};

inline void ExpectLines(TCustomScanner& s, std::span<const Line> cases) {
  for (const Line& c : cases) {
    s.ResetRange();
    EXPECT_EQ(ScanLine(s, c.line), c.tokens) << testing::PrintToString(c.line);
  }
}

inline void ExpectLines(TCustomScanner& s, std::span<const RangedLine> cases) {
  for (const RangedLine& c : cases) {
    s.SetRange(c.rangeBefore);
    EXPECT_EQ(s.GetRange(), c.rangeBefore) << "SetRange keeps the range it is given";
    EXPECT_EQ(ScanLine(s, c.line), c.tokens)
        << "from range " << c.rangeBefore << ": " << testing::PrintToString(c.line);
    EXPECT_EQ(s.GetRange(), c.rangeAfter)
        << "from range " << c.rangeBefore << ": " << testing::PrintToString(c.line);
  }
}

inline void ExpectLines(TCustomScanner& s, std::span<const EncodedLine> cases) {
  for (const EncodedLine& c : cases) {
    s.SetTextEncoding(c.encoding);
    s.ResetRange();
    EXPECT_EQ(ScanLine(s, c.line), c.tokens)
        << EncodingName(c.encoding) << ": " << testing::PrintToString(c.line);
  }
}

// The same lines in one encoding.
inline void ExpectLines(TCustomScanner& s, Encoding e, std::span<const RangedLine> cases) {
  SCOPED_TRACE(EncodingName(e));
  s.SetTextEncoding(e);
  ExpectLines(s, cases);
}

// Each text scanned by the scanner from its initial range, line after line.
inline void ExpectTexts(TCustomScanner& s, std::span<const std::vector<TextLine>> texts) {
  for (const std::vector<TextLine>& text : texts) {
    s.ResetRange();
    for (const TextLine& line : text) {
      EXPECT_EQ(ScanLine(s, line.line), line.tokens) << testing::PrintToString(line.line);
      EXPECT_EQ(s.GetRange(), line.rangeAfter) << testing::PrintToString(line.line);
    }
  }
}

inline void ExpectKinds(TCustomScanner& s, std::span<const KindCase> cases) {
  for (const KindCase& c : cases) {
    s.SetRange(c.rangeBefore);
    s.SetLine(c.line, 1);
    EXPECT_EQ(s.TokenKindName(s.TokenKind()), c.kind) << testing::PrintToString(c.line);
    const TTokenAttributes* a = s.TokenAttribute();
    EXPECT_EQ(a ? a->Name() : std::string(), c.attribute) << testing::PrintToString(c.line);
  }
}

// The words of a list separated by blanks.
inline std::vector<std::string> Words(std::string_view list) {
  std::vector<std::string> words;
  std::istringstream in{std::string(list)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

inline std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

inline std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace corvane::test
