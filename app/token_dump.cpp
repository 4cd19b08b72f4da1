/*
 * Turns text into tab-separated rows by running a scanner over it line by line. DumpTokens cuts
 * the text and passes the lines on to DumpLine, which walks the tokens and closes the line with an
 * end row. All of them append to one output string; once it reaches kDumpChunk bytes it goes to
 * the flush callback, if there is one. The scanner's range carries over between lines, so they
 * must be dumped in order.
 */
#include "app/token_dump.h"

#include <charconv>

namespace corvane {

// The views point into text, whose bytes must outlive the list.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  ForEachLine(text, [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

void AppendEscapedTokenText(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char ch : text) {
    // Where char is signed, a byte such as 0xE3 would be negative and index kHex out of bounds;
    // unsigned, it gives 14 and 3, hence \xe3.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
}

namespace {

void AppendInt(std::string& out, long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

void DumpLine(TCustomScanner& scanner, const char* line, int number, std::string& out,
              const std::function<void(std::string&)>& flush) {
  // A long token's text is escaped in slices, each at most four times its
  // size, so that out never holds much more than a chunk.
  constexpr std::size_t kSlice = kDumpChunk / 4;
  const auto flushIfLarge = [&] {
    if (flush && out.size() >= kDumpChunk) flush(out);
  };
  scanner.SetLine(line, number);
  while (!scanner.AtEndOfLine()) {
    AppendInt(out, number);
    out += '\t';
    AppendInt(out, scanner.TokenStart());
    out += '\t';
    const int kind = scanner.TokenKind();
    AppendInt(out, kind);
    out += '\t';
    out += scanner.TokenKindName(kind);
    out += '\t';
    const TTokenAttributes* attr = scanner.TokenAttribute();
    out += attr ? std::string_view(attr->Name()) : std::string_view("-");
    out += '\t';
    const std::string_view text = scanner.TokenText();
    if (!flush || text.size() <= kSlice) {
      AppendEscapedTokenText(out, text);
    } else {
      // A slice may cut a multibyte character in two, which changes nothing: bytes are escaped one
      // by one.
      for (std::size_t i = 0; i < text.size(); i += kSlice) {
        AppendEscapedTokenText(out, text.substr(i, kSlice));
        flushIfLarge();
      }
    }
    out += '\n';
    flushIfLarge();
    scanner.Next();
  }
  // Even an empty line gets this row, with the range left after its last token.
  AppendInt(out, number);
  out += "\teol\t";
  scanner.AppendRange(scanner.GetRange(), out);
  out += '\n';
  flushIfLarge();
}

void DumpTokens(TCustomScanner& scanner, std::string_view text, std::string& out,
                const std::function<void(std::string&)>& flush) {
  scanner.ResetRange();
  std::string line;  // the scanner needs NUL-terminated text
  int number = 0;
  ForEachLine(text, [&](std::string_view bytes) {
    line.assign(bytes);
    DumpLine(scanner, line.c_str(), ++number, out, flush);
  });
}

}  // namespace corvane
