// Which files the command line claims (names, modelines, first lines,
// --map-ext) and the configuration file, through the real program.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli_run.h"
#include "test_util.h"

namespace corvane {
namespace {

using test::Result;

// Runs corvane with a configuration of its own: HOME and XDG_CONFIG_HOME in
// dir (so a user's own file never counts), CORVANE_CONFIG when given.
Result RunWith(const test::TempDir& dir, std::vector<std::string> args,
               const std::string& configEnv = "") {
  // Both folders are redirected because the file is looked for under XDG_CONFIG_HOME and, when
  // that is not set, under .config in HOME.
  return test::RunCorvane(std::move(args), "", [&] {
    ::setenv("HOME", (dir / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
    // An empty configEnv stands for no CORVANE_CONFIG at all. The variable is removed, so a value
    // inherited from the environment cannot lead to another file.
    if (configEnv.empty())
      ::unsetenv("CORVANE_CONFIG");
    else
      ::setenv("CORVANE_CONFIG", configEnv.c_str(), 1);
  });
}

// The tokens of a file as the language would give them.
std::string TokensAs(const test::TempDir& dir, const std::string& lang, const std::string& file) {
  // The language is named outright and the configuration ignored, so neither detection nor a
  // mapping has a part in the result. Tests compare their own runs with this one to learn which
  // language was picked.
  return RunWith(dir, {"tokens", "--no-config", "--lang", lang, file}).out;
}

// This is the default place under the XDG_CONFIG_HOME that RunWith sets, so the next RunWith
// without a configEnv reads it. A folder that is already there is no error, so a test can call
// this again for another text.
void WriteConfig(const test::TempDir& dir, const std::string& text) {
  std::filesystem::create_directories(dir.path() / "xdg/corvane");
  test::WriteFile(dir / "xdg/corvane/config", text);
}

// The runs name no language, and the tokens must equal those of a run that does. Comparing tokens
// works because the texts hold things that languages read differently, such as { x }, a comment in
// Pascal.
TEST(CliFiles, NamesModelinesAndFirstLinesPickTheLanguage) {
  test::TempDir dir;
  struct Case {
    std::string name, text, instance;
  };
  // Most rows are decided by the file's name. The others need the text: vector has an Emacs
  // modeline, lib a vim one, tool a #! line naming perl, and debian.conf a section line below a
  // comment.
  const Case cases[] = {
      {"vector", "// <vector> -*- C++ -*-\nint x; // y\n", "CPP"},
      {"stl_algo.tcc", "int x; // y\n", "CPP"},
      {"a.hh", "int x; // y\n", "CPP"},
      {"a.cc", "int x; // y\n", "CPP"},
      {"a.cxx", "int x; // y\n", "CPP"},
      {"system.pp", "unit a; { x } begin end.\n", "PASCAL"},
      {"m.mjs", "var x = /re/; // c\n", "JAVASCRIPT"},
      {"basic.t", "my $x = 'a'; # c\n", "PERL"},
      {"Doc.pod", "my $x = 'a'; # c\n", "PERL"},
      {"icon.svg", "<svg a=\"1\"><!-- c --></svg>\n", "XML"},
      {"ssh.service", "[Unit]\nDescription=x ; y\n", "INI"},
      {"debian.conf", "# c\n[Service]\nA=1\n", "INI"},
      {"tool", "#!/usr/bin/env perl\nmy $x = 'a';\n", "PERL"},
      {"lib", "# vim: set ft=perl:\nmy $x = 'a';\n", "PERL"},
  };
  for (const Case& c : cases) {
    test::WriteFile(dir / c.name, c.text);
    const Result r = RunWith(dir, {"tokens", dir / c.name});
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, TokensAs(dir, c.instance, dir / c.name)) << c.name;
  }
}

TEST(CliFiles, MapExtPutsAnExtensionInALanguage) {
  test::TempDir dir;
  // Both files hold the same text, so any difference between their tokens comes from the language
  // alone.
  test::WriteFile(dir / "a.zz", "x := 1; { c }\n");
  test::WriteFile(dir / "b.inc", "x := 1; { c }\n");
  const std::string pascal = TokensAs(dir, "PASCAL", dir / "a.zz");
  const std::string php = TokensAs(dir, "PHP", dir / "b.inc");
  Result r = RunWith(dir, {"tokens", dir / "a.zz"});
  // First the state without a mapping: .zz belongs to no language, so the success of the next run
  // is due to --map-ext.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no language claims the file"), std::string::npos) << r.err;
  r = RunWith(dir, {"tokens", "--map-ext", ".zz=pas", dir / "a.zz"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, pascal);
  // Before the catalogue's own patterns; the last mapping of an extension counts.
  r = RunWith(dir, {"tokens", "--map-ext=.inc=PASCAL", "--map-ext", "INC=php", dir / "b.inc"});
  // .inc was mapped to PASCAL first and to php second, and the second wins. INC names the same
  // extension as .inc, so neither the dot nor the case matters, and the value may follow the
  // option after = or as the next argument.
  EXPECT_EQ(r.out, php) << r.err;
  // In a folder too.
  r = RunWith(
      dir, {"convert", "--map-ext", ".zz=PASCAL", "-o", dir / "out", dir / "a.zz", dir / "b.inc"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out/a.zz.html"));
  // One has no =, one names an unknown language and one has a slash in the extension. Each is a
  // usage error with status 2 and a message that names the option.
  for (const char* wrong : {"zz", ".zz=nolanguage", "a/b=PASCAL"}) {
    r = RunWith(dir, {"convert", "--map-ext", wrong, dir / "a.zz"});
    EXPECT_EQ(r.status, 2) << wrong;
    EXPECT_NE(r.err.find("--map-ext"), std::string::npos) << r.err;
  }
}

// Five files go in: three are converted, and two are counted and named in the message. Skipping
// them is no failure, so the status stays 0.
TEST(CliFiles, ABatchNamesEverySkippedFile) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "src/unit.service.d");
  test::WriteFile(dir / "src/vector", "// -*- C++ -*-\n");
  test::WriteFile(dir / "src/unit.service", "[Unit]\n");
  // The text has no section line to go by, yet this file must be converted, while resolv.conf with
  // the same extension is skipped.
  test::WriteFile(dir / "src/unit.service.d/10-x.conf", "# only a comment\n");
  test::WriteFile(dir / "src/resolv.conf", "nameserver 127.0.0.1\n");
  // The first line names a shell, which is no language on offer, so having a #! line is not enough
  // to be claimed.
  test::WriteFile(dir / "src/run", "#!/bin/sh\necho\n");
  const Result r = RunWith(dir, {"convert", "-o", dir / "out", dir / "src"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The whole of standard error is compared, so the order is fixed too: the total, its split by
  // extension (1 and 1 make 2), then one quoted path to a line.
  EXPECT_EQ(r.err,
            "corvane: skipped 2 files that no language claims: (no extension) 1, .conf 1\n"
            "corvane:   \"" +
                dir / "src/resolv.conf" +
                "\"\n"
                "corvane:   \"" +
                dir / "src/run" + "\"\n");
  for (const char* out :
       {"out/src/vector.html", "out/src/unit.service.html", "out/src/unit.service.d/10-x.conf.html"})
    EXPECT_TRUE(std::filesystem::exists(dir.path() / out)) << out;
}

TEST(CliFiles, TheConfigurationFileGivesDefaultsTheCommandLineWins) {
  test::TempDir dir;
  // Only the mapping in the configuration makes this file readable, so a run that accepts it has
  // read the configuration. a.pas is claimed without any and serves the runs that leave the file
  // out.
  test::WriteFile(dir / "a.zz", "x := 1; { c }\n");
  test::WriteFile(dir / "a.pas", "x := 1; { c }\n");
  // The text covers the forms a line may take: a comment, an empty line, leading spaces, a value
  // after a space or after =, and values in single or double quotes.
  WriteConfig(dir,
              "# my defaults\n"
              "\n"
              "  --map-ext .zz=PASCAL\n"
              "--format=ansi\n"
              "--theme 'dark'\n"
              "--title \"My code\"\n");
  // tokens takes --map-ext and leaves out what only convert takes.
  Result r = RunWith(dir, {"tokens", dir / "a.zz"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, TokensAs(dir, "PASCAL", dir / "a.zz"));
  r = RunWith(dir, {"convert", dir / "a.zz"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The output is not a terminal, so the escape sequences can come only from --format=ansi in the
  // file.
  EXPECT_NE(r.out.find("\x1b["), std::string::npos) << r.out;
  // The format on the command line replaces the one in the file, while the title, not given here,
  // still comes from the file. The two are merged option by option.
  r = RunWith(dir, {"convert", "--format", "html5", "--full", dir / "a.zz"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("<title>My code</title>"), std::string::npos) << r.out;
  // --no-config: as without the file.
  r = RunWith(dir, {"convert", "--no-config", dir / "a.pas"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("\x1b["), std::string::npos);
  EXPECT_NE(r.out.find("<!DOCTYPE html>"), std::string::npos) << r.out;
  r = RunWith(dir, {"tokens", "--no-config", dir / "a.zz"});
  // With the file ignored its mapping is gone as well, and .zz is again claimed by no language.
  EXPECT_EQ(r.status, 2);
  // CORVANE_CONFIG names another file.
  test::WriteFile(dir / "other", "--format html5\n");
  r = RunWith(dir, {"convert", dir / "a.pas"}, dir / "other");
  EXPECT_EQ(r.status, 0) << r.err;
  // The named file takes the place of the default one and is not added to it: the page has
  // classes, although the default file asks for ansi.
  EXPECT_NE(r.out.find("class="), std::string::npos) << r.out;
}

// Each text is written as the default file and must stop convert with status 2, naming the file,
// the line and the mistake.
TEST(CliFiles, AWrongConfigurationNamesTheFileAndTheLine) {
  test::TempDir dir;
  test::WriteFile(dir / "a.pas", "x := 1;\n");
  const std::string file = dir / "xdg/corvane/config";
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"# c\n\n--bogus\n", "line 3: unknown option --bogus"},
      {"--lang\n", "line 1: option --lang needs a value"},
      {"--full\nsrc/a.pas\n", "line 2: \"src/a.pas\" is not an option"},
      {"--full extra\n", "line 1: \"--full\" is not an option"},
      {"--help\n", "line 1: \"--help\" is not an option"},
      {"--title 'open\n", "line 1: a quote is not closed"},
      {"--full=yes\n", "line 1: option --full takes no value"},
      // Values found wrong after the parse.
      {"--full\n--syntax=bogus\n", "line 2: --syntax takes classic or current, not \"bogus\""},
      {"-j 0\n", "line 1: -j takes a number from 1 to 1024, not \"0\""},
      {"-j0\n", "line 1: -j takes a number from 1 to 1024, not \"0\""},
      {"--theme nosuch\n", "line 1: "},
  };
  for (const Case& c : cases) {
    WriteConfig(dir, c.text);
    const Result r = RunWith(dir, {"convert", dir / "a.pas"});
    EXPECT_EQ(r.status, 2) << c.text;
    EXPECT_NE(r.err.find("the configuration file \"" + file + "\", " + c.message),
              std::string::npos)
        << r.err;
    // The configuration is checked before anything is converted, so no part of a page may come
    // out.
    EXPECT_EQ(r.out, "");
    // --no-config and --help get past it.
    EXPECT_EQ(RunWith(dir, {"convert", "--no-config", dir / "a.pas"}).status, 0);
    // The wrong file is still in place here, so the help can be read whatever the configuration
    // holds.
    EXPECT_EQ(RunWith(dir, {"convert", "--help"}).status, 0);
  }
  // A file that cannot be read as one is said so, never waited on.
  std::filesystem::remove(file);
  // Nobody writes to this pipe, so simply opening it to read would hang the run. A file that
  // cannot be read ends with 1, where wrong contents end with 2.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  Result r = RunWith(dir, {"convert", dir / "a.pas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\"" + file + "\" is not a regular file"), std::string::npos) << r.err;
  std::filesystem::remove(file);
  // A folder in the file's place also ends with 1, but with the message for a file that cannot be
  // opened, not the one the pipe gets.
  std::filesystem::create_directory(file);
  r = RunWith(dir, {"convert", dir / "a.pas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot open file \"" + file + "\""), std::string::npos) << r.err;
  // A missing default file is no configuration; a missing named one is an error.
  std::filesystem::remove(file);
  EXPECT_EQ(RunWith(dir, {"convert", dir / "a.pas"}).status, 0);
  // Naming a file through CORVANE_CONFIG makes it required. The same absence at the default place,
  // one line up, is accepted.
  r = RunWith(dir, {"convert", dir / "a.pas"}, dir / "missing");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot open file \"" + dir / "missing" + "\""), std::string::npos) << r.err;
}

TEST(CliFiles, ConfigPathTellsWhichFileIsRead) {
  test::TempDir dir;
  // No configuration was written in this test, so the path is printed whether or not the file
  // exists. CORVANE_CONFIG comes first, then XDG_CONFIG_HOME, then .config in HOME.
  EXPECT_EQ(RunWith(dir, {"config", "--path"}).out, dir / "xdg/corvane/config" + "\n");
  EXPECT_EQ(RunWith(dir, {"config", "--path"}, "/x/my-config").out, "/x/my-config\n");
  const Result r = test::RunCorvane({"config", "--path"}, "", [&] {
    ::setenv("HOME", "/home/someone", 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("CORVANE_CONFIG");
  });
  EXPECT_EQ(r.out, "/home/someone/.config/corvane/config\n");
  // config does nothing by itself: without --path it is a usage error.
  EXPECT_EQ(RunWith(dir, {"config"}).status, 2);
  EXPECT_EQ(RunWith(dir, {"config", "--help"}).status, 0);
}

// Real trees, where the system has them: every file a peer program colours
// in one of our languages is claimed. Left out are the files no offered
// language is written in: binaries (ELF programs), shell scripts, and the
// text formats below (journal catalogues, unit presets and lists, the
// resolver's configuration).
TEST(CliFiles, RealTreesLeaveNoColouredFileUnclaimed) {
  // A tree that this system lacks is passed over below.
  const std::vector<std::string> trees = {"/usr/include/c++/12", "/usr/share/fpcsrc/3.2.2/rtl",
                                          "/usr/lib/systemd"};
  // Decides from the first 64 bytes and then from the name whether a file may stay unclaimed. The
  // start is matched as a prefix, so "#!/bin/sh -e" counts too.
  const auto fineToSkip = [](const std::string& path) {
    const std::string start = test::ReadFile(path).substr(0, 64);
    // The literal is in two parts because E is a hex digit: written as one, the escape would run
    // on and take it in.
    if (start.starts_with("\x7f"
                          "ELF"))
      return true;
    if (start.starts_with("#!/bin/sh") || start.starts_with("#!/bin/bash")) return true;
    const std::string name = std::filesystem::path(path).filename().string();
    for (const char* ext : {".catalog", ".preset", ".list"})
      if (name.ends_with(ext)) return true;
    return name == "resolv.conf";
  };
  // Tells a run that checked at least one tree from one that found none, which is reported as
  // skipped and not as passed.
  bool any = false;
  for (const std::string& tree : trees) {
    if (!std::filesystem::is_directory(tree)) continue;
    any = true;
    test::TempDir dir;
    const Result r = RunWith(dir, {"convert", "-j", "2", "-o", dir / "out", tree});
    EXPECT_EQ(r.status, 0) << tree << ": " << r.err.substr(0, 2000);
    long long named = 0;
    for (std::size_t at = r.err.find("corvane:   \""); at != std::string::npos;
         at = r.err.find("corvane:   \"", at + 1)) {
      // The marker "corvane:   \"" is 12 characters long, so this is the first character of the
      // path, which runs up to the closing quote at the end of the line.
      const std::size_t open = at + 12;
      const std::string path = r.err.substr(open, r.err.find("\"\n", open) - open);
      EXPECT_TRUE(fineToSkip(path)) << "left unclaimed: " << path;
      ++named;
    }
    // Each skipped file is named.
    const std::size_t counted = r.err.find("corvane: skipped ");
    // The number follows the 17 characters of "corvane: skipped ", and atoll stops at the first
    // character that is no digit: "2 files" gives 2. Without such a message, or when it is not
    // about unclaimed files, the count is 0 and no path may have been named.
    const long long skipped =
        counted == std::string::npos ||
                r.err.find("that no language claims", counted) == std::string::npos
            ? 0
            : std::atoll(r.err.c_str() + counted + 17);
    EXPECT_EQ(named, skipped) << tree << ": " << r.err.substr(0, 2000);
  }
  if (!any) GTEST_SKIP() << "none of the trees is on this system";
}

}  // namespace
}  // namespace corvane
