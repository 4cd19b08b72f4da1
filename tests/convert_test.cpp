// The one-call conversion of the library: the bytes `corvane convert` writes
// for the same text and options, the names it takes for a language, and the
// texts it refuses.
#include "app/convert.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "cli_run.h"
#include "test_util.h"
#include "themes/builtin_themes.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Every golden input of an offered language gives the golden HTML, which
// is what `corvane convert --lang INSTANCE FILE` writes; the one holding a
// NUL is refused.
TEST(ConvertToHtml, GivesTheGoldenHtml) {
  int converted = 0;
  for (const auto& e : fs::recursive_directory_iterator(CORVANE_GOLDEN_DIR)) {
    if (e.path().extension() != ".in") continue;
    const std::string instance = e.path().parent_path().filename().string();
    if (instance == "SEHTML") continue;  // colours the HTML page; not offered
    const std::string text = test::ReadFile(e.path().string());
    fs::path html = e.path();
    html.replace_extension(".html");
    if (text.find('\0') != std::string::npos) {
      EXPECT_THROW(ConvertToHtml(text, instance), RefusedTextError) << e.path();
      continue;
    }
    EXPECT_EQ(ConvertToHtml(text, instance), test::ReadFile(html.string())) << e.path();
    ++converted;
  }
  EXPECT_GT(converted, 100);
}

// The html5 goldens: a complete document with a tab width, and a fragment
// with inline styles and line numbers.
TEST(ConvertToHtml, GivesTheGoldenHtml5) {
  const fs::path golden = CORVANE_GOLDEN_DIR;
  ConvertOptions full;
  full.format = OutputFormat::Html5;
  full.full = true;
  full.options.tabWidth = 4;
  full.title = "a <title> & more";
  // The golden files hold the scanners' own colours.
  full.theme = *FindBuiltinTheme("classic");
  ConvertOptions inlineNumbers = full;
  inlineNumbers.options = {};
  inlineNumbers.options.inlineStyles = true;
  inlineNumbers.options.lineNumbers = true;
  const std::string sample = test::ReadFile((golden / "PASCAL/sample.in").string());
  const std::string sjis = test::ReadFile((golden / "PASCAL/double_byte_sjis.in").string());
  EXPECT_EQ(ConvertToHtml(sample, "PASCAL", full),
            test::ReadFile((golden / "html5/PASCAL-sample-full.html").string()));
  EXPECT_EQ(
      ConvertToHtml(sjis, "PASCAL", inlineNumbers),
      test::ReadFile((golden / "html5/PASCAL-double_byte_sjis-inline-numbers.html").string()));
}

// Each option against the command line's: the same bytes, whatever the
// format, the encoding, the colours or the shape of the text.
TEST(ConvertToHtml, MatchesTheCommandLine) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "Settings");
  test::WriteFile(dir / "Settings/PASCAL.ini", "[Comment]\nForeground=1193046\nBackground=65535\n");
  const std::string settings = dir.path().string();
  const std::string pascal = "program P;\r\n{ note }\tbegin\n  s := '日本';\rend.\n";
  const std::string sjis = "x := '\x93\xfa\x96\x7b'; { \x82\xa0 }\n";

  struct Case {
    std::vector<std::string> args;
    std::string text;
    ConvertOptions options;
  };
  std::vector<Case> cases;
  const auto add = [&cases](std::vector<std::string> args, std::string text, auto&& configure) {
    ConvertOptions o;
    configure(o);
    cases.push_back({std::move(args), std::move(text), std::move(o)});
  };
  const auto asIs = [](ConvertOptions&) {};
  add({}, pascal, asIs);
  add({}, "", asIs);      // two empty lines
  add({}, "\r\n", asIs);  // three
  add({}, "\n\n", asIs);  // two, as they are
  add({}, "a\r", asIs);   // a break at the end starts no line
  add({}, sjis, asIs);    // Shift-JIS, detected
  add({"--full", "--title", "<a & b>"}, pascal, [](ConvertOptions& o) {
    o.full = true;
    o.title = "<a & b>";
  });
  add({"--full"}, pascal, [](ConvertOptions& o) { o.full = true; });  // "Untitled"
  add({"--size", "5", "--font", "Mono \"x\""}, pascal, [](ConvertOptions& o) {
    o.size = fs05;
    o.font = "Mono \"x\"";
  });
  add({"--size", "default"}, pascal, [](ConvertOptions& o) { o.size = fsDefault; });
  add({"--encoding", "shift_jis"}, pascal,
      [](ConvertOptions& o) { o.encoding = Encoding::ShiftJis; });
  add({"--encoding", "utf-8"}, sjis, [](ConvertOptions& o) { o.encoding = Encoding::Utf8; });
  add({"--settings-dir", settings}, pascal,
      [&settings](ConvertOptions& o) { o.settingsFolder = settings; });
  add({"--settings-dir", settings, "--no-background"}, pascal, [&settings](ConvertOptions& o) {
    o.settingsFolder = settings;
    o.noBackground = true;
  });
  add({"--format", "html5", "--full", "--line-numbers", "--tab-width", "3"}, pascal,
      [](ConvertOptions& o) {
        o.format = OutputFormat::Html5;
        o.full = true;
        o.options.lineNumbers = true;
        o.options.tabWidth = 3;
      });
  add({"--format", "html5", "--inline-styles", "--settings-dir", settings}, sjis,
      [&settings](ConvertOptions& o) {
        o.format = OutputFormat::Html5;
        o.options.inlineStyles = true;
        o.settingsFolder = settings;
      });
  add({"--format", "ansi", "--colors", "16", "--background", "dark"}, pascal,
      [](ConvertOptions& o) {
        o.format = OutputFormat::Ansi;
        o.options.palette = FormatOptions::Palette::Colors16;
        o.options.background = FormatOptions::Background::Dark;
      });
  add({"--format", "rtf", "--full", "--font", "Courier"}, sjis, [](ConvertOptions& o) {
    o.format = OutputFormat::Rtf;
    o.full = true;
    o.font = "Courier";
  });

  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert", "--lang", "PASCAL"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The library keeps the desktop program's defaults; the command line
    // is told them.
    const auto has = [&](const char* a) {
      return std::find(args.begin(), args.end(), a) != args.end();
    };
    if (!has("--format"))
      args.push_back("--classic");
    else
      args.insert(args.end(), {"--syntax", "classic"});
    if (has("html5") && !has("--full")) args.push_back("--fragment");
    args.push_back("-");
    // No settings but those asked for; no terminal background guessed.
    const test::Result cli = test::RunCorvane(args, c.text, [&dir] {
      ::setenv("CORVANE_SETTINGS_DIR", (dir / "none").c_str(), 1);
      ::unsetenv("COLORFGBG");
    });
    ASSERT_EQ(cli.status, 0) << cli.err;
    EXPECT_EQ(ConvertToHtml(c.text, "PASCAL", c.options), cli.out)
        << testing::PrintToString(c.args) << " on " << testing::PrintToString(c.text);
  }
}

// The names `corvane convert --lang` takes, case ignored.
TEST(ConvertToHtml, TakesEveryNameOfALanguage) {
  const std::string expected = ConvertToHtml("begin end;", "PASCAL");
  for (const char* name : {"pascal", "ObjectPascal", "OBJECTPASCAL", "pas", "Delphi"})
    EXPECT_EQ(ConvertToHtml("begin end;", name), expected) << name;
  EXPECT_NE(ConvertToHtml("begin end;", "c++"), expected);
}

TEST(ConvertToHtml, RefusesUnknownLanguagesAndNulBytes) {
  for (const char* name : {"COBOL", "", "SEHTML", "pascal "}) {
    try {
      ConvertToHtml("x", name);
      ADD_FAILURE() << "converted as \"" << name << "\"";
    } catch (const UnknownLanguageError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.find("unknown language \"" + std::string(name) + "\""), 0u) << message;
      EXPECT_NE(message.find("  PASCAL (ObjectPascal)\n"), std::string::npos) << message;
    }
  }
  // Lines counted as the command line counts them: CR LF is one break.
  const std::pair<std::string, int> nuls[] = {
      {std::string("\0", 1), 1},
      {std::string("a\r\nb\rc\n\0d", 9), 4},
      {std::string("a\n\n", 3) + std::string("x\0", 2), 3},
  };
  for (const auto& [text, line] : nuls) {
    try {
      ConvertToHtml(text, "INI");
      ADD_FAILURE() << "a NUL was not refused";
    } catch (const RefusedTextError& e) {
      EXPECT_NE(std::string(e.what()).find("NUL byte in line " + std::to_string(line) + ";"),
                std::string::npos)
          << e.what();
    }
  }
  // Both are the library's errors.
  EXPECT_THROW(ConvertToHtml("x", "COBOL"), Error);
  EXPECT_THROW(ConvertToHtml(std::string("\0", 1), "INI"), Error);
}

// A value outside an option's range is refused before anything is read,
// with the option and the value named; the ends of each range are taken.
TEST(ConvertToHtml, RefusesOptionValuesOutOfRange) {
  struct Case {
    const char* option;  // as the message names it
    const char* value;
    void (*configure)(ConvertOptions&);
  };
  const Case refused[] = {
      {"format", "99", [](ConvertOptions& o) { o.format = static_cast<OutputFormat>(99); }},
      {"format", "-1", [](ConvertOptions& o) { o.format = static_cast<OutputFormat>(-1); }},
      {"size", "2147483647",
       [](ConvertOptions& o) { o.size = static_cast<THTMLFontSize>(INT_MAX); }},
      {"size", "-100", [](ConvertOptions& o) { o.size = static_cast<THTMLFontSize>(-100); }},
      {"size", "8", [](ConvertOptions& o) { o.size = static_cast<THTMLFontSize>(8); }},
      {"encoding", "99", [](ConvertOptions& o) { o.encoding = static_cast<Encoding>(99); }},
      {"options.palette", "3",
       [](ConvertOptions& o) { o.options.palette = static_cast<FormatOptions::Palette>(3); }},
      {"options.background", "-5",
       [](ConvertOptions& o) {
         o.options.background = static_cast<FormatOptions::Background>(-5);
       }},
      {"options.tabWidth", "-1", [](ConvertOptions& o) { o.options.tabWidth = -1; }},
      {"options.tabWidth", "65", [](ConvertOptions& o) { o.options.tabWidth = 65; }},
      {"options.lines", "5:2",
       [](ConvertOptions& o) {
         o.options.lines = {{1, 3}, {5, 2}};
       }},
      {"options.highlightLines", "0:4",
       [](ConvertOptions& o) {
         o.options.highlightLines = {{0, 4}};
       }},
  };
  for (const Case& c : refused) {
    ConvertOptions options;
    options.format = OutputFormat::Ansi;  // each option is checked, whichever format reads it
    c.configure(options);
    try {
      ConvertToHtml("begin end;", "PASCAL", options);
      ADD_FAILURE() << c.option << " = " << c.value << " was taken";
    } catch (const InvalidOptionError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.find("the option " + std::string(c.option) + " is " + c.value + ";"), 0u)
          << message;
    }
    // Refused before the language is looked up.
    EXPECT_THROW(ConvertToHtml("x", "COBOL", options), InvalidOptionError) << c.option;
  }
  // The same look is refused by the step the command line takes.
  const TScannerCatalogue catalogue;
  OutputLook look;
  look.format = static_cast<OutputFormat>(99);
  std::unique_ptr<TCustomExporter> own;
  EXPECT_THROW(
      PrepareConversion(catalogue, *catalogue.Instance("PASCAL"), look, Encoding::Utf8, own),
      InvalidOptionError);

  const Case taken[] = {
      {"size", "0", [](ConvertOptions& o) { o.size = fs01; }},
      {"size", "7", [](ConvertOptions& o) { o.size = fsDefault; }},
      {"options.tabWidth", "0", [](ConvertOptions& o) { o.options.tabWidth = 0; }},
      {"options.tabWidth", "64", [](ConvertOptions& o) { o.options.tabWidth = 64; }},
      {"options.palette", "2",
       [](ConvertOptions& o) { o.options.palette = FormatOptions::Palette::Colors16; }},
      {"format", "3", [](ConvertOptions& o) { o.format = OutputFormat::Rtf; }},
  };
  for (const Case& c : taken) {
    ConvertOptions options;
    c.configure(options);
    EXPECT_NO_THROW(ConvertToHtml("begin end;", "PASCAL", options)) << c.option << " = " << c.value;
  }
}

}  // namespace
}  // namespace corvane
