// libFuzzer target over every scanner instance.
//
// Input: byte 0 picks the scanner and the encoding, bytes 1-4 a starting
// range (any 32-bit value, or the scanner's reset state), the rest is text
// split into lines and scanned in order with the range carried along.
//
// Checked for every line: the tokens tile the line up to its first NUL with
// no gap or overlap, each token starts where the one before ended, scanning
// ends within a bound proportional to the line's length, token kinds have
// names and attributes belong to the scanner; and a line that starts in one
// of the scanner's states ends in one of them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/catalogue.h"
#include "app/token_dump.h"
#include "fuzz/fuzz_check.h"

using namespace corvane;

namespace {

// The states each scanner can carry from one line to the next.
struct RangeSet {
  std::string_view instance;
  std::initializer_list<int> values;
};
const RangeSet kRanges[] = {
    {"CPP", {0, 1, 2, 3, 4, 5, 7, 10, 11}},
    {"PASCAL", {1, 2, 3, 4, 5, 6, 7, 8}},
    {"HTML", {0, 1, 2, 3, 4, 5, 7}},
    {"SEHTML", {0, 1, 2, 3, 4, 5, 7}},
    {"XML", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
    {"BORLANDFORM", {1, 2}},
    {"JAVA", {1, 2, 3}},
    {"JAVASCRIPT", {0, 1}},
    {"PHP", {0, 1, 2, 3}},
};

bool IsState(const TCustomScanner& scanner, int range) {
  for (const RangeSet& r : kRanges)
    if (r.instance == scanner.Name()) {
      for (int v : r.values)
        if (v == range) return true;
      return false;
    }
  return range == 0;  // scanners without states keep 0
}

bool OwnsAttribute(const TCustomScanner& scanner, const TTokenAttributes* attribute) {
  if (attribute == nullptr) return true;
  for (int i = 0; i < scanner.AttributeCount(); ++i)
    if (scanner.AttributeAt(i) == attribute) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TScannerCatalogue catalogue;
  if (size < 5) return 0;
  const std::size_t count = catalogue.Owner().ComponentCount();
  auto* scanner =
      dynamic_cast<TCustomScanner*>(catalogue.Owner().Component((data[0] >> 2) % count));
  if (scanner == nullptr) return 0;
  scanner->SetTextEncoding((data[0] & 1) ? Encoding::Utf8 : Encoding::ShiftJis);
  // Bit 1: lines split at LF only, so a lone CR stays inside a line.
  const bool lfOnly = (data[0] & 2) != 0;
  std::int32_t start;
  std::memcpy(&start, data + 1, 4);
  bool inState = true;
  scanner->ResetRange();
  if (!IsState(*scanner, scanner->GetRange())) Fail("the reset state is not a state");
  if (start % 3 != 0) {  // two thirds of the inputs start from a given range
    scanner->SetRange(start);
    inState = IsState(*scanner, scanner->GetRange());
  }

  const std::string_view text(reinterpret_cast<const char*>(data + 5), size - 5);
  std::string line;
  int number = 0;
  auto scanLine = [&](std::string_view bytes) {
    line.assign(bytes);
    scanner->SetLine(line, ++number);
    const std::size_t visible = std::strlen(line.c_str());
    std::size_t covered = 0, tokens = 0;
    while (!scanner->AtEndOfLine()) {
      if (static_cast<std::size_t>(scanner->TokenStart()) != covered)
        Fail("a token does not start where the one before ended");
      const std::string_view token = scanner->TokenText();
      if (token.data() != line.c_str() + covered) Fail("token text is not the line's own bytes");
      covered += token.size();
      if (covered > visible) Fail("a token reaches past the end of the line");
      if (scanner->TokenKindName(scanner->TokenKind()).empty()) Fail("a token kind without name");
      if (!OwnsAttribute(*scanner, scanner->TokenAttribute()))
        Fail("a token attribute the scanner does not own");
      // An empty token may change the state; a few in a row are allowed,
      // but scanning must end within a bound of the line's length.
      if (++tokens > 4 * visible + 8) Fail("scanning the line does not end");
      scanner->Next();
    }
    if (covered != visible) Fail("the tokens do not cover the line");
    if (scanner->TokenStart() != static_cast<int>(visible))
      Fail("the end of line is not at its end");
    if (inState && !IsState(*scanner, scanner->GetRange()))
      Fail("a line ends in a state the scanner does not have");
  };
  if (lfOnly) {
    std::size_t begin = 0;
    while (begin <= text.size()) {
      const std::size_t end = std::min(text.find('\n', begin), text.size());
      scanLine(text.substr(begin, end - begin));
      begin = end + 1;
    }
  } else {
    ForEachLine(text, scanLine);
  }
  // A range taken from the end of a line and given back continues the same.
  const int range = scanner->GetRange();
  scanner->SetRange(range);
  if (scanner->GetRange() != range) Fail("SetRange(GetRange()) changes the range");
  return 0;
}
