/*
 * Checks how a private folder for temporary files is chosen below $TMPDIR and kept private. The
 * expected folder is "corvane-" with the user id, a real directory owned by the caller with mode
 * 0700; if something else holds that name, another folder with the same prefix must be returned.
 * The fixture points $TMPDIR at a fresh folder, and the tests plant obstacles there before asking.
 * Environment and umask belong to the whole process, so these tests must not run beside others in
 * threads.
 */
#include "app/private_temp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "core/errors.h"
#include "test_util.h"

namespace corvane {
namespace {

// Some uid that is not ours, for a folder "another user" left behind.
constexpr uid_t kOtherUid = 4242;

// Describes a link itself and not what it points to, which the link cases depend on. If the call
// fails, the result is all zeros, so later checks of type or mode fail too.
struct stat Lstat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Points $TMPDIR at a fresh folder for the duration of a test.
class PrivateTempTest : public ::testing::Test {
 protected:
  PrivateTempTest() {
    // Copied into a string at once, since the setenv below may invalidate the pointer from getenv.
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    ::setenv("TMPDIR", base_.path().c_str(), 1);
  }
  ~PrivateTempTest() override {
    // An unset variable and an empty one are different, so the first is restored by unsetting it.
    if (saved_) {
      ::setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  std::string OwnName() const { return base_ / ("corvane-" + std::to_string(::getuid())); }

  // The folder is a real directory of ours with mode 0700.
  static void ExpectPrivate(const std::string& folder) {
    const struct stat st = Lstat(folder);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
    EXPECT_EQ(st.st_uid, ::getuid()) << folder;
    // The mask 07777 includes the setuid, setgid and sticky bits, so these have to be off as well.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
  }

  std::optional<std::string> saved_;
  test::TempDir base_;
};

TEST_F(PrivateTempTest, CreatesTheFolderPrivateWhateverTheUmask) {
  const mode_t oldMask = ::umask(0277);  // would leave mkdir's 0700 as 0500
  const std::string folder = PrivateTempFolder();
  ::umask(oldMask);
  EXPECT_EQ(folder, OwnName());
  ExpectPrivate(folder);
  EXPECT_EQ(PrivateTempFile("page.html"), folder + "/page.html");
}

TEST_F(PrivateTempTest, NarrowsAFolderOfOursWithWiderRights) {
  ASSERT_EQ(::mkdir(OwnName().c_str(), 0700), 0);
  // mkdir's mode is reduced by the umask; chmod sets exactly 0755.
  ASSERT_EQ(::chmod(OwnName().c_str(), 0755), 0);
  EXPECT_EQ(PrivateTempFolder(), OwnName());
  ExpectPrivate(OwnName());
}

// Whatever else holds the name is left alone, and a fresh folder is used.
TEST_F(PrivateTempTest, FallsBackWhenTheNameIsTaken) {
  struct Case {
    const char* what;
    std::function<void(const std::string& name)> plant;
    // Confirms afterwards that the planted object was neither changed nor replaced.
    std::function<void(const std::string& name)> checkUntouched;
  };
  const std::string target = base_ / "elsewhere";
  const Case cases[] = {
      {"a link to a folder",
       [&](const std::string& name) {
         ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
         // A folder of ours with wider rights: code that followed the link would accept it and
         // narrow it to 0700, which the check for 0755 would reveal.
         ASSERT_EQ(::chmod(target.c_str(), 0755), 0);
         ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0);
       },
       [&](const std::string& name) {
         EXPECT_TRUE(S_ISLNK(Lstat(name).st_mode));
         EXPECT_EQ(Lstat(target).st_mode & 07777, 0755u);
       }},
      {"a dangling link",
       [](const std::string& name) {
         ASSERT_EQ(::symlink("/nonexistent/corvane", name.c_str()), 0);
       },
       [](const std::string& name) { EXPECT_TRUE(S_ISLNK(Lstat(name).st_mode)); }},
      {"a file", [](const std::string& name) { test::WriteFile(name, "data"); },
       [](const std::string& name) { EXPECT_EQ(test::ReadFile(name), "data"); }},
      {"another user's folder",
       [](const std::string& name) {
         ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);
         // Giving a folder to another user needs root rights. A failed ASSERT leaves only this
         // lambda, not the whole test.
         ASSERT_EQ(::chown(name.c_str(), kOtherUid, kOtherUid), 0);
         ASSERT_EQ(::chmod(name.c_str(), 0777), 0);
       },
       [](const std::string& name) {
         const struct stat st = Lstat(name);
         EXPECT_EQ(st.st_uid, kOtherUid);
         EXPECT_EQ(st.st_mode & 07777, 0777u);
       }},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A separate $TMPDIR for each case, so neither the planted object nor the fallback folder of
    // one is seen by the next.
    const std::string base = base_ / ("case" + std::to_string(index++));
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    ::setenv("TMPDIR", base.c_str(), 1);
    const std::string name = base + "/corvane-" + std::to_string(::getuid());
    c.plant(name);
    const std::string folder = PrivateTempFolder();
    EXPECT_NE(folder, name);
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(folder.rfind(base + "/corvane-", 0), 0u) << folder;
    ExpectPrivate(folder);
    c.checkUntouched(name);
    // Asked again, the same fallback folder.
    EXPECT_EQ(PrivateTempFolder(), folder);
  }
}

TEST_F(PrivateTempTest, LaterCallsCheckTheFolderAgain) {
  const std::string folder = PrivateTempFolder();
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  EXPECT_EQ(PrivateTempFolder(), folder);
  ExpectPrivate(folder);

  // A folder that has vanished is made again under the same name.
  ASSERT_EQ(::rmdir(folder.c_str()), 0);
  EXPECT_EQ(PrivateTempFolder(), folder);
  ExpectPrivate(folder);

  // Replaced by a link to a folder: not followed, a fresh folder instead.
  const std::string target = base_ / "elsewhere";
  ASSERT_EQ(::rmdir(folder.c_str()), 0);
  ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
  // The target is ours and has mode 0700, so only noticing the link itself can rule it out.
  ASSERT_EQ(::symlink(target.c_str(), folder.c_str()), 0);
  const std::string fresh = PrivateTempFolder();
  EXPECT_NE(fresh, folder);
  ExpectPrivate(fresh);
}

TEST_F(PrivateTempTest, ThrowsNamingTheFolderWhenNoneCanBeHad) {
  // Never created, so no folder can be made inside it under any name.
  const std::string missing = base_ / "missing";
  ::setenv("TMPDIR", missing.c_str(), 1);
  try {
    PrivateTempFolder();
    FAIL() << "no error";
  } catch (const Error& e) {
    // Stops after "corvane-", leaving the rest of the name open.
    const std::string expected = "Cannot create the temporary folder \"" + missing + "/corvane-";
    EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace corvane
