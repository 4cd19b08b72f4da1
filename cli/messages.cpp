/*
 * Escapes text for the terminal and writes the program's messages and output. Report and Warn pass
 * their message through Printable before WriteErr, while WriteErr and WriteOut send their bytes
 * unchanged. Only WriteOut reports a failed write, by throwing.
 */
#include "cli/messages.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/encoding.h"
#include "core/errors.h"
#include "core/file_io.h"

namespace corvane {

namespace {

// Always writes three digits, so a digit that follows in the text cannot be read as part of the
// escape: 0x1B gives \033.
void AppendOctal(std::string& out, unsigned char c) {
  out += '\\';
  out += static_cast<char>('0' + (c >> 6));
  out += static_cast<char>('0' + ((c >> 3) & 7));
  out += static_cast<char>('0' + (c & 7));
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c >= 0x20 && c < 0x7F) {
      if (c == '\\') out += '\\';
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      static constexpr char kNamed[] = "abtnvfr";  // \a (7) to \r (13)
      if (c >= 7 && c <= 13) {
        out += '\\';
        out += kNamed[c - 7];
      } else {
        AppendOctal(out, c);  // other controls and DEL
      }
      ++i;
      continue;
    }
    const std::size_t len = ValidUtf8Sequence(p + i, n - i);
    // U+0080 to U+009F are the C1 controls, encoded C2 80 to C2 9F.
    if (len == 0 || (len == 2 && c == 0xC2 && p[i + 1] < 0xA0)) {
      // One byte is escaped and the scan resumes at the next: C2 9B gives \302, then the lone 9B
      // fails the check and gives \233.
      AppendOctal(out, c);
      ++i;
      continue;
    }
    out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

void WriteErr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void Report(std::string_view message) {
  WriteErr("corvane: " + Printable(message) + "\n");
}

void Warn(std::string_view message) {
  WriteErr("corvane: warning: " + Printable(message) + "\n");
}

void WriteOut(std::string_view bytes) {
  // WriteAll gives zero on success, otherwise an errno value for strerror.
  if (const int err = WriteAll(STDOUT_FILENO, bytes))
    throw Error(std::string("Cannot write the output. ") + std::strerror(err));
}

}  // namespace corvane
