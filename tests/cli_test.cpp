// The command line, run as a real process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <thread>

#include "cli/convert_io.h"
#include "cli/input.h"
#include "cli_run.h"
#include "core/version.h"
#include "export/parallel_export.h"
#include "test_util.h"

namespace corvane {
namespace {

using test::Drain;
using test::Result;

// Runs the corvane binary with args, feeding input on standard input, with
// env ("NAME=value") added to its environment.
Result RunCli(std::vector<std::string> args, const std::string& input = "",
              const std::vector<std::string>& env = {}) {
  return test::RunCorvane(std::move(args), input, [&env] {
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
  });
}

TEST(Cli, VersionAndHelp) {
  Result r = RunCli({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(kNameAndVersion) + "\n");
  r = RunCli({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("tokens"), std::string::npos);
  // Each command's own help, on standard output; an option value that would
  // be refused does not stand in its way.
  for (const std::string command : {"languages", "tokens", "convert", "stylesheet"}) {
    for (const std::string flag : {"--help", "-h"}) {
      r = RunCli({command, flag});
      EXPECT_EQ(r.status, 0) << command << flag;
      EXPECT_EQ(r.out.rfind("Usage: corvane " + command, 0), 0u) << r.out;
      EXPECT_EQ(r.err, "");
    }
  }
  r = RunCli({"convert", "--classic", "--size", "9", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: corvane convert", 0), 0u) << r.err;
}

TEST(Cli, FormatOptionsAreCheckedBeforeAnythingIsRead) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--format", "pdf"}, "--format takes html, html5, ansi, rtf, latex or svg, not \"pdf\""},
      {{"--classic", "--inline-styles"}, "--inline-styles is an option of --format html5"},
      {{"--lines", "5:2"},
       "--lines takes line ranges such as 10:20, 30:, :5 or 7, "
       "comma-separated, not \"5:2\" (\"5:2\" ends before it starts)"},
      {{"--highlight-lines", "1,,2"}, "--highlight-lines takes line ranges such as"},
      {{"--lines", "0"}, "not \"0\" (\"0\" is not a line number from 1)"},
      {{"--format", "rtf", "--tab-width", "4"}, "--tab-width is an option of --format html5"},
      {{"--format", "html5", "--colors", "16"}, "--colors is an option of --format ansi"},
      {{"--format", "html5", "--tab-width", "0"}, "--tab-width takes a number from 1 to 64"},
      {{"--format", "ansi", "--colors", "8"}, "--colors takes 24bit, 256 or 16, not \"8\""},
      {{"--format", "ansi", "--background", "grey"}, "--background takes dark or light"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("no-such-file.pas");
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(Cli, LanguagesListsIndexNameInstancePatternsAndAliases) {
  const Result r = RunCli({"languages"});
  EXPECT_EQ(r.status, 0);
  // The desktop program's patterns first, then those the command line adds.
  EXPECT_NE(r.out.find("\tINI file\tINI\t*.ini;*.desktop;*.service;"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\tObjectPascal\tPASCAL\t*.pas;*.dpr;*.dpk;*.inc;*.pp;*.lpr\tpas,pascal,"
                       "delphi,objectpascal\tmodeline pascal,delphi,opascal\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("\tPerl\tPERL\t*.pl;*.pm;*.cgi;*.t;*.pod;"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.rfind("0\t", 0), 0u);
}

// --lang takes the names people type, case ignored; without it and without
// an extension that decides, an unambiguous first line does.
TEST(Cli, LanguageByAliasOrFirstLine) {
  test::TempDir dir;
  const std::string source = "print 'a';\n";
  test::WriteFile(dir / "a.txt", source);
  const std::string perl = RunCli({"tokens", "--lang", "PERL", dir / "a.txt"}).out;
  const std::string php = RunCli({"tokens", "--lang", "PHP", dir / "a.txt"}).out;
  ASSERT_NE(perl, php);
  for (const char* alias : {"pl", "Perl", "PL"})
    EXPECT_EQ(RunCli({"tokens", "--lang", alias, dir / "a.txt"}).out, perl) << alias;
  struct Case {
    std::string firstLine;
    std::string instance;  // empty: nothing decides
  };
  const Case cases[] = {
      {"#!/usr/bin/perl -w", "PERL"},
      {"#!/usr/bin/env perl", "PERL"},
      {"#!/usr/local/bin/php8.2", "PHP"},
      {"<?php echo 1; ?>", "PHP"},
      {"<?xml version=\"1.0\"?>", "XML"},
      {"\xEF\xBB\xBF<!doctype HTML>", "HTML"},
      {"  <HTML lang=\"ja\">", "HTML"},
      {"#!/bin/sh", ""},
      {"#!/usr/bin/perlish", ""},
      {"<htmlish>", ""},
      {"plain text", ""},
  };
  for (const Case& c : cases) {
    const std::string text = c.firstLine + "\n" + source;
    test::WriteFile(dir / "script", text);
    const Result r = RunCli({"tokens", dir / "script"});
    if (c.instance.empty()) {
      EXPECT_EQ(r.status, 2) << c.firstLine;
      EXPECT_NE(r.err.find("by its extension or its first line"), std::string::npos) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 0) << c.firstLine << ": " << r.err;
    EXPECT_EQ(r.out, RunCli({"tokens", "--lang", c.instance, dir / "script"}).out) << c.firstLine;
    EXPECT_EQ(RunCli({"tokens", "-"}, text).out, r.out) << "standard input: " << c.firstLine;
  }
  // An extension that decides wins over the first line; a folder's files
  // without one are decided the same way.
  std::filesystem::create_directory(dir.path() / "src");
  test::WriteFile(dir / "src/tool", "#!/usr/bin/perl\n" + source);
  test::WriteFile(dir / "src/page.ini", "<?php\n");
  const Result batch = RunCli({"convert", "--classic", "-o", dir / "out", dir / "src"});
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(test::ReadFile(dir / "out/src/tool.htm"),
            RunCli({"convert", "--classic", "--lang", "pl", dir / "src/tool"}).out);
  EXPECT_EQ(test::ReadFile(dir / "out/src/page.ini.htm"),
            RunCli({"convert", "--classic", "--lang", "INI", dir / "src/page.ini"}).out);
}

TEST(Cli, TokensWritesALineForEachTokenAndEachLineEnd) {
  test::TempDir dir;
  const std::string file = dir / "t.ini";
  // CR LF, a lone CR and a lone LF all end lines; the final break adds none.
  test::WriteFile(file, "[S]\r\nk=\\\t\x01\xe9\rx\n");
  const Result r = RunCli({"tokens", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "1\t0\t2\tSection\tSection\t[S]\n"
            "1\teol\t0\n"
            "2\t0\t3\tKey\tKey\tk\n"
            "2\t1\t8\tSymbol\tSymbol\t=\n"
            "2\t2\t1\tText\tText\t\\\\\n"
            "2\t3\t6\tSpace\tSpace\t\\t\\x01\n"
            "2\t5\t1\tText\tText\t\\xe9\n"
            "2\teol\t0\n"
            "3\t0\t3\tKey\tKey\tx\n"
            "3\teol\t0\n");
}

TEST(Cli, LinesAndStandardInput) {
  struct Case {
    std::string input;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"\n", "1\teol\t0\n"},
      {"\r\n\r\n", "1\teol\t0\n2\teol\t0\n"},
      {"\n\r", "1\teol\t0\n2\teol\t0\n"},
      {"a", "1\t0\t3\tKey\tKey\ta\n1\teol\t0\n"},
  };
  for (const Case& c : cases) {
    const Result r = RunCli({"tokens", "--lang", "ini", "-"}, c.input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out) << c.input;
  }
  // A language name works as well as an instance name.
  EXPECT_EQ(RunCli({"tokens", "--lang", "INI FILE", "-"}, "a").out, cases[4].out);
}

TEST(Cli, EncodingDecidesMultiByteCharacters) {
  const std::string line = "\xe3\x81\x82";  // one character in UTF-8
  const Result utf8 = RunCli({"tokens", "--lang", "PASCAL", "-"}, line);
  EXPECT_EQ(utf8.out, "1\t0\t9\tUnknown\tSymbol\t\\xe3\\x81\\x82\n1\teol\t8\n");
  const Result sjis = RunCli({"tokens", "--lang", "PASCAL", "--encoding", "shift_jis", "-"}, line);
  EXPECT_EQ(sjis.out,
            "1\t0\t9\tUnknown\tSymbol\t\\xe3\\x81\n1\t2\t9\tUnknown\tSymbol\t\\x82\n1\teol\t8\n");
  // Not valid UTF-8: auto takes Shift-JIS.
  EXPECT_EQ(RunCli({"tokens", "--lang", "PASCAL", "-"}, "\x82\xa0").out,
            "1\t0\t9\tUnknown\tSymbol\t\\x82\\xa0\n1\teol\t8\n");
}

TEST(Cli, FailuresExitWithTheirStatusAndSayWhatFailed) {
  test::TempDir dir;
  test::WriteFile(dir / "notes.txt", "x");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string errPart;
  };
  const std::string missing = dir / "missing.pas";
  const std::string noSuchFile = "Cannot open file \"" + missing + "\". No such file or directory";
  test::WriteFile(dir / "nul.pas", std::string("a\nb\0c\n", 6));
  const Case cases[] = {
      {{"tokens", missing}, 1, noSuchFile},
      // A missing file or folder is said to be missing, whatever its name.
      {{"convert", "--classic", missing}, 1, noSuchFile},
      {{"convert", "--classic", "-o", dir / "html", dir / "nosuch/"},
       1,
       "\". No such file or directory"},
      {{"tokens", dir / "nosuch.txt"}, 1, "\". No such file or directory"},
      // A NUL would cut the token dump's line as it cuts the conversion's.
      {{"tokens", dir / "nul.pas"}, 1, "holds a NUL byte in line 2"},
      {{"tokens", "--lang", "INI", dir.path().string()}, 1, "Is a directory"},
      {{"tokens", "--lang", "cobol", dir / "notes.txt"}, 2, "PASCAL (ObjectPascal)"},
      {{"tokens", dir / "notes.txt"}, 2, "--lang"},
      {{"tokens", "-"}, 2, "--lang"},
      // One line for the fault and where to read more, not the whole usage.
      {{"tokens", "--bogus", "x.pas"},
       2,
       "corvane: unknown option --bogus\nTry 'corvane tokens --help'.\n"},
      {{"tokens", "--encoding", "latin1", "--lang", "INI", "-"}, 2, "unknown encoding"},
      {{"tokens"}, 2, "no file"},
      {{"frobnicate"}, 2, "corvane: unknown command frobnicate\nTry 'corvane --help'.\n"},
      {{}, 2, "Usage:"},
  };
  for (const Case& c : cases) {
    const Result r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.size() << " " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
    if (c.status == 2 && !c.args.empty()) {
      EXPECT_EQ(r.err.find("Usage:"), std::string::npos) << r.err;
    }
    if (c.status == 1) {
      EXPECT_EQ(r.err.find("language"), std::string::npos) << r.err;
    }
  }
}

// A settings file that cannot be used (a pipe would block the run, a huge
// file fill the memory) is warned about, and the built-in colours apply.
TEST(Cli, UnusableSettingsAreWarnedAboutNotWaitedFor) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "Settings");
  std::filesystem::create_directories(dir.path() / "src");
  test::WriteFile(dir / "src/a.pas", "{ c } begin end;");
  const std::string expected = RunCli({"convert", "--classic", dir / "src/a.pas"}).out;
  ASSERT_NE(expected, "");
  const std::string fifo = dir / "Settings/PASCAL.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string warning =
      "corvane: warning: \"" + fifo + "\" is not a regular file; the built-in colours are used\n";
  const auto limited = [](std::vector<std::string> args) {
    return test::RunCorvane(std::move(args), "", [] { ::alarm(20); });  // a hang ends the run
  };
  Result r =
      limited({"convert", "--classic", "--settings-dir", dir.path().string(), dir / "src/a.pas"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, warning);
  EXPECT_EQ(r.out, expected);
  r = limited({"convert", "--classic", "--settings-dir", dir.path().string(), "-o", dir / "out",
               dir / "src"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, warning);
  EXPECT_EQ(test::ReadFile(dir / "out/src/a.pas.htm"), expected);
  r = limited({"tokens", "--settings-dir", dir / "nosuch", dir / "src/a.pas"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "corvane: warning: the settings folder \"" + (dir / "nosuch") +
                       "\" is not a folder; the built-in colours are used\n");
}

// A file name reaches a message with its control bytes escaped: a newline
// or an escape sequence in it can neither forge a line nor drive the
// terminal.
TEST(Cli, ControlCharactersInNamesAreEscaped) {
  test::TempDir dir;
  const std::string name =
      "x\x1b[2J\x9b"
      "1m\xc2\x85\nforged: ok\\.pas";
  test::WriteFile(dir / "a.ini", "[a]");
  const std::string shown = "x\\033[2J\\2331m\\302\\205\\nforged: ok\\\\.pas";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"convert", "--classic", dir / name},
        {"convert", "--classic", "-o", dir / "out", dir / name, dir / "a.ini"}}) {
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "corvane: Cannot open file \"" + (dir / shown) + "\". No such file or directory\n");
  }
  // UTF-8 names stay readable.
  const Result r = RunCli({"convert", "--classic", dir / "設定.pas"});
  EXPECT_NE(r.err.find("設定.pas"), std::string::npos) << r.err;
}

// Every option that takes a value takes it attached as well, the way
// getopt does; a flag refuses a value.
TEST(Cli, OptionValuesMayBeAttached) {
  test::TempDir dir;
  test::WriteFile(dir / "a.ini", "[s]\nk=v\n");
  const Result separate =
      RunCli({"convert", "--classic", "--lang", "PASCAL", "--size", "3", "--title", "T", "--full",
              "-j", "1", "-o", dir / "one.htm", dir / "a.ini"});
  ASSERT_EQ(separate.status, 0) << separate.err;
  const Result attached = RunCli({"convert", "--classic", "--lang=PASCAL", "--size=3", "--title=T",
                                  "--full", "-j1", "-o" + (dir / "two.htm"), dir / "a.ini"});
  ASSERT_EQ(attached.status, 0) << attached.err;
  EXPECT_EQ(test::ReadFile(dir / "two.htm"), test::ReadFile(dir / "one.htm"));
  EXPECT_NE(test::ReadFile(dir / "one.htm").find("<title>T</title>"), std::string::npos);
  // Short flags share an argument with a value at the end.
  EXPECT_EQ(RunCli({"tokens", "--lang=INI", "-h"}).status, 0);
  const Result flagValue = RunCli({"convert", "--classic", "--full=yes", dir / "a.ini"});
  EXPECT_EQ(flagValue.status, 2);
  EXPECT_NE(flagValue.err.find("option --full takes no value"), std::string::npos);
  EXPECT_NE(RunCli({"convert", "--classic", "-j"}).err.find("option -j needs a value"),
            std::string::npos);
}

// A file of several parts converts on several threads to the bytes of one
// thread, into a file and through pipes.
TEST(Cli, OneLargeFileOnSeveralThreadsGivesTheSameBytes) {
  test::TempDir dir;
  std::string text;
  const std::string cpp = test::ReadFile(std::string(CORVANE_GOLDEN_DIR) + "/CPP/comments.in");
  while (text.size() < 1'500'000) text += cpp;
  test::WriteFile(dir / "big.cpp", text);
  for (const char* format : {"html", "rtf"}) {
    SCOPED_TRACE(format);
    const Result one =
        RunCli({"convert", "--format", format, "--title", "T", "-j", "1", dir / "big.cpp"});
    ASSERT_EQ(one.status, 0) << one.err;
    const Result three = RunCli({"convert", "--format", format, "--title", "T", "-j", "3", "-o",
                                 dir / "three.out", dir / "big.cpp"});
    ASSERT_EQ(three.status, 0) << three.err;
    EXPECT_TRUE(test::ReadFile(dir / "three.out") == one.out);
    const Result piped =
        RunCli({"convert", "--lang", "CPP", "--format", format, "--title", "T", "-j2", "-"}, text);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == one.out);
  }
}

// Words of a text with every run of blanks and line breaks one space; for
// a manual page, with its requests and escapes taken out first.
std::string Words(std::string text, bool manual = false) {
  if (manual) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if ((i == 0 || text[i - 1] == '\n') && text[i] == '.') {  // ".BR word" gives "word"
        while (i < text.size() && text[i] != ' ' && text[i] != '\n') ++i;
        if (i < text.size() && text[i] == '\n') plain += ' ';
        continue;
      }
      if (text[i] == '\\' && i + 1 < text.size()) {
        if (text[i + 1] == '-') plain += '-';
        i += text[i + 1] == 'f' ? 2 : 1;  // \fB, \fR...: a font change
        continue;
      }
      if (text[i] != '"') plain += text[i];
    }
    text = plain;
  }
  std::string out;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (!blank)
      out += c;
    else if (!out.empty() && out.back() != ' ')
      out += ' ';
  }
  return out;
}

std::string Kilobytes(std::uint64_t bytes) {
  return std::to_string(bytes >> 10) + " KB";
}

// The figures the help, the README and the manual page give for -j on one
// file and for the spool limit are those of the code.
TEST(Cli, DocumentedFiguresAreThoseOfTheCode) {
  const std::string from = Kilobytes(kParallelFromParts * ParallelExport::kPartBytes);
  const std::string part = Kilobytes(ParallelExport::kPartBytes);
  ASSERT_EQ(ConvertInputOptions::kDefaultSpoolLimit % (1u << 30), 0u);
  const std::string spool = std::to_string(ConvertInputOptions::kDefaultSpoolLimit >> 30);
  const std::string source = std::string(CORVANE_EXAMPLES_DIR) + "/..";
  struct Doc {
    const char* name;
    std::string words;
    std::vector<std::string> phrases;
  };
  const Doc docs[] = {
      {"convert --help",
       Words(RunCli({"convert", "--classic", "--help"}).out),
       {"a file of " + from + " or more in parts", "(default " + spool + "G)"}},
      {"README.md",
       Words(test::ReadFile(source + "/README.md")),
       {"A single file of " + from + " or more is converted in parts of about " + part,
        "at most " + spool + " GiB of it"}},
      {"man/corvane.1",
       Words(test::ReadFile(source + "/man/corvane.1"), true),
       {"A single file of " + from + " or more is converted in parts of about " + part,
        "default " + spool + "G"}},
  };
  for (const Doc& doc : docs)
    for (const std::string& phrase : doc.phrases)
      EXPECT_NE(doc.words.find(phrase), std::string::npos) << doc.name << " lacks: " << phrase;
}

// Standard output that refuses the bytes fails every command with a
// message, never silently.
TEST(Cli, WriteErrorsOnStandardOutputAreReported) {
  test::TempDir dir;
  test::WriteFile(dir / "a.pas", "begin end;");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"languages"},
                                               {"--help"},
                                               {"--version"},
                                               {"convert", "--classic", "--help"},
                                               {"tokens", dir / "a.pas"},
                                               {"convert", "--classic", dir / "a.pas"}}) {
    const Result r = test::RunCorvane(args, "", [] { ::dup2(::open("/dev/full", O_WRONLY), 1); });
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, "corvane: Cannot write the output. No space left on device\n") << args[0];
  }
}

TEST(Cli, ConvertMatchesTheGoldenHtml) {
  int files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(CORVANE_GOLDEN_DIR)) {
    if (e.path().extension() != ".in") continue;
    const std::string instance = e.path().parent_path().filename().string();
    if (instance == "SEHTML") continue;  // colours the HTML page; not offered to convert
    std::filesystem::path html = e.path();
    html.replace_extension(".html");
    const Result r = RunCli({"convert", "--classic", "--lang", instance, e.path().string()});
    if (test::ReadFile(e.path().string()).find('\0') != std::string::npos) {
      EXPECT_EQ(r.status, 1) << e.path();  // refused: a NUL would cut its line short
      EXPECT_EQ(r.out, "");
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, test::ReadFile(html.string())) << e.path();
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST(Cli, ConvertOptions) {
  const std::string head = "<pre>\r\n<code><font  size=\"2\" face=\"ＭＳ ゴシック,monospace\">";
  const std::string foot = "</font>\r\n</code></pre>\r\n";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string out;
  };
  const Case cases[] = {
      {{}, "", head + "\r\n\r\n" + foot},
      {{}, "\r\n", head + "\r\n\r\n\r\n" + foot},
      {{}, "\n\n", head + "\r\n\r\n" + foot},
      {{"--size", "5"},
       "x",
       "<pre>\r\n<code><font  size=\"5\" face=\"ＭＳ ゴシック,monospace\">x\r\n" + foot},
      {{"--size", "default", "--font", "Mono \"x\""},
       "x",
       "<pre>\r\n<code><font  face=\"Mono &quot;x&quot;,monospace\">x\r\n" + foot},
      {{"--full", "--title", "<t>"},
       "x",
       "<html>\r\n<head>\r\n<title>&lt;t&gt;</title>\r\n</head>\r\n"
       "<body text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n" +
           head + "x\r\n" + foot + "</body>\r\n</html>"},
      // The face is written in the document's encoding.
      {{"--encoding", "shift_jis"},
       "x",
       "<pre>\r\n<code><font  size=\"2\" "
       "face=\"\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e,monospace\">x\r\n" +
           foot},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert", "--classic", "--lang", "INI"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("-");
    const Result r = RunCli(args, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
  }
  // Background spans follow --no-background.
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "Settings");
  test::WriteFile(dir / "Settings/INI.ini", "[Key]\nBackground=65535\n");
  const std::vector<std::string> base = {"convert", "--classic",      "--lang",
                                         "INI",     "--settings-dir", dir.path().string()};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = base;
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("-");
    return RunCli(args, "k").out;
  };
  EXPECT_EQ(with({}), head + "<span style=\"background-color: #FFFF00\">k\r\n</span>" + foot);
  EXPECT_EQ(with({"--no-background"}), head + "k\r\n" + foot);
}

// The first pass reads large blocks: a character split between two blocks,
// an invalid byte far into the file and a NUL past the first block are all
// seen as in a short file.
TEST(Cli, EncodingAndNulChecksSpanBlocks) {
  test::TempDir dir;
  const std::string in = dir / "a.ini";
  const std::string utf8Face = "face=\"ＭＳ ゴシック,monospace\"";
  struct Case {
    std::string text;
    bool utf8;
  };
  const std::string lines(262143, 'a');  // one byte short of a block
  std::string kana, sjis;                // no ASCII byte at all
  for (int i = 0; i < 100000; ++i) kana += "あ", sjis += "\x82\xA0\x82\xA2";
  const Case cases[] = {
      {lines + "日\n", true},                            // split by the block end
      {std::string(300000, 'a') + "\n\xE6\x97", false},  // cut short at the end
      {std::string(600000, 'a') + "\xFF", false},        // stray byte, third block
      {std::string(600000, 'a') + "é", true},
      {lines.substr(1) + "\xF0\x9F\x98\x80", true},  // four bytes over the block end
      {lines + "\xE3\x41\x82", false},               // lead byte last, no continuation after
      {kana, true},
      {kana + "\xE3\x81", false},
      {sjis, false},
  };
  for (const Case& c : cases) {
    test::WriteFile(in, c.text);
    const Result r = RunCli({"convert", "--classic", in});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find(utf8Face) != std::string::npos, c.utf8) << c.text.size();
  }
  std::string nul;
  for (int i = 0; i < 40000; ++i) nul += "key=value\r\n";
  nul += std::string("x\0y\n", 4);
  test::WriteFile(in, nul);
  const Result r = RunCli({"convert", "--classic", in});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("line 40001;"), std::string::npos) << r.err;
}

TEST(Cli, ConvertWritesOutOnlyWhenComplete) {
  test::TempDir dir;
  const std::string in = dir / "a.pas";
  const std::string out = dir / "a.htm";
  test::WriteFile(in, "begin end;");
  Result r = RunCli({"convert", "--classic", "-o", out, in});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(test::ReadFile(out).find("<b>begin end</b>;"), std::string::npos);

  // A NUL byte is refused, naming its line; the old output stays.
  test::WriteFile(out, "old");
  test::WriteFile(in, std::string("a\nb\nc\0d\n", 8));
  r = RunCli({"convert", "--classic", "-o", out, in});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
  EXPECT_EQ(test::ReadFile(out), "old");
  r = RunCli({"convert", "--classic", "--lang", "PASCAL", "-"}, std::string("x\0", 2));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("line 1"), std::string::npos) << r.err;

  // Unwritable places fail with the file's name and leave nothing behind.
  test::WriteFile(in, "x");
  for (const std::string& bad : {dir / "a.htm/x.htm", dir / "no/x.htm"}) {
    r = RunCli({"convert", "--classic", "-o", bad, in});
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_NE(r.err.find("Cannot create file \"" + bad + "\""), std::string::npos) << r.err;
  }
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2);  // a.pas and a.htm only
  EXPECT_EQ(test::ReadFile(out), "old");
  // Bad option values.
  EXPECT_EQ(RunCli({"convert", "--classic", "--size", "8", in}).status, 2);
  EXPECT_EQ(RunCli({"convert", "--classic", "--full", "--bogus", in}).status, 2);
}

}  // namespace
}  // namespace corvane
