// Hostile and huge input through `corvane convert`, run as a real process:
// whatever the bytes, every line comes back out of the HTML whole, and the
// HTML holds nothing but the writer's own markup.
#include "hostile_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>

#include "cli_run.h"
#include "test_util.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::RunCorvane;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The converted lines of the HTML equal the source's lines.
void ExpectComplete(const std::string& html, std::string_view source, const std::string& what) {
  const test::HtmlText text = test::RecoverLines(html);
  ASSERT_EQ(text.error, "") << what;
  const std::vector<std::string> expected = test::ConvertedLines(test::SplitSourceLines(source));
  ASSERT_EQ(text.lines.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (text.lines[i] != expected[i]) {
      ADD_FAILURE() << what << ": line " << i + 1 << " differs (" << text.lines[i].size()
                    << " bytes, expected " << expected[i].size() << ")";
      return;
    }
}

// Instance name and first file extension of every offered language.
std::map<std::string, std::string> ExtensionsByInstance() {
  const test::Result r = RunCorvane({"languages"});
  std::map<std::string, std::string> out;
  std::istringstream rows(r.out);
  for (std::string row; std::getline(rows, row);) {
    std::vector<std::string> cols;
    std::istringstream fields(row);
    for (std::string f; std::getline(fields, f, '\t');) cols.push_back(f);
    if (cols.size() < 4) continue;
    const std::string patterns = cols[3];
    const std::size_t dot = patterns.find('.');
    out[cols[2]] =
        patterns.substr(dot, patterns.find(';') == std::string::npos ? std::string::npos
                                                                     : patterns.find(';') - dot);
  }
  return out;
}

TEST(HostileInput, EveryLanguageConvertsEveryByteOfEveryLine) {
  const std::map<std::string, std::string> extensions = ExtensionsByInstance();
  ASSERT_EQ(extensions.size(), 13u);
  test::TempDir dir;
  fs::create_directory(dir / "src");
  std::map<std::string, std::string> sources;  // file name -> bytes
  for (const auto& [instance, ext] : extensions)
    for (const test::HostileCase& c : test::HostileCases()) {
      const std::string name = std::string(c.name) + "_" + instance + ext;
      test::WriteFile(dir / ("src/" + name), c.bytes);
      sources[name] = c.bytes;
    }
  // One batch run per encoding and form; each output is checked whole.
  for (const char* encoding : {"utf-8", "shift_jis"})
    for (const bool full : {false, true}) {
      const std::string out = dir / (std::string(encoding) + (full ? "-full" : ""));
      std::vector<std::string> args = {"convert", "--classic", "--encoding", encoding,
                                       "-j",      "2",         "-o",         out};
      if (full) args.insert(args.end(), {"--full", "--title", "<\"&'>"});
      args.push_back(dir / "src");
      const test::Result r = RunCorvane(args);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      for (const auto& [name, bytes] : sources)
        ExpectComplete(test::ReadFile(out + "/src/" + name + ".htm"), bytes,
                       std::string(encoding) + (full ? " --full " : " ") + name);
    }
  // The single-file form, by turns from a file and from standard input.
  int n = 0;
  for (const test::HostileCase& c : test::HostileCases()) {
    const bool fromFile = n++ % 2 == 0;
    const char* encoding = n % 3 ? "shift_jis" : "auto";
    const test::Result r =
        fromFile
            ? RunCorvane({"convert", "--classic", "--encoding", encoding,
                          dir / ("src/" + std::string(c.name) + "_PASCAL.pas")})
            : RunCorvane({"convert", "--classic", "--lang", "HTML", "--encoding", encoding, "-"},
                         c.bytes);
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectComplete(r.out, c.bytes, std::string(fromFile ? "file " : "stdin ") + c.name);
  }
}

// A NUL byte would end its line for every scanner: the input is refused
// with its line named, wherever the NUL sits, and nothing is written.
TEST(HostileInput, NulIsRefusedNeverCut) {
  test::TempDir dir;
  const std::string out = dir / "out.htm";
  struct Case {
    std::string bytes;
    const char* line;
  };
  const Case cases[] = {
      {std::string("\0", 1), "line 1;"},
      {std::string("a\rb\r\0", 5), "line 3;"},
      {std::string("a\r\nb\nc\rd\x81\0e", 11), "line 4;"},
      {"x\n" + std::string(300000, 'y') + std::string("\0", 1), "line 2;"},
  };
  for (const Case& c : cases) {
    test::WriteFile(out, "old");
    test::WriteFile(dir / "in.pas", c.bytes);
    test::Result r = RunCorvane({"convert", "--classic", "-o", out, dir / "in.pas"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadFile(out), "old");
    r = RunCorvane({"convert", "--classic", "--lang", "CPP", "-"}, c.bytes);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
  }
}

// Sizes are cut by ten under the sanitizers, which run several times
// slower; the normal build converts the full sizes.
TEST(HostileInput, HugeInputsConvertWhole) {
  test::TempDir dir;
  const std::size_t lineBytes = (kSanitized ? 5u : 50u) << 20;
  const std::size_t emptyLines = kSanitized ? 100000 : 1000000;
  // A single line of tokens, markup characters and double-byte characters.
  const std::string piece =
      "begin x := 'str' + 12; { c } // \"q\" <a href=\"&amp;\"> \x93\xfa\x96\x7b \xE6\x97\xA5 ";
  std::string line;
  line.reserve(lineBytes);
  while (line.size() + piece.size() <= lineBytes) line += piece;
  line.append(lineBytes - line.size(), 'z');
  struct Case {
    const char* what;
    std::string lang;
    std::string bytes;
  };
  const Case cases[] = {
      {"one huge line", "PASCAL", line},
      {"a million empty lines", "PASCAL", std::string(emptyLines, '\n')},
      {"a million CR-only empty lines", "INI", std::string(emptyLines, '\r')},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    test::WriteFile(dir / "in.txt", c.bytes);
    const std::string out = dir / "out.htm";
    const test::Result r =
        RunCorvane({"convert", "--classic", "--lang", c.lang, "-o", out, dir / "in.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ExpectComplete(test::ReadFile(out), c.bytes, std::string(c.what) + " " + c.lang);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    RecordProperty(std::string(c.what) + " " + c.lang + " seconds",
                   std::to_string(seconds.count()));
  }
}

// File names with blanks, quotes, semicolons, command substitutions, a
// leading dash, line breaks and non-ASCII characters work in every command;
// no shell ever sees them ("--" ends the options, so a name may start with
// a dash).
TEST(HostileInput, FileNamesOfEveryKindWork) {
  test::TempDir dir;
  const std::string names[] = {
      "a b.pas",
      "q\"uo'te.pas",
      "semi;colon & amp.pas",
      "$(touch pwned).pas",
      "`touch pwned`.pas",
      "-dash.pas",
      "--lang.pas",
      "日本語 ファイル.pas",
      "tab\tnew\nline.pas",
      "back\\slash*?[x].pas",
  };
  const std::string source = "begin x := '<&>'; end;\n";
  const std::string expected =
      RunCorvane({"convert", "--classic", "--lang", "PASCAL", "-"}, source).out;
  const std::string tokens = RunCorvane({"tokens", "--lang", "PASCAL", "-"}, source).out;
  ASSERT_FALSE(expected.empty());
  fs::create_directory(dir / "src");
  for (const std::string& name : names) test::WriteFile(dir / ("src/" + name), source);
  // Relative names, as typed in the folder, so a leading dash stays first.
  ASSERT_EQ(::chdir((dir / "src").c_str()), 0);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    test::Result r = RunCorvane({"tokens", "--", name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tokens);
    r = RunCorvane({"convert", "--classic", "-o", "../" + name + ".htm", "--", name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadFile(dir / (name + ".htm")), expected);
    if (name[0] != '-') {  // without "--" as well
      r = RunCorvane({"convert", "--classic", name});
      EXPECT_EQ(r.out, expected) << r.err;
    }
  }
  // A leading dash without "--" is an unknown option, not a file.
  EXPECT_EQ(RunCorvane({"tokens", "-dash.pas"}).status, 2);
  // The batch: the folder, and the dashed names after "--".
  test::Result r = RunCorvane({"convert", "--classic", "-o", dir / "out", dir / "src"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = RunCorvane(
      {"convert", "--classic", "-o", "../named", "--", "-dash.pas", "--lang.pas", "a b.pas"});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(::chdir("/"), 0);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(test::ReadFile(dir / ("out/src/" + name + ".htm")), expected);
  }
  for (const char* name : {"-dash.pas", "--lang.pas", "a b.pas"})
    EXPECT_EQ(test::ReadFile(dir / ("named/" + std::string(name) + ".htm")), expected) << name;
  EXPECT_FALSE(fs::exists(dir / "src/pwned"));
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

}  // namespace
}  // namespace corvane
