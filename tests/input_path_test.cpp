// The command line's input path: the first pass over the input, the line
// reader with its mapped long lines, the second pass that converts exactly
// what the first one read or fails, the copying of inputs that cannot be
// read twice, and the memory a conversion takes on long lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/catalogue.h"
#include "app/line_reader.h"
#include "app/token_dump.h"
#include "cli/convert_io.h"
#include "cli/input.h"
#include "cli_run.h"
#include "core/encoding.h"
#include "core/errors.h"
#include "export/parallel_export.h"
#include "test_util.h"

namespace corvane {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

using test::Result;
using test::RunCorvane;

// Small reads, so that block and chunk ends come with small inputs; a
// line is mapped from longLine bytes on, one page at a time.
ConvertInputOptions Small(std::size_t block, std::size_t chunk, std::size_t longLine) {
  ConvertInputOptions o;
  o.block = block;
  o.reader.chunk = chunk;
  o.reader.longLine = longLine;
  o.reader.window = 1;
  return o;
}

// Converts the input as `corvane convert --lang PASCAL` does (built-in
// colours), handing the HTML to write; runs the first pass unless it ran
// (every input it is given then is valid UTF-8).
void Convert(ConvertInput& input, const std::function<void(std::string_view)>& write) {
  static const TScannerCatalogue catalogue;
  const bool utf8 = input.Checked() || input.CheckAndDetectUtf8();
  ConvertLines(catalogue, *catalogue.FindOffered("PASCAL"), OutputLook{},
               utf8 ? Encoding::Utf8 : Encoding::ShiftJis, input, write);
}

std::string Convert(ConvertInput& input) {
  std::string out;
  Convert(input, [&](std::string_view b) { out.append(b); });
  return out;
}

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// Writes a NUL over the byte at that offset, keeping the modification
// time, so that only the NUL itself can tell.
void PutNulKeepingTime(const std::string& path, std::size_t offset) {
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_EQ(::pwrite(fd, "", 1, static_cast<off_t>(offset)), 1);
  ::close(fd);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Writes another byte over the one at that offset and puts the modification
// time back: only the change time (a writer cannot set it) tells. The file
// systems' clock is coarse, so the write waits for it to move on.
void ChangeByteKeepingTime(const std::string& path, std::size_t offset) {
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int fd = ::open(path.c_str(), O_RDWR);
  char byte = 0;
  ASSERT_EQ(::pread(fd, &byte, 1, static_cast<off_t>(offset)), 1);
  byte = byte == 'q' ? 'r' : 'q';
  ASSERT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(offset)), 1);
  ::close(fd);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Puts another file of the same size and times in the file's place, as an
// editor saving through a rename does.
void ReplaceKeepingTime(const std::string& path) {
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  std::string bytes = test::ReadFile(path);
  bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'q' ? 'r' : 'q';
  const std::string fresh = path + ".new";
  test::WriteFile(fresh, bytes);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, fresh.c_str(), times, 0), 0);
  ASSERT_EQ(::rename(fresh.c_str(), path.c_str()), 0);
}

std::string ChangedMessage(const std::string& path) {
  return "\"" + path + "\" changed while it was being converted; the conversion was abandoned";
}

TEST(InputPath, FirstPassTellsUtf8WhereverBlocksEnd) {
  test::TempDir dir;
  const std::string path = dir / "in.txt";
  std::vector<std::string> texts = {
      "あいう",
      "a\xF0\x9F\x98\x80"
      "b\xF0\x9F\x98\x80",
      "\xC3\xA9\xC3\xA9\xC3",  // cut short at the end
      "\xE3\x81",
      "x\xE3\x41\x82",  // a lead byte without its continuation
      "\xC0\xAF",       // overlong
      "\xED\xA0\x80",   // surrogate
      "\xF4\x90\x80\x80",
      "\x82\xA0\x82\xA2\x82\xA4",  // Shift-JIS
      "\x80"
      "abc",
      "abc\xF5\x80\x80",
  };
  // And random runs of lead, continuation and ASCII bytes.
  std::mt19937 random(7);
  const char bytes[] = "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80\xFF\x82\xA0";
  for (int i = 0; i < 300; ++i) {
    std::string t;
    for (std::size_t n = random() % 24; n > 0; --n) t += bytes[random() % (sizeof bytes - 1)];
    texts.push_back(t);
  }
  for (const std::string& text : texts) {
    test::WriteFile(path, text);
    for (std::size_t block = 1; block <= 6; ++block) {
      ConvertInput input(path, Small(block, 4096, 4096));
      EXPECT_EQ(input.CheckAndDetectUtf8(), IsValidUtf8(text))
          << testing::PrintToString(text) << " block " << block;
      EXPECT_EQ(input.Size(), text.size());
    }
  }
}

TEST(InputPath, NulIsRefusedNamingItsLineAcrossBlocksAndMappedLines) {
  test::TempDir dir;
  const std::string path = dir / "in.pas";
  struct Case {
    std::string text;
    const char* line;
  };
  const Case cases[] = {
      {std::string("a\nb\nc\0d", 7), "line 3;"},
      {std::string("\0", 1), "line 1;"},
      {std::string("a\r\0", 3), "line 2;"},
      {std::string("a\r\n\0\n", 5), "line 2;"},
      {"x" + std::string(10000, 'y') + std::string("\0z", 2), "line 1;"},
      {"l1\n" + std::string(9000, 'z') + "\r\nq" + std::string("\0", 1), "line 3;"},
  };
  for (const Case& c : cases)
    for (const ConvertInputOptions& options :
         {Small(1, 2, 16), Small(3, 5, 4096), ConvertInputOptions()}) {
      test::WriteFile(path, c.text);
      ConvertInput input(path, options);
      const std::string error = ErrorOf([&] { input.CheckAndDetectUtf8(); });
      EXPECT_NE(error.find(std::string("holds a NUL byte in ") + c.line), std::string::npos)
          << error << " block " << options.block;
    }
}

// Lines as the program's splitter gives them, whatever the reads and
// whether a line is held or mapped.
TEST(InputPath, LineReaderSplitsAsTheSplitterDoes) {
  test::TempDir dir;
  const std::string path = dir / "in.txt";
  std::vector<std::string> texts = {
      "",
      "a",
      "\n",
      "\r\n\r",
      "a\rb\r\nc\nd",
      std::string(5000, 'x') + "\r" + std::string(5000, 'y') + "\r\n" + "z\r",
      std::string(9000, 'w') + "\r\n",
      std::string(20000, 'v'),
  };
  std::mt19937 random(11);
  const std::string pieces[] = {
      "a", "\r", "\n", "\r\n", std::string(3000, 'q'), std::string(9000, 'w')};
  for (int i = 0; i < 40; ++i) {
    std::string t;
    for (std::size_t n = random() % 12; n > 0; --n) t += pieces[random() % std::size(pieces)];
    texts.push_back(t);
  }
  LineReaderOptions options[5];
  options[0] = {5, 1, 1};
  options[1] = {3, 7, 1};
  options[2] = {4096, 4096, 8192};
  options[3] = {7, 1 << 20, 1};  // never mapped
  for (const std::string& text : texts) {
    test::WriteFile(path, text);
    for (const LineReaderOptions& o : options)
      for (const std::size_t limit :
           {text.size(), text.size() / 2, text.size() - text.size() / 3}) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const std::vector<std::string_view> expected =
            SplitLines(std::string_view(text).substr(0, limit));
        std::vector<std::string> lines;
        {
          LineReader reader(fd, o);
          reader.SetLimit(limit);
          std::string_view line;
          while (reader.Next(line)) {
            EXPECT_EQ(line.data()[line.size()], '\0');
            lines.emplace_back(line);
          }
          EXPECT_EQ(reader.BytesRead(), limit);
          EXPECT_FALSE(reader.SawNul());
          EXPECT_FALSE(reader.Shrank());
        }
        EXPECT_TRUE(std::equal(lines.begin(), lines.end(), expected.begin(), expected.end()))
            << text.size() << " bytes, chunk " << o.chunk << ", long line " << o.longLine
            << ", limit " << limit;
        // The same lines when whole lines are taken together where they can be.
        lines.clear();
        {
          LineReader reader(fd, o);
          reader.Rewind();
          reader.SetLimit(limit);
          std::string_view piece;
          for (;;) {
            if (reader.NextLines(piece)) {
              ASSERT_FALSE(piece.empty());
              ASSERT_TRUE(piece.back() == '\n' || piece.back() == '\r');
              for (const std::string_view line : SplitLines(piece)) lines.emplace_back(line);
            } else if (reader.Next(piece)) {
              lines.emplace_back(piece);
            } else {
              break;
            }
          }
          EXPECT_EQ(reader.BytesRead(), limit);
        }
        ::close(fd);
        EXPECT_TRUE(std::equal(lines.begin(), lines.end(), expected.begin(), expected.end()))
            << "in pieces: " << text.size() << " bytes, chunk " << o.chunk << ", long line "
            << o.longLine << ", limit " << limit;
      }
  }
}

// A mapped line whose file is cut short under it reads as NUL bytes from
// the new end on, and tells so; the process goes on.
TEST(InputPath, MappedLineOfAShrinkingFileReadsAsNulBytes) {
  test::TempDir dir;
  const std::string path = dir / "in.txt";
  test::WriteFile(path, std::string(200000, 'x') + "\nrest");
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  {
    LineReader reader(fd, {4096, 4096, 8192});
    std::string_view line;
    ASSERT_TRUE(reader.Next(line));
    ASSERT_EQ(line.size(), 200000u);
    const volatile char* bytes = line.data();
    EXPECT_EQ(bytes[150000], 'x');
    ASSERT_EQ(::ftruncate(fd, 100000), 0);
    EXPECT_EQ(bytes[10], 'x');
    EXPECT_EQ(bytes[99999], 'x');
    EXPECT_EQ(bytes[100000], '\0');
    EXPECT_EQ(bytes[150000], '\0');
    EXPECT_EQ(bytes[199999], '\0');
    EXPECT_EQ(bytes[200000], '\0');
    EXPECT_TRUE(reader.Shrank());
  }
  ::close(fd);
}

// The fault handler mends only reads of mapped lines: any other fault ends
// the process as it would have.
TEST(InputPathDeathTest, OtherFaultsStillEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A file in memory: the dying child, which runs this test again from its
  // start, leaves nothing behind.
  const int fd = ::memfd_create("line", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string text(100000, 'x');
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  const auto withMappedLine = [&](const std::function<void(std::string_view)>& f) {
    ::lseek(fd, 0, SEEK_SET);
    LineReader reader(fd, {4096, 4096, 4096});
    std::string_view line;
    if (reader.Next(line) && line.size() == text.size()) f(line);
  };
  bool read = false;  // reading it works
  withMappedLine([&](std::string_view line) { read = line[5000] == 'x' && line[99999] == 'x'; });
  EXPECT_TRUE(read);
  EXPECT_DEATH(withMappedLine([](std::string_view line) {
                 *const_cast<volatile char*>(line.data() + 5000) = 'y';
               }),
               "");
  EXPECT_DEATH(withMappedLine([](std::string_view) {
                 void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                 *static_cast<volatile char*>(page) = 'y';
               }),
               "");
  ::close(fd);
}

// Between the two passes, or while the second one reads: the conversion
// fails instead of converting what the first pass did not check.
TEST(InputPath, AFileThatChangesFailsItsConversion) {
  test::TempDir dir;
  const std::string path = dir / "in.pas";
  std::string source;
  while (source.size() < 300000) source += "x := 'a<b' + y; { c } ";
  source += "\n";
  for (int i = 0; i < 20000; ++i) source += "begin x := 1; end;\n";
  const auto append = [&](std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  };
  struct Case {
    const char* what;
    bool during;  // at the first piece of output, else between the passes
    std::function<void()> change;
  };
  const Case cases[] = {
      {"nothing", false, [] {}},
      {"grew", false, [&] { append("y\n"); }},
      {"grew by a NUL", false, [&] { append(std::string_view("\0", 1)); }},
      {"shrank", false, [&] { ASSERT_EQ(::truncate(path.c_str(), 1000), 0); }},
      {"a NUL in place of a byte", false, [&] { PutNulKeepingTime(path, source.size() - 5); }},
      {"written again", false,
       [&] {
         const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       }},
      {"a byte changed in place, its time put back", false,
       [&] { ChangeByteKeepingTime(path, source.size() - 5); }},
      {"replaced by a file of the same size and time", false, [&] { ReplaceKeepingTime(path); }},
      {"shrank while read", true, [&] { ASSERT_EQ(::truncate(path.c_str(), 1000), 0); }},
      {"a byte changed in place while read, its time put back", true,
       [&] { ChangeByteKeepingTime(path, source.size() - 5); }},
      {"grew while read", true, [&] { append("y\n"); }},
  };
  test::WriteFile(path, source);
  ConvertInput plain(path);
  const std::string expected = Convert(plain);
  ASSERT_NE(expected.find("</pre>"), std::string::npos);
  // Held lines, and a first line mapped a page at a time.
  for (const ConvertInputOptions& options : {ConvertInputOptions(), Small(4096, 4096, 4096)})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (options.block == 4096 ? " (mapped)" : ""));
      test::WriteFile(path, source);
      ConvertInput input(path, options);
      std::string out;
      bool changed = false;
      const std::string error = ErrorOf([&] {
        ASSERT_TRUE(input.CheckAndDetectUtf8());
        if (!c.during) c.change();
        Convert(input, [&](std::string_view b) {
          out.append(b);
          if (c.during && !changed) c.change();
          changed = true;
        });
      });
      if (std::string_view(c.what) == "nothing") {
        EXPECT_EQ(error, "");
        EXPECT_TRUE(out == expected);
      } else {
        EXPECT_EQ(error, ChangedMessage(path));
        EXPECT_EQ(out.find("</pre>"), std::string::npos);  // the document is never finished
      }
    }
}

// Waits until a writer opened the FIFO that fd reads (without blocking);
// false if finished tells that the writer's program ended first.
bool WaitForWriter(int fd, const std::atomic<bool>& finished, std::string& got) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    if (n > 0 || (n < 0 && errno == EAGAIN)) return true;
    if (finished) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// End to end, deterministically: a FIFO as -o blocks the program when it
// opens its output, which it does after the first pass; the file is changed
// then, and the output read after that. The output is several times the
// FIFO's capacity, so the program cannot be done before the change.
TEST(InputPath, TheProgramFailsWhenTheFileChangesBetweenThePasses) {
  test::TempDir dir;
  const std::string in = dir / "in.pas";
  const std::string fifo = dir / "out.htm";
  std::string source;
  for (int i = 0; i < 200000; ++i) source += "begin x := 'a<b'; end;\n";
  test::WriteFile(in, source);
  const std::string expected = RunCorvane({"convert", "--classic", in}).out;
  ASSERT_GT(expected.size(), std::size_t{4} << 20);
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"nothing", [] {}},
      {"grew",
       [&] {
         const int fd = ::open(in.c_str(), O_WRONLY | O_APPEND);
         ASSERT_EQ(::write(fd, "x\n", 2), 2);
         ::close(fd);
       }},
      {"a NUL in place of a byte", [&] { PutNulKeepingTime(in, source.size() - 3); }},
      {"shrank", [&] { ASSERT_EQ(::truncate(in.c_str(), source.size() / 2), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFile(in, source);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    Result r;
    std::atomic<bool> finished = false;
    std::thread program([&] {
      r = RunCorvane({"convert", "--classic", in, "-o", fifo});
      finished = true;
    });
    std::string out;
    const bool opened = WaitForWriter(fd, finished, out);
    if (opened) {
      c.change();
      ::fcntl(fd, F_SETFL, 0);
      out += test::Drain(fd);
    }
    program.join();
    ::close(fd);
    ::unlink(fifo.c_str());
    ASSERT_TRUE(opened) << r.err;
    if (std::string_view(c.what) == "nothing") {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(out == expected);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "corvane: " + ChangedMessage(in) + "\n");
      EXPECT_EQ(out.find("</pre>"), std::string::npos);
    }
  }
}

// Runs corvane with env ("NAME=value") added to its environment.
Result RunWithEnv(std::vector<std::string> args, const std::string& input,
                  const std::vector<std::string>& env) {
  return RunCorvane(std::move(args), input, [&env] {
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
  });
}

// Inputs that cannot be read twice are copied first: a FIFO, standard
// input by name, a file the kernel makes up as it is read.
TEST(InputPath, PipesAndKernelFilesConvertLikeFiles) {
  test::TempDir dir;
  std::string source;
  for (int i = 0; i < 20000; ++i) source += "begin x := 'a<b'; end; { \xE6\x97\xA5 }\n";
  test::WriteFile(dir / "in.pas", source);
  const std::string expected = RunCorvane({"convert", "--classic", dir / "in.pas"}).out;
  ASSERT_NE(expected.find("<b>begin"), std::string::npos);

  const std::string fifo = dir / "fifo.pas";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    // Opened without blocking, so that a program that never opens the FIFO
    // does not hang the test.
    int fd = -1;
    for (int i = 0; i < 20000 && fd < 0; ++i) {
      fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, 0);
    for (std::size_t done = 0; done < source.size();) {
      const ssize_t n = ::write(fd, source.data() + done, source.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  Result r = RunCorvane({"convert", "--classic", fifo});
  writer.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == expected);

  r = RunCorvane({"convert", "--classic", "--lang", "PASCAL", "/dev/stdin"}, source);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == expected);

  const std::string version = test::ReadFile("/proc/version");
  ASSERT_FALSE(version.empty());
  EXPECT_EQ(RunCorvane({"convert", "--classic", "--lang", "INI", "/proc/version"}).out,
            RunCorvane({"convert", "--classic", "--lang", "INI", "-"}, version).out);

  // No spool folder: the message names it.
  const std::string missing = dir / "missing";
  r = RunWithEnv({"convert", "--classic", "--lang", "PASCAL", "-"}, source, {"TMPDIR=" + missing});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "corvane: Cannot spool standard input to \"" + missing +
                       "\". No such file or directory\n");
  r = RunWithEnv({"convert", "--classic", "--lang", "PASCAL", "/dev/stdin"}, source,
                 {"TMPDIR=" + missing});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "corvane: Cannot spool the input \"/dev/stdin\" to \"" + missing +
                       "\". No such file or directory\n");
  // A regular file needs no spool folder.
  r = RunWithEnv({"convert", "--classic", dir / "in.pas"}, "", {"TMPDIR=" + missing});
  EXPECT_EQ(r.status, 0) << r.err;
}

// What may never end is copied no further than its first NUL, which decides
// the refusal, nor past the spool limit. The spool folder stays empty, and
// a file size limit keeps a run that would copy on and on from filling it.
TEST(InputPath, SpoolingStopsAtTheFirstNulAndAtTheLimit) {
  test::TempDir dir;
  const std::string spool = dir / "spool";
  std::filesystem::create_directory(spool);
  const std::string text = "begin x := 'a<b'; end;\n";
  const auto repeat = [&](std::size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += text;
    return s.substr(0, bytes);
  };
  enum class Stdin { Given, Random, Endless };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Stdin from;
    std::string input;
    std::string error;  // a part of the message; empty: converted
  };
  const std::string nulAfterLimit = repeat(2000) + std::string(1, '\0');
  const Case cases[] = {
      {"a device of NUL bytes", {"/dev/zero"}, Stdin::Given, "", "holds a NUL byte in line 1;"},
      {"random bytes", {"-"}, Stdin::Random, "", "holds a NUL byte in line "},
      {"endless text",
       {"--spool-limit", "1M", "-"},
       Stdin::Endless,
       "",
       "standard input holds more than 1 MB, the most that is copied before it is converted "
       "(--spool-limit SIZE raises it); nothing was converted"},
      {"up to the limit", {"--spool-limit", "1K", "-"}, Stdin::Given, repeat(1024), ""},
      {"a byte past the limit",
       {"--spool-limit", "1k", "-"},
       Stdin::Given,
       repeat(1025),
       "standard input holds more than 1 KB"},
      {"a byte past the limit, named",
       {"--spool-limit=1000", "/dev/stdin"},
       Stdin::Given,
       repeat(1001),
       "\"/dev/stdin\" holds more than 1000 bytes"},
      {"a NUL within the limit",
       {"--spool-limit", "1K", "-"},
       Stdin::Given,
       std::string("a\nb\0", 4) + repeat(5000),
       "holds a NUL byte in line 2;"},
      {"a NUL past the limit",
       {"--spool-limit", "1K", "-"},
       Stdin::Given,
       nulAfterLimit,
       "standard input holds more than 1 KB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"convert", "--classic", "--lang", "PASCAL"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = RunCorvane(args, c.input, [&] {
      ::setenv("TMPDIR", spool.c_str(), 1);
      std::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit = {64u << 20, 64u << 20};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      if (c.from == Stdin::Random) ::dup2(::open("/dev/urandom", O_RDONLY), 0);
      if (c.from != Stdin::Endless) return;
      int ends[2];
      if (::pipe(ends) != 0) ::_exit(126);
      if (::fork() == 0) {
        ::close(ends[0]);
        while (::write(ends[1], text.data(), text.size()) > 0) {
        }
        ::_exit(0);
      }
      ::dup2(ends[0], 0);
      ::close(ends[0]);
      ::close(ends[1]);
    });
    if (c.error.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find("<b>begin"), std::string::npos);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(spool));
  }
  // The limit is read as a size.
  for (const std::string bad : {"0", "K", "1x", "1KB", "-1", "16777216T", "99999999999999999999"}) {
    const Result r =
        RunCorvane({"convert", "--classic", "--lang", "PASCAL", "--spool-limit", bad, "-"});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--spool-limit takes a size"), std::string::npos) << r.err;
  }
}

// The batch form converts on several threads at once; each maps its own
// long lines.
TEST(InputPath, TheBatchMapsLongLinesOnEveryThread) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "src");
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) {
    std::string text = "{ file " + std::to_string(i) + " }\n";
    while (text.size() < (std::size_t{6} << 20)) text += "x := 'a<b' + " + std::to_string(i) + "; ";
    text += "\nend.\n";
    names.push_back("f" + std::to_string(i) + ".pas");
    test::WriteFile(dir / ("src/" + names.back()), text);
  }
  const Result r = RunCorvane({"convert", "--classic", "-j", "4", "-o", dir / "out", dir / "src"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& name : names) {
    const Result one = RunCorvane({"convert", "--classic", dir / ("src/" + name)});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(test::ReadFile(dir / ("out/src/" + name + ".htm")) == one.out) << name;
  }
}

// A digest of a stream, whatever its pieces: eight bytes at a time, mixed
// in as 64-bit words (FNV-like), the last few with the length.
class Digest {
 public:
  void Add(std::string_view bytes) {
    size_ += bytes.size();
    while (!bytes.empty() && held_ != 0) Take(bytes);
    for (; bytes.size() >= 8; bytes.remove_prefix(8)) {
      std::uint64_t w;
      std::memcpy(&w, bytes.data(), 8);
      Mix(w);
    }
    while (!bytes.empty()) Take(bytes);
  }
  bool operator==(const Digest& o) const {
    return hash_ == o.hash_ && size_ == o.size_ && word_ == o.word_ && held_ == o.held_;
  }
  std::uint64_t size() const { return size_; }

 private:
  void Take(std::string_view& bytes) {
    word_ |= std::uint64_t{static_cast<unsigned char>(bytes[0])} << (8 * held_);
    bytes.remove_prefix(1);
    if (++held_ == 8) {
      Mix(word_);
      word_ = 0;
      held_ = 0;
    }
  }
  void Mix(std::uint64_t w) { hash_ = ((hash_ ^ w) * 0x100000001B3ull) ^ (hash_ >> 29); }

  std::uint64_t hash_ = 14695981039346656037ull;
  std::uint64_t size_ = 0;
  std::uint64_t word_ = 0;
  unsigned held_ = 0;
};

struct Measured {
  int status = -1;
  std::string err;
  Digest out;
  long maxRssKb = 0;
};

// A child's peak memory counts what it had before its exec: a child of the
// test program starts with the test program's memory. So the test program
// is started again, small, as a measurer (CORVANE_TEST_MEASURE set), before
// its main: it runs corvane with its own arguments, then writes corvane's
// exit status and peak memory (KB) to descriptor 3 and ends.
[[gnu::constructor]] void MeasureWhenAsked(int argc, char** argv, char**) {
  if (std::getenv("CORVANE_TEST_MEASURE") == nullptr || argc < 1) return;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(3);
    argv[0] = const_cast<char*>(CORVANE_CLI);
    ::execv(CORVANE_CLI, argv);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  ::dprintf(3, "%d %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss);
  ::_exit(0);
}

// Runs corvane through the measurer, digesting its output; inChild runs in
// the measurer before it starts (to narrow the processors, say).
Measured RunMeasured(std::vector<std::string> args, const std::function<void()>& inChild = {}) {
  int out[2], err[2], result[2];
  if (::pipe(out) || ::pipe(err) || ::pipe(result)) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::dup2(result[1], 3);
    for (int fd : {null, out[0], out[1], err[0], err[1], result[0], result[1]})
      if (fd > 3) ::close(fd);
    ::setenv("CORVANE_TEST_MEASURE", "1", 1);
    if (inChild) inChild();
    std::vector<char*> argv{const_cast<char*>("measure")};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  ::close(result[1]);
  Measured m;
  std::thread errReader([&] { m.err = test::Drain(err[0]); });
  std::string buf(1 << 16, '\0');
  for (ssize_t n; (n = ::read(out[0], buf.data(), buf.size())) > 0;)
    m.out.Add(std::string_view(buf.data(), static_cast<std::size_t>(n)));
  errReader.join();
  const std::string figures = test::Drain(result[0]);
  for (int fd : {out[0], err[0], result[0]}) ::close(fd);
  ::waitpid(pid, nullptr, 0);
  if (std::sscanf(figures.c_str(), "%d %ld", &m.status, &m.maxRssKb) != 2) m.status = -1;
  return m;
}

// A line of 100 MB converts in bounded memory, to the bytes it gives when
// it is held in memory whole: tokens with markup between them, one token,
// and a run of tokens with none. (Sanitized builds take more memory of
// their own and run slower: smaller lines, still mapped, and no memory
// check.)
TEST(InputPath, HugeLinesConvertInBoundedMemory) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "settings");
  const std::string in = dir / "in.pas";
  const std::size_t size = kSanitized ? 12000000 : 100000000;
  const auto repeat = [&](std::string_view piece, std::size_t n) {
    std::string s;
    s.reserve(n);
    while (s.size() + piece.size() <= n) s += piece;
    s.append(n - s.size(), 'z');
    return s;
  };
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"tokens with markup",
       repeat("begin x := 'str' + 12; { c } // \"q\" <a href=\"&amp;\"> \xE6\x97\xA5 ", size)},
      {"one comment", "{" + repeat("a<\xC3\xA9&\xE6\x97\xA5 >", size - 2) + "}"},
      {"one run of one look", repeat("ab ", size)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFile(in, c.text);
    // The reference: the same bytes, the line held in memory whole.
    Digest expected;
    std::thread reference([&] {
      ConvertInputOptions held;
      held.reader.longLine = SIZE_MAX;
      ConvertInput input(in, held);
      Convert(input, [&](std::string_view b) { expected.Add(b); });
    });
    const Measured m = RunMeasured(
        {"convert", "--classic", "--lang", "PASCAL", "--settings-dir", dir / "settings", in});
    reference.join();
    EXPECT_EQ(m.status, 0) << m.err;
    EXPECT_EQ(m.out.size(), expected.size());
    EXPECT_TRUE(m.out == expected);
    if (!kSanitized) {
      EXPECT_LT(m.maxRssKb, 64 * 1024);
    }
    RecordProperty(std::string(c.what) + " peak KB", std::to_string(m.maxRssKb));
  }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// One file is converted on no more threads than it has parts and the
// process has processors, whatever -j asks.
TEST(InputPath, ThreadsOfOneFileAreCappedByItsPartsAndTheProcessors) {
  constexpr std::size_t kPart = ParallelExport::kPartBytes;
  struct Case {
    unsigned jobs;
    std::uint64_t bytes;
    unsigned processors, threads;
  };
  const Case cases[] = {
      {1024, 600 << 10, 64, 5},                   // five parts
      {1024, 600 << 10, 2, 2},                    // two processors
      {3, 600 << 10, 64, 3},                      // as asked
      {8, kParallelFromParts * kPart - 1, 8, 1},  // too small to cut
      {8, kParallelFromParts * kPart, 8, kParallelFromParts},
      {8, kParallelFromParts * kPart + 1, 8, kParallelFromParts + 1},
      {1, std::uint64_t{1} << 40, 64, 1},
      {1024, std::uint64_t{1} << 40, 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConversionThreadCount(c.jobs, c.bytes, kPart, c.processors), c.threads)
        << c.jobs << " jobs, " << c.bytes << " bytes, " << c.processors << " processors";

  // The processors are those the affinity mask allows.
  cpu_set_t all, one;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned narrowed = UsableProcessors();
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(narrowed, 1u);
  EXPECT_GE(UsableProcessors(), 1u);
  EXPECT_LE(UsableProcessors(), static_cast<unsigned>(CPU_COUNT(&all)));

  // End to end: -j 1024 on 600 KB and two processors takes the memory of
  // a few threads, not of a thousand, and gives the bytes of one thread.
  test::TempDir dir;
  const std::string in = dir / "in.pas";
  std::string source;
  while (source.size() < (600u << 10)) source += "begin x := 'a<b'; { c } end;\n";
  test::WriteFile(in, source);
  const auto twoProcessors = [&] {
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu)
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &two);
        ++n;
      }
    ::sched_setaffinity(0, sizeof two, &two);
  };
  const Measured single = RunMeasured({"convert", "--classic", "-j", "1", in});
  const Measured many = RunMeasured({"convert", "--classic", "-j", "1024", in}, twoProcessors);
  EXPECT_EQ(single.status, 0) << single.err;
  EXPECT_EQ(many.status, 0) << many.err;
  EXPECT_TRUE(many.out == single.out);
  if (!kSanitized) {
    EXPECT_LT(many.maxRssKb, single.maxRssKb + 16 * 1024);
  }
  RecordProperty("-j 1 peak KB", std::to_string(single.maxRssKb));
  RecordProperty("-j 1024 peak KB", std::to_string(many.maxRssKb));
}

}  // namespace
}  // namespace corvane
