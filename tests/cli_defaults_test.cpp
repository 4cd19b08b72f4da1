// The command line's defaults and its terminal: html5 pages with the
// current syntax, --classic for the desktop program's bytes, ansi through a
// pager on a terminal, outputs into folders and standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "cli_run.h"
#include "core/encoding.h"
#include "test_util.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::Result;
using test::RunCorvane;

// Directory iteration comes in no fixed order, so the paths are sorted and failures appear in the
// same order on each run. Only the last extension counts: x.classic.in is kept as well. A folder
// that does not exist throws instead of giving an empty list.
std::vector<fs::path> InputsBelow(const char* folder) {
  std::vector<fs::path> inputs;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == ".in") inputs.push_back(e.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// The path is taken by value because replace_extension changes it in place. Only the last
// extension is swapped, so x.in with ".classic.tokens" becomes x.classic.tokens beside the input.
std::string Expected(fs::path input, const char* extension) {
  return test::ReadFile(input.replace_extension(extension).string());
}

// --classic is the desktop program's output byte for byte, and the token
// dump of the classic syntax.
TEST(CliDefaults, ClassicIsTheGoldenOutput) {
  for (const fs::path& in : InputsBelow(CORVANE_GOLDEN_DIR)) {
    // The folder that directly holds an input names the language it is run with: PASCAL/x.in is
    // converted with --lang PASCAL.
    const std::string instance = in.parent_path().filename().string();
    if (instance == "SEHTML") continue;  // the desktop program's own, not offered
    // The command line refuses a NUL, which would cut its line.
    if (test::ReadFile(in.string()).find('\0') != std::string::npos) continue;
    const Result html = RunCorvane({"convert", "--classic", "--lang", instance, in.string()});
    ASSERT_EQ(html.status, 0) << html.err;
    EXPECT_EQ(html.out, Expected(in, ".html")) << in;
    const Result tokens = RunCorvane({"tokens", "--classic", "--lang", instance, in.string()});
    ASSERT_EQ(tokens.status, 0) << tokens.err;
    EXPECT_EQ(tokens.out, Expected(in, ".tokens")) << in;
  }
}

// Without --classic, tokens reads code as it is written today.
TEST(CliDefaults, TokensTakeTheCurrentSyntax) {
  for (const fs::path& in : InputsBelow(CORVANE_GOLDEN_CURRENT_DIR)) {
    // A plain input x.in has two dumps beside it, x.tokens for the default and x.classic.tokens
    // for --syntax classic. Inputs with .classic in their own name do not follow that pairing.
    if (in.filename().string().find(".classic") != std::string::npos) continue;
    const std::string instance = in.parent_path().filename().string();
    EXPECT_EQ(RunCorvane({"tokens", "--lang", instance, in.string()}).out, Expected(in, ".tokens"))
        << in;
    EXPECT_EQ(RunCorvane({"tokens", "--syntax", "classic", "--lang", instance, in.string()}).out,
              Expected(in, ".classic.tokens"))
        << in;
  }
}

// Each row runs convert on the same one-line file and checks the output at its start, for a string
// it must hold and for one it must not. The title shows the defaults: the html5 and rtf pages take
// the file's name, --classic --full says Untitled, and --title replaces either.
TEST(CliDefaults, WhatEachChoiceWrites) {
  test::TempDir dir;
  test::WriteFile(dir / "a.pas", "begin end;\n");
  struct Case {
    std::vector<std::string> options;
    std::string starts;  // the output's first bytes
    std::string holds;   // and somewhere in it
    // This has to be a real string in each row, since find reports an empty one at position 0 and
    // the check would then fail.
    std::string lacks;   // never in it
  };
  const Case cases[] = {
      {{}, "<!DOCTYPE html>\n", "<title>a.pas</title>", "<font"},
      {{"--fragment"}, "<pre class=\"corvane\">", "cv-reserved-word", "<title>"},
      {{"--format", "html5"}, "<!DOCTYPE html>\n", "<style>", "Untitled"},
      {{"--title", "T"}, "<!DOCTYPE html>\n", "<title>T</title>", "a.pas"},
      {{"--format", "html"}, "<pre>\r\n<code><font", "<b>begin end</b>", "<html>"},
      {{"--classic"}, "<pre>\r\n<code><font", "<b>begin end</b>", "<html>"},
      {{"--classic", "--full"}, "<html>\r\n", "<title>Untitled</title>", "class="},
      {{"--classic", "--full", "--size", "4", "--title", "X"},
       "<html>\r\n",
       "size=\"4\"",
       "Untitled"},
      {{"--format", "rtf"}, "{\\rtf1", "{\\title a.pas}", "Untitled"},
  };
  for (const Case& c : cases) {
    // The options go between the subcommand and the input, so a row with no options is the bare
    // "convert a.pas".
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir / "a.pas");
    const Result r = RunCorvane(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(c.starts)) << testing::PrintToString(c.options) << "\n" << r.out;
    EXPECT_NE(r.out.find(c.holds), std::string::npos) << testing::PrintToString(c.options);
    EXPECT_EQ(r.out.find(c.lacks), std::string::npos) << testing::PrintToString(c.options);
  }
  // Words that contradict each other are refused, one line each.
  for (const std::vector<std::string>& wrong :
       std::vector<std::vector<std::string>>{{"--classic", "--format", "html5"},
                                             {"--classic", "--theme", "dark"},
                                             {"--classic", "--syntax", "current"},
                                             {"--full", "--fragment"},
                                             {"--paging", "sometimes"}}) {
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), wrong.begin(), wrong.end());
    // The input is the same good file as above, so only the options can be the cause of the
    // refusal.
    args.push_back(dir / "a.pas");
    const Result r = RunCorvane(args);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(wrong);
    // Two newlines are one line for the message and one for the hint, so a contradiction reported
    // twice would fail here.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_TRUE(r.err.ends_with("Try 'corvane convert --help'.\n")) << r.err;
  }
}

TEST(CliDefaults, OutputIntoAFolderOrStandardOutput) {
  test::TempDir dir;
  test::WriteFile(dir / "a.pas", "begin end;\n");
  // The folder is made first, so -o meets one that exists and has to put the file inside it.
  fs::create_directory(dir / "out");
  // The same conversion sent to standard output is the reference for the runs below, which may
  // change where the page goes but not its bytes.
  const std::string page = RunCorvane({"convert", dir / "a.pas"}).out;
  // A folder takes the file under its own name.
  Result r = RunCorvane({"convert", "-o", dir / "out", dir / "a.pas"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The new extension is added to the whole name, a.pas to a.pas.html, so inputs that differ only
  // in their extension keep separate outputs.
  EXPECT_EQ(test::ReadFile(dir / "out/a.pas.html"), page);
  // The folder is accepted with a trailing slash too, and the classic output ends in .htm, so it
  // lands beside the .html page.
  r = RunCorvane({"convert", "--classic", "-o", dir / "out/", dir / "a.pas"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadFile(dir / "out/a.pas.htm"),
            RunCorvane({"convert", "--classic", dir / "a.pas"}).out);
  // Standard input has no name from which to make one inside the folder. The language is given, so
  // that it cannot be what the run complains about.
  r = RunCorvane({"convert", "--lang", "PASCAL", "-o", dir / "out", "-"}, "x");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("name the output file"), std::string::npos) << r.err;
  // "-" is standard output, never a file of that name.
  r = test::RunCorvane({"convert", "-o", "-", dir / "a.pas"}, "",
                       [&] { (void)::chdir(dir.path().c_str()); });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, page);
  // The run above works from dir, so a file literally named "-" would have been created here.
  EXPECT_FALSE(fs::exists(dir / "-"));
}

// Every page of a folder run is titled by its own file.
TEST(CliDefaults, FolderPagesAreTitledByTheirFile) {
  test::TempDir dir;
  fs::create_directory(dir / "src");
  test::WriteFile(dir / "src/a.pas", "begin end;\n");
  test::WriteFile(dir / "src/b.ini", "[s]\nk=v\n");
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{}, {"--classic", "--full"}, {"--format", "rtf"}}) {
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), options.begin(), options.end());
    // The input folder keeps its own name below the output folder: src/a.pas goes to
    // out/src/a.pas.html.
    args.insert(args.end(), {"-o", dir / "out", dir / "src"});
    const Result r = RunCorvane(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // empty() is tested first because options[0] does not exist for the default run.
    const std::string ext = options.empty() ? ".html" : options[0] == "--classic" ? ".htm" : ".rtf";
    for (const std::string name : {"a.pas", "b.ini"}) {
      const std::string out = test::ReadFile(dir / ("out/src/" + name + ext));
      // With --classic --full a single file is titled Untitled, but in a folder run the same
      // options have to give each file's name.
      const std::string title =
          ext == ".rtf" ? "{\\title " + name + "}" : "<title>" + name + "</title>";
      EXPECT_NE(out.find(title), std::string::npos) << name << ext;
    }
    // The next set of options starts again with no output folder.
    fs::remove_all(dir / "out");
  }
}

TEST(CliDefaults, AFolderRunWritesAnIndexOfWhatItDid) {
  test::TempDir dir;
  fs::create_directories(dir / "src/sub");
  test::WriteFile(dir / "src/a.pas", "begin end;\n");
  // The name needs escaping in two ways in the index: in the link < becomes %3C and & becomes %26,
  // while in the visible text they become &lt; and &amp;.
  test::WriteFile(dir / "src/sub/<b>&c.ini", "[s]\n");
  test::WriteFile(dir / "src/notes.txt", "x\n");
  // Opening a named pipe for reading waits until something writes to it, and nothing does here.
  // The run ends only if the pipe is recognised by its type and left alone.
  ASSERT_EQ(::mkfifo((dir / "src/pipe").c_str(), 0600), 0);
  Result r = RunCorvane({"convert", "-o", dir / "out", dir / "src"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string index = test::ReadFile(dir / "out/index.html");
  // Of the four entries in the tree, two are converted and counted in the heading, with sub/ as a
  // list nested in that of src/. The other two are given by full path with the reason they were
  // left out.
  for (const std::string& part :
       {std::string("<title>") + (dir / "out") + "</title>",
        std::string("<h1>2 files converted</h1>"),
        std::string("<li>src/\n<ul>\n<li><a href=\"src/a.pas.html\">a.pas</a></li>\n"
                    "<li>sub/\n<ul>\n<li><a href=\"src/sub/%3Cb%3E%26c.ini.html\">"
                    "&lt;b&gt;&amp;c.ini</a></li>\n</ul></li>\n</ul></li>"),
        (dir / "src/notes.txt") + " <span class=\"why\">(no language claims it)</span>",
        (dir / "src/pipe") + " <span class=\"why\">(a named pipe, not followed)</span>"})
    EXPECT_NE(index.find(part), std::string::npos) << part << "\n" << index;
  // Its own index is replaced by the next run; one of the user's is kept.
  r = RunCorvane({"convert", "-o", dir / "out", dir / "src"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Equal bytes after a second run mean that the index can hold nothing that changes between runs,
  // such as the time.
  EXPECT_EQ(test::ReadFile(dir / "out/index.html"), index);
  fs::create_directory(dir / "mine");
  // A file that is not the program's own index costs only a message: the run still ends with 0 and
  // the user's text stays.
  test::WriteFile(dir / "mine/index.html", "my own");
  r = RunCorvane({"convert", "-o", dir / "mine", dir / "src"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("is not one this program wrote"), std::string::npos) << r.err;
  EXPECT_EQ(test::ReadFile(dir / "mine/index.html"), "my own");
  // --classic writes the outputs and nothing else.
  r = RunCorvane({"convert", "--classic", "-o", dir / "classic", dir / "src"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir / "classic/index.html"));
}

// Runs corvane on a terminal of rows lines; returns what the terminal got.
struct TerminalRun {
  // Standard output and standard error are both the terminal, so messages and pages are mixed here
  // in the order they arrived.
  std::string screen;
  // The exit code, 127 when the program could not be started, or -1 when a signal ended it.
  int status = -1;
};
// forkpty gives the child a new terminal as its standard input, output and error, so the program
// sees a real one. The parent gathers what is written there until it ends, then collects the exit
// status. Entries of env have the form NAME=value.
TerminalRun OnTerminal(const std::vector<std::string>& args, unsigned short rows,
                       const std::vector<std::string>& env) {
  struct winsize size {};
  size.ws_row = rows;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    // The pager, locale and colour settings of whoever runs the tests are removed before env is
    // applied, so only what a test passes counts.
    for (const char* name : {"CORVANE_PAGER", "PAGER", "LANG", "LC_ALL", "LC_CTYPE", "COLORFGBG"})
      ::unsetenv(name);
    // putenv keeps the pointer instead of copying the text. The strings live in env, which the
    // child holds until execv replaces the process.
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(CORVANE_CLI)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(CORVANE_CLI, argv.data());
    ::_exit(127);
  }
  TerminalRun run;
  char buffer[4096];
  for (;;) {
    // Reading has to come before waitpid: a child that fills the terminal's buffer stops until
    // someone reads, and waiting first would hang both. On Linux the read fails with EIO once the
    // other side is closed, so a negative result is a normal end here.
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    run.screen.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// No --format is given, so the terminal alone has to bring out ansi: escape sequences are there
// and <pre is not. Whether the pager runs depends on the height, 60 lines or 1 against 24 rows,
// unless --paging decides.
TEST(CliDefaults, ATerminalGetsColoursPagedWhenTall) {
  test::TempDir dir;
  std::string tall;
  for (int i = 0; i < 60; ++i) tall += "begin end;\n";
  test::WriteFile(dir / "tall.pas", tall);
  test::WriteFile(dir / "short.pas", "begin end;\n");
  // The pager marks what it shows, so the test sees whether it ran.
  test::WriteFile(dir / "pager", "#!/bin/sh\necho '[paged]'\ncat\n");
  ::chmod((dir / "pager").c_str(), 0755);
  const std::string pager = "CORVANE_PAGER=" + dir / "pager";
  struct Case {
    std::string file;
    std::vector<std::string> options;
    bool paged;
  };
  const Case cases[] = {
      {"tall.pas", {}, true},
      {"short.pas", {}, false},
      {"short.pas", {"--paging", "always"}, true},
      {"tall.pas", {"--paging", "never"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir / c.file);
    const TerminalRun run = OnTerminal(args, 24, {pager});
    EXPECT_EQ(run.status, 0) << run.screen;
    // Both sides are booleans, so a pager that ran unasked fails just as one that did not run.
    EXPECT_EQ(run.screen.find("[paged]") != std::string::npos, c.paged) << c.file;
    EXPECT_NE(run.screen.find("\x1b["), std::string::npos) << "no colours: " << run.screen;
    EXPECT_EQ(run.screen.find("<pre"), std::string::npos) << run.screen;
  }
  // A pager that quits at once ends the run quietly.
  const TerminalRun quit =
      OnTerminal({"convert", "--paging", "always", dir / "tall.pas"}, 24, {"CORVANE_PAGER=true"});
  // "true" exits without reading, so writing to it may fail with a broken pipe. That must give
  // neither an error status nor a message.
  EXPECT_EQ(quit.status, 0) << quit.screen;
  EXPECT_EQ(quit.screen.find("corvane:"), std::string::npos) << quit.screen;
}

// Shift-JIS text reaches a UTF-8 terminal as UTF-8 characters.
TEST(CliDefaults, AnsiTurnsShiftJisToTheTerminalsUtf8) {
  test::TempDir dir;
  const std::string sjis = "s := '\x82\xa0\x8a\xbf';\n";  // あ漢
  test::WriteFile(dir / "a.pas", sjis);
  // The same two characters in UTF-8, three bytes each instead of two.
  const std::string utf8Text = "\xe3\x81\x82\xe6\xbc\xa2";
  // The output is captured and not a terminal, so the ansi format has to be asked for.
  Result r = test::RunCorvane({"convert", "--format", "ansi", dir / "a.pas"}, "",
                              [] { ::setenv("LANG", "C.UTF-8", 1); });
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(utf8Text), std::string::npos) << r.out;
  // The whole output is checked, so no Shift-JIS byte may be left among the converted characters.
  EXPECT_TRUE(IsValidUtf8(r.out));
  const TerminalRun run = OnTerminal({"convert", dir / "a.pas"}, 24, {"LANG=C.UTF-8"});
  EXPECT_NE(run.screen.find(utf8Text), std::string::npos) << run.screen;
  // A terminal of another character set gets the bytes as they are.
  r = test::RunCorvane({"convert", "--format", "ansi", dir / "a.pas"}, "", [] {
    ::setenv("LANG", "ja_JP.SJIS", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_CTYPE");
  });
  // LC_ALL and LC_CTYPE outrank LANG, so the run above removes them to let LANG name the character
  // set.
  EXPECT_NE(r.out.find("\x82\xa0\x8a\xbf"), std::string::npos);
}

}  // namespace
}  // namespace corvane
