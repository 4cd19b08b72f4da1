// The token dump of `corvane tokens`: one row per token and one row per end
// of line, in a fixed format that other tools parse.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scanner.h"

namespace corvane {

// Splits text into lines at CR LF, LF or CR. A line break at the very end
// does not start a further line; an empty text has no lines.
std::vector<std::string_view> SplitLines(std::string_view text);

// Calls fn(line) for each line, as SplitLines would give them, without
// building the list.
template <class Fn>
void ForEachLine(std::string_view text, Fn&& fn) {
  std::size_t start = 0;
  const std::size_t n = text.size();
  while (start < n) {
    std::size_t end = start;
    while (end < n && text[end] != '\n' && text[end] != '\r') ++end;
    fn(text.substr(start, end - start));
    if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

// Appends the token text with the dump's escapes: backslash, TAB, LF and CR
// as \\ \t \n \r; other bytes below 0x20, 0x7F and bytes from 0x80 as \xHH.
void AppendEscapedTokenText(std::string& out, std::string_view text);

// The size of out past which a dump calls its flush.
inline constexpr std::size_t kDumpChunk = std::size_t{1} << 16;

// Scans one NUL-terminated line (range as it stands) and appends its dump.
// When flush is given it is called with out whenever out has grown past
// kDumpChunk, in the middle of the line and of a long token too, and should
// empty it: the dump of a line of any length then takes a few chunks of
// memory.
void DumpLine(TCustomScanner& scanner, const char* line, int number, std::string& out,
              const std::function<void(std::string&)>& flush = {});

// Scans every line of text with the scanner (ResetRange once before the
// first) and appends the dump to out, calling flush as DumpLine does.
void DumpTokens(TCustomScanner& scanner, std::string_view text, std::string& out,
                const std::function<void(std::string&)>& flush = {});

}  // namespace corvane
