#include "core/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/errors.h"
#include "test_util.h"

namespace corvane {
namespace {

TEST(IniFile, UpdatesInPlaceKeepingEverythingElse) {
  test::TempDir dir;
  const std::string file = dir / "a.ini";
  test::WriteFile(file,
                  "; leading comment\n"
                  "[Other]\n"
                  "Keep = me\n"
                  "\n"
                  "[Comment]\n"
                  "Foreground=1\n"
                  "; inside\n"
                  "Style=0\n"
                  "\n"
                  "[Tail]\n"
                  "x=y\n");
  TIniFile ini(file);
  ini.WriteString("comment", "FOREGROUND", "255");  // names ignore case
  ini.WriteString("Comment", "Background", "7");    // new key ends its section
  ini.WriteString("New", "Style", "1");             // new section at the end
  ini.UpdateFile();
  EXPECT_EQ(test::ReadFile(file),
            "; leading comment\n"
            "[Other]\n"
            "Keep = me\n"
            "\n"
            "[Comment]\n"
            "Foreground=255\n"
            "; inside\n"
            "Style=0\n"
            "Background=7\n"
            "\n"
            "[Tail]\n"
            "x=y\n"
            "[New]\n"
            "Style=1\n");
  const TIniFile again(file);
  EXPECT_EQ(again.ReadSectionKeys("Comment"),
            (std::vector<std::string>{"Foreground", "Style", "Background"}));
  EXPECT_EQ(again.ReadString("Other", "keep", "-"), "me");
  EXPECT_EQ(again.ReadString("Other", "gone", "-"), "-");
}

TEST(IniFile, CreatesAMissingFileWithCrLf) {
  test::TempDir dir;
  const std::string file = dir / "new.ini";
  TIniFile ini(file);
  EXPECT_TRUE(ini.ReadSectionKeys("Any").empty());
  ini.WriteInteger("Comment", "Background", 536870911);
  ini.WriteInteger("Comment", "Style", -1);
  ini.UpdateFile();
  EXPECT_EQ(test::ReadFile(file), "[Comment]\r\nBackground=536870911\r\nStyle=-1\r\n");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IRUSR);
}

TEST(IniFile, ReadingNeverFails) {
  test::TempDir dir;
  const std::string file = dir / "junk.ini";
  std::string junk("\xff\xfe\x00\x01\n", 5);
  junk += "[Dup]\r\na=1\rno equals sign here\n[Dup]\na=2\r\n=nokey\n";
  junk.append(200000, 'x');
  junk += "\n[Last]\nk=" + std::string(100000, 'v');
  test::WriteFile(file, junk);
  const TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("Dup", "a", "-"), "1");  // the first section wins
  EXPECT_EQ(ini.ReadSectionKeys("Dup"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(ini.ReadString("Last", "k", "").size(), 100000u);
  const TIniFile missing(dir / "none.ini");
  EXPECT_FALSE(missing.SectionExists("x"));
  const TIniFile directory(dir.path().string());
  EXPECT_FALSE(directory.SectionExists("x"));
}

TEST(IniFile, UnwritableLocationsFailAndLeaveTheOldFile) {
  test::TempDir dir;
  test::WriteFile(dir / "plain", "x");
  // Each failure says why, after the file's name.
  const std::pair<std::string, const char*> cases[] = {
      {dir / "plain/a.ini", "Not a directory"},
      {dir / "no/such/dir/a.ini", "No such file or directory"},
      {dir.path().string(), "Is a directory"},
      {"/proc/a.ini", "No such file or directory"},
  };
  for (const auto& [path, reason] : cases) {
    TIniFile ini(path);
    ini.WriteString("S", "k", "v");
    try {
      ini.UpdateFile();
      FAIL() << "no error for " << path;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path + ". " + reason);
    }
  }
  EXPECT_EQ(test::ReadFile(dir / "plain"), "x");
  // Nothing but the plain file is left in the folder: no temporary files.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(IniFile, WritesThroughASymbolicLink) {
  test::TempDir dir;
  test::WriteFile(dir / "real.ini", "[A]\nk=1\n");
  std::filesystem::create_symlink(dir / "real.ini", dir / "link.ini");
  TIniFile ini(dir / "link.ini");
  ini.WriteString("A", "k", "2");
  ini.UpdateFile();
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
  EXPECT_EQ(test::ReadFile(dir / "real.ini"), "[A]\nk=2\n");
}

// A UTF-8 byte order mark is not part of the first line: the first section
// is found, and the mark is written back in front.
TEST(IniFile, AByteOrderMarkKeepsTheFirstSectionAndIsWrittenBack) {
  test::TempDir dir;
  const std::string file = dir / "bom.ini";
  test::WriteFile(file, "\xEF\xBB\xBF[Comment]\r\nForeground=255\r\n[Tail]\r\nx=1\r\n");
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("Comment", "Foreground", "-"), "255");
  EXPECT_EQ(ini.ReadSectionKeys("Comment"), (std::vector<std::string>{"Foreground"}));
  ini.WriteString("Comment", "Style", "1");
  ini.UpdateFile();
  EXPECT_EQ(test::ReadFile(file),
            "\xEF\xBB\xBF[Comment]\r\nForeground=255\r\nStyle=1\r\n[Tail]\r\nx=1\r\n");
  // Only a mark at the very start is one.
  test::WriteFile(file, "[A]\r\nk=\xEF\xBB\xBFv\r\n");
  EXPECT_EQ(TIniFile(file).ReadString("A", "k", "-"), "\xEF\xBB\xBFv");
  EXPECT_EQ(TIniFile(file).Text(), "[A]\r\nk=\xEF\xBB\xBFv\r\n");
}

// Merging into a file read again: what the program changed is written,
// what only the file changed stays, what is missing is written.
TEST(IniBaseline, WritesOnlyWhatTheProgramChanged) {
  test::TempDir dir;
  const std::string file = dir / "PASCAL.ini";
  test::WriteFile(file, "[S]\r\nmine=1\r\ntheirs=1\r\nboth=1\r\nsame=0x1\r\ngone=1\r\n");
  TIniBaseline baseline;
  {
    const TIniFile read(file);
    for (const char* key : {"mine", "theirs", "both", "same", "gone", "never"})
      baseline.Remember(read, "S", key, "1");
  }
  // Another program changes theirs and both, and removes gone.
  test::WriteFile(file, "[S]\r\nmine=1\r\ntheirs=2\r\nboth=2\r\nsame=0x1\r\n");
  struct Case {
    const char* key;
    const char* own;  // the program's value now
    bool written;
    bool changedElsewhere;
  };
  const Case cases[] = {
      {"mine", "3", true, false},     // changed here only
      {"theirs", "1", false, true},   // changed there only: theirs stays
      {"both", "3", true, true},      // changed on both sides: this program's
      {"same", "1", true, false},     // unchanged on both: written as it reads
      {"gone", "1", true, false},     // missing now: written
      {"never", "1", true, false},    // never in the file: written
      {"unknown", "1", true, false},  // never remembered: written
  };
  TIniFile ini(file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const TIniBaseline::Merged m = baseline.Merge(ini, "S", c.key, c.own);
    EXPECT_EQ(m.written, c.written);
    EXPECT_EQ(m.changedElsewhere, c.changedElsewhere);
  }
  ini.UpdateFile();
  baseline.Commit(ini);
  EXPECT_EQ(test::ReadFile(file),
            "[S]\r\nmine=3\r\ntheirs=2\r\nboth=3\r\nsame=1\r\ngone=1\r\nnever=1\r\nunknown=1\r\n");

  // Committed: the file as written is the new baseline; theirs is no
  // longer a change of the other program's, and a value it wrote with the
  // program's own old value is none either.
  test::WriteFile(file, "[S]\r\nmine=3\r\ntheirs=2\r\nboth=3\r\n");
  TIniFile again(file);
  EXPECT_FALSE(baseline.Merge(again, "S", "theirs", "2").changedElsewhere);
  EXPECT_TRUE(baseline.Merge(again, "S", "theirs", "2").written);
  EXPECT_FALSE(baseline.Merge(again, "S", "mine", "3").changedElsewhere);
}

// A file made by another program meanwhile with the values this one had is
// no change made elsewhere.
TEST(IniBaseline, AFileMadeMeanwhileWithTheSameValuesIsNoChange) {
  test::TempDir dir;
  const std::string file = dir / "JAVA.ini";
  TIniBaseline baseline;
  baseline.Remember(TIniFile(file), "Comment", "Foreground", "128");
  baseline.Remember(TIniFile(file), "Comment", "Style", "0");
  test::WriteFile(file, "[Comment]\r\nForeground=128\r\nStyle=0\r\n");
  TIniFile ini(file);
  const TIniBaseline::Merged changed = baseline.Merge(ini, "Comment", "Foreground", "255");
  EXPECT_TRUE(changed.written);
  EXPECT_FALSE(changed.changedElsewhere);
  EXPECT_FALSE(baseline.Merge(ini, "Comment", "Style", "0").changedElsewhere);
}

}  // namespace
}  // namespace corvane
