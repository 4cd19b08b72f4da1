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

}  // namespace
}  // namespace corvane
