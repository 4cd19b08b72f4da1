// The token dump of `corvane tokens` streamed: a line of any length, or a
// token of any length, is dumped a chunk at a time, to the same bytes.
#include "app/token_dump.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "app/catalogue.h"
#include "cli_run.h"
#include "test_util.h"

namespace corvane {
namespace {

// Lines whose dump is many chunks: many tokens, one long comment of bytes
// that are escaped four times their size, and a long line after short ones.
TEST(TokenDump, FlushesWithinALineAndAToken) {
  const std::string manyTokens = [] {
    std::string s;
    for (int i = 0; i < 40000; ++i) s += "ab := 12; ";
    return s;
  }();
  const std::string longComment = "{" + std::string(300000, '\x01') + "\\}";
  const std::string cases[] = {
      manyTokens,
      longComment,
      "x;\r\ny\n" + longComment + "\n" + manyTokens + "\nend.",
  };
  const TScannerCatalogue catalogue;
  TCustomScanner& scanner = *catalogue.Instance("PASCAL");
  for (const std::string& text : cases) {
    std::string whole;
    DumpTokens(scanner, text, whole);

    std::string streamed, out;
    std::size_t largest = 0;
    int flushes = 0;
    DumpTokens(scanner, text, out, [&](std::string& dump) {
      largest = std::max(largest, dump.size());
      ++flushes;
      streamed += dump;
      dump.clear();
    });
    largest = std::max(largest, out.size());
    streamed += out;
    EXPECT_EQ(streamed, whole) << text.size();
    // A chunk, and at most one slice of a token's escaped text or one row
    // beyond it.
    EXPECT_LE(largest, 2 * kDumpChunk) << text.size();
    EXPECT_GE(flushes, static_cast<int>(whole.size() / (2 * kDumpChunk))) << text.size();
  }
}

// `corvane tokens` on one line of 16 MB (about 350 MB of dump) in 64 MB of
// address space: written as it is made, not held.
TEST(TokenDump, CommandLineDumpsALongLineInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
  test::TempDir dir;
  std::string line;
  line.reserve(16u << 20);
  while (line.size() < (16u << 20)) line += "ab := 12; ";
  test::WriteFile(dir / "in.pas", line + "\n");
  const std::string in = dir / "in.pas";
  const test::Result r = test::RunCorvane({"tokens", in}, "", [] {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) ::_exit(126);
    const struct rlimit limit = {64u << 20, 64u << 20};
    ::setrlimit(RLIMIT_AS, &limit);
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
#endif
}

}  // namespace
}  // namespace corvane
