// Every search path (portable, SSE2, AVX2 where the processor has it) over
// the same lines: short and long, lengths around the block sizes, the byte
// sought at every place, bytes from 0x80 on.
#include "core/byte_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "export/escaper.h"

namespace corvane {
namespace {

// Lines of every length up to 80 made of the fill byte, each with the byte
// put at every place (or nowhere), all NUL-terminated with nothing after
// the NUL (a copy of exactly that size, so a read past it shows under
// AddressSanitizer).
std::vector<std::string> Lines(const std::vector<char>& fills, const std::vector<char>& puts) {
  std::vector<std::string> lines;
  for (std::size_t length = 0; length <= 80; ++length)
    for (const char fill : fills)
      for (const char put : puts)
        for (std::size_t at = 0; at <= length; ++at) {
          std::string line(length, fill);
          if (at < length) line[at] = put;
          lines.push_back(line);
        }
  return lines;
}

const std::vector<char> kFills = {'a', ' ', '\t', '\x80', '\xff', '\x1f', '!'};
const std::vector<char> kPuts = {'/',    '*',    '\n',   '\r',   'x', ' ', '\x81', '\xe3',
                                 '\x0b', '\x21', '\x20', '\x01', '&', '<', '"'};

// A search over a heap copy holding just the line and its NUL.
template <class Search>
auto OnCopy(const std::string& line, std::size_t from, Search search) {
  std::unique_ptr<char[]> copy(new char[line.size() + 1]);
  std::memcpy(copy.get(), line.c_str(), line.size() + 1);
  return search(copy.get(), copy.get() + from, copy.get() + line.size());
}

TEST(ByteScan, EveryPathFindsWhatTheBytesSay) {
  const StopBytes stops{{'/', '*', 0x81}};
  const NeedleBytes needles{{'&', '<', '"', 0xe3}};
  for (const ByteScanPath* path : ByteScanPaths()) {
    SCOPED_TRACE(path->name);
    for (const std::string& line : Lines(kFills, kPuts)) {
      for (std::size_t from = 0; from <= line.size(); from += from < 3 ? 1 : 14) {
        std::size_t stop = from, blank = from;
        while (stop < line.size() && std::strchr("/*\n\r\x81", line[stop]) == nullptr) ++stop;
        while (blank < line.size()) {
          const auto c = static_cast<unsigned char>(line[blank]);
          if (c < 1 || c > 32 || c == '\n' || c == '\r') break;
          ++blank;
        }
        ASSERT_EQ(OnCopy(line, from,
                         [&](const char* b, const char* p, const char* e) {
                           return path->findStop(b, p, e, stops) - b;
                         }),
                  static_cast<long>(stop))
            << "findStop, line of " << line.size() << " from " << from;
        ASSERT_EQ(OnCopy(line, from,
                         [&](const char* b, const char* p, const char* e) {
                           return path->skipBlanks(b, p, e) - b;
                         }),
                  static_cast<long>(blank))
            << "skipBlanks, line of " << line.size() << " from " << from;
      }
      std::size_t needle = 0;
      while (needle < line.size() && std::strchr("&<\"\xe3", line[needle]) == nullptr) ++needle;
      // Without the NUL: findNeedle reads the n bytes only.
      std::unique_ptr<char[]> exact(new char[line.size() ? line.size() : 1]);
      std::memcpy(exact.get(), line.data(), line.size());
      ASSERT_EQ(path->findNeedle(exact.get(), line.size(), needles), needle)
          << "findNeedle, line of " << line.size();
      std::size_t high = 0;
      while (high < line.size() && static_cast<unsigned char>(line[high]) < 0x80) ++high;
      ASSERT_EQ(path->findHigh(exact.get(), line.size()), high)
          << "findHigh, line of " << line.size();
    }
  }
}

TEST(ByteScan, NoStopsButTheLineEnd) {
  for (const ByteScanPath* path : ByteScanPaths()) {
    SCOPED_TRACE(path->name);
    const std::string line(100, 'q');
    EXPECT_EQ(path->findStop(line.c_str(), line.c_str() + 3, line.c_str() + 100, {}) - line.c_str(),
              100);
  }
}

TEST(ByteScan, ChosenPathIsOneOfThem) {
  bool found = false;
  for (const ByteScanPath* path : ByteScanPaths()) found = found || path == &FastByteScan();
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Escaping tables shaped like the writers' ones: four bytes; control bytes
// and four; control and high bytes; more bytes than a search can seek,
// without and with control and high bytes.
std::vector<TEscaper> Tables() {
  std::vector<TEscaper> tables(5);
  for (const char c : std::string_view("&<>\""))
    tables[0].SetReplacement(static_cast<unsigned char>(c), "&x;");
  for (int c = 0; c < 0x20; ++c)
    if (c != '\t') tables[1].SetReplacement(static_cast<unsigned char>(c), "\xEF\xBF\xBD");
  for (const char c : std::string_view("&<>\x7f"))
    tables[1].SetReplacement(static_cast<unsigned char>(c), "[r]");
  for (int c = 0; c < 0x20; ++c) tables[2].SetReplacement(static_cast<unsigned char>(c), "^?");
  for (int c = 0x80; c < 0xA0; ++c)
    tables[2].SetReplacement(static_cast<unsigned char>(c), "~~~~~~");
  for (const char c : std::string_view("ab{}\\"))
    tables[3].SetReplacement(static_cast<unsigned char>(c), "\\\\");
  for (const char c : std::string_view("&'`{}\\\x01\x1f\x7f"))
    tables[4].SetReplacement(static_cast<unsigned char>(c), "\\x{}");
  for (int c = 0x80; c < 0xA0; ++c) tables[4].SetReplacement(static_cast<unsigned char>(c), "~");
  for (TEscaper& t : tables) t.PassMultiByteThrough();
  return tables;
}

TEST(EscapePaths, EveryPathWritesTheSameBytes) {
  const std::vector<char> fills = {'q', '\t', '\x85', '\xe3', ' '};
  const std::vector<char> puts = {'&', '"', '\x01', '\t', '\x7f', '\x90', '\xff', 'a', '{', '\0'};
  const std::vector<TEscaper> tables = Tables();
  for (std::size_t t = 0; t < tables.size(); ++t) {
    for (const std::string& run : Lines(fills, puts)) {
      // Twice, so that a run holds two of the byte put as well.
      for (const std::string& text : {run, run + run}) {
        std::unique_ptr<char[]> exact(new char[text.size() ? text.size() : 1]);
        std::memcpy(exact.get(), text.data(), text.size());
        ByteBuffer want;
        tables[t].EscapeBytesBy(*TEscaper::BytePaths()[0], want, exact.get(), text.size());
        for (const TEscaper::BytePath* path : TEscaper::BytePaths()) {
          ByteBuffer got;
          tables[t].EscapeBytesBy(*path, got, exact.get(), text.size());
          ASSERT_EQ(got.view(), want.view())
              << path->name << ", table " << t << ", run of " << text.size();
        }
      }
    }
  }
}

TEST(EscapePaths, PortablePathFollowsTheTable) {
  const std::vector<TEscaper> tables = Tables();
  ByteBuffer out;
  tables[1].EscapeBytesBy(*TEscaper::BytePaths()[0], out, "a<\x01\t\x7f", 5);
  EXPECT_EQ(out.view(), "a[r]\xEF\xBF\xBD\t[r]");
}

}  // namespace
}  // namespace corvane
