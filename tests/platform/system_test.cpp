/*
 * Checks the per-user folders, text-file registry, single-instance lock, UTF conversion and timer
 * calls against the real file system and environment. The fixture gives each test a temporary tree
 * of its own and points the XDG data and runtime variables into it, so lookups that follow those
 * variables land there. Tests then vary the environment through env_, write registry.txt or fork a
 * child. Teardown removes the tree first; the old environment comes back afterwards, when the
 * fixture's members are destroyed. The UTF and timer tests need none of this and run without the
 * fixture.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/system/system.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
 public:
  // Saves the old value on the first call for a name only. SetUp sets XDG_DATA_HOME and a test may
  // set it again, yet the destructor still restores what was there before SetUp. A null value
  // unsets the variable.
  void set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // The text is copied because the pointer from getenv may not survive the setenv below.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  // An empty optional marks a variable that was not set, which differs from one set to an empty
  // string.
  std::map<std::string, std::optional<std::string>> saved_;
};

class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tvnk_platform_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can be reused, so a tree left by an earlier run may carry the same name.
    fs::remove_all(root_);
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "run");
    // HOME and XDG_CONFIG_HOME keep the caller's values here, so a test that asks for the config
    // folder sets them itself.
    env_.set("XDG_DATA_HOME", (root_ / "data").c_str());
    env_.set("XDG_RUNTIME_DIR", (root_ / "run").c_str());
  }
  void TearDown() override { fs::remove_all(root_); }
  void writeRegistry(const std::string& content) {
    // The temporary stream closes at the end of this statement, so the content is in the file
    // before the next read.
    std::ofstream(root_ / "data" / "registry.txt", std::ios::binary) << content;
  }
  fs::path root_;
  ScopedEnv env_;
};

}  // namespace

TEST_F(SystemTest, FoldersFollowXdgVariablesWithHomeDefaults) {
  const fs::path home = root_ / "home" / "pilot";
  env_.set("HOME", home.c_str());
  env_.set("XDG_CONFIG_HOME", (root_ / "cfg").c_str());
  env_.set("XDG_DATA_HOME", (root_ / "data").c_str());
  EXPECT_EQ(appDataFolder(), root_ / "cfg");
  EXPECT_EQ(programDataFolder(), root_ / "data");
  // Unset, empty or relative values fall back to the defaults under the home folder.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    env_.set("XDG_CONFIG_HOME", value);
    env_.set("XDG_DATA_HOME", value);
    EXPECT_EQ(appDataFolder(), home / ".config");
    EXPECT_EQ(programDataFolder(), home / ".local/share");
  }
}

// A fresh account: the base folders (and their missing parents) exist once asked for, readable by
// the user only; folders that exist keep their mode.
class SystemFixes : public SystemTest {};

TEST_F(SystemFixes, MissingBaseFoldersAreMadeForTheProgram) {
  env_.set("XDG_CONFIG_HOME", (root_ / "fresh" / "config").c_str());
  env_.set("XDG_DATA_HOME", (root_ / "data").c_str());
  // Mode 0744 differs from the 0700 expected of new folders, so a changed mode would show below.
  fs::permissions(root_ / "data", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  const fs::path config = appDataFolder();
  EXPECT_EQ(config, root_ / "fresh" / "config");
  ASSERT_TRUE(fs::is_directory(config));
  EXPECT_EQ(fs::status(config).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(root_ / "fresh").permissions() & fs::perms::all, fs::perms::owner_all);
  // create_directory makes just the last level and throws if the parent is missing.
  fs::create_directory(config / "TVNK_P3D");  // what the program then does, single level
  EXPECT_TRUE(fs::is_directory(config / "TVNK_P3D"));
  EXPECT_EQ(programDataFolder(), root_ / "data");
  EXPECT_EQ(fs::status(root_ / "data").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);

  env_.set("XDG_DATA_HOME", nullptr);
  // Nothing exists under this home yet, so home, .local and share must all be made.
  env_.set("HOME", (root_ / "home").c_str());
  EXPECT_TRUE(fs::is_directory(programDataFolder()));
  EXPECT_TRUE(fs::is_directory(root_ / "home" / ".local" / "share"));
}

TEST_F(SystemTest, RegistryReadsValuesByKeyAndNameWhateverTheirCase) {
  // Each entry is key, backslash, name, equals sign, value. The first equals sign ends the name,
  // so "Other=a=b" gives "a=b", and the key is split off at the last backslash before it, since
  // values hold backslashes too. Lines without either sign are skipped, and a carriage return is
  // not part of the value.
  writeRegistry(
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Sim v6\\SetupPath=D:\\Sim v6\\\r\n"
      "\r\n"
      "a line without an equals sign\n"
      "NoBackslash=1\n"
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Sim v5\\Deep\\Other=a=b\n");
  EXPECT_EQ(registryReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Sim v6", "SetupPath"), "D:\\Sim v6\\");
  EXPECT_EQ(registryReadString("hkey_local_machine\\software\\maker\\SIM V6\\", "setuppath"), "D:\\Sim v6\\");
  EXPECT_EQ(registryReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Sim v5\\Deep", "Other"), "a=b");
  EXPECT_FALSE(registryReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Sim v5", "SetupPath"));
  EXPECT_FALSE(registryReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Sim v6", "Missing"));

  EXPECT_TRUE(registryKeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Sim v6"));
  EXPECT_TRUE(registryKeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Sim v5"));  // has a subkey
  EXPECT_TRUE(registryKeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE"));
  // A key matches only up to a whole component: "Sim v" begins both "Sim v5" and "Sim v6" but
  // names neither.
  EXPECT_FALSE(registryKeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Sim v"));  // a prefix only
  EXPECT_FALSE(registryKeyExists(""));
}

TEST_F(SystemTest, MissingRegistryFileIsAnEmptyRegistry) {
  EXPECT_EQ(registryFilePath(), root_ / "data" / "registry.txt");
  EXPECT_FALSE(registryKeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE"));
  EXPECT_FALSE(registryReadString("HKEY_LOCAL_MACHINE\\SOFTWARE", "X"));
}

TEST_F(SystemTest, SingleInstanceLockIsHeldOncePerUserAndIsCloseOnExec) {
  fs::path lockPath = singleInstanceLockPath("Local\\$Tolvenark_P3D$");
  EXPECT_EQ(lockPath.parent_path(), root_ / "run");
  // The lock name holds backslashes and dollar signs; none may reach the file name, which has to
  // stay a single path component.
  EXPECT_EQ(lockPath.filename().string().find_first_of("\\$/"), std::string::npos);

  // A child process takes the lock and ends: its end releases it.
  pid_t child = ::fork();
  // Going on with -1 would make waitpid wait for any child.
  ASSERT_GE(child, 0);
  // _exit skips the exit handlers and buffered output the child inherited from the test process;
  // the result travels in the exit status.
  if (child == 0) ::_exit(acquireSingleInstance("Local\\$Tolvenark_P3D$") == InstanceLock::Acquired ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  EXPECT_EQ(acquireSingleInstance("Local\\$Tolvenark_P3D$"), InstanceLock::Acquired);
  // A second request is refused even within the process that holds the lock.
  EXPECT_EQ(acquireSingleInstance("Local\\$Tolvenark_P3D$"), InstanceLock::HeldByOther);
  // Another process cannot take it either (flock -n fails while we hold it).
  std::string cmd = "flock -n '" + lockPath.string() + "' true";
  EXPECT_NE(std::system(cmd.c_str()), 0);

  // The descriptor that holds the lock carries close-on-exec.
  bool found = false;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // On an error read_symlink returns an empty path here instead of throwing, and that entry is
    // skipped.
    if (fs::read_symlink(entry.path(), ec) != lockPath) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string key, flags;
    while (info >> key >> flags)
      if (key == "flags:") break;
    // The kernel prints the flags in octal, hence base 8.
    EXPECT_NE(std::stoul(flags, nullptr, 8) & 02000000, 0u);  // O_CLOEXEC
    found = true;
  }
  // Without this, a loop that met no matching descriptor would pass unnoticed.
  EXPECT_TRUE(found);
}

TEST_F(SystemTest, SingleInstanceLockWithoutRuntimeFolderUsesTempWithUserId) {
  env_.set("XDG_RUNTIME_DIR", nullptr);
  fs::path p = singleInstanceLockPath("x");
  EXPECT_EQ(p.parent_path(), fs::temp_directory_path());
  // The temp folder is shared between users, so the user id keeps their locks apart.
  EXPECT_NE(p.filename().string().find(std::to_string(::getuid())), std::string::npos);
  env_.set("XDG_RUNTIME_DIR", (root_ / "missing").c_str());
  // A runtime folder that does not exist is reported as Unavailable, distinct from a lock held
  // elsewhere.
  EXPECT_EQ(acquireSingleInstance("x"), InstanceLock::Unavailable);
}

TEST(SystemUtf, RoundTripsEveryPlaneAndReportsInvalidInput) {
  const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // A é € 😀
  std::u16string wide = utf8ToUtf16(text);
  // The four characters take 1, 2, 3 and 4 bytes in UTF-8. The last, 0x1F600, needs a surrogate
  // pair: less 0x10000 it is 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00, so the
  // length is 5 units.
  EXPECT_EQ(wide, (std::u16string{u'A', 0x00E9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(utf16ToUtf8(wide), text);
  EXPECT_EQ(utf16Length(text), 5u);
  EXPECT_TRUE(utf8ToUtf16("").empty());

  // In order: a lone continuation byte, a cut sequence, two overlong slashes, an encoded
  // surrogate, 0x110000 (just past the last code point) and a bad byte after good text.
  for (std::string bad : {std::string("\x80"), std::string("\xC3"), std::string("\xC0\xAF"),  // overlong
                          std::string("\xE0\x80\xAF"), std::string("\xED\xA0\x80"),          // surrogate
                          std::string("\xF4\x90\x80\x80"), std::string("ok\xFF")}) {
    EXPECT_FALSE(isValidUtf8(bad)) << testing::PrintToString(bad);
    try {
      utf8ToUtf16(bad);
      ADD_FAILURE() << "no error for " << testing::PrintToString(bad);
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.code(), kNoUnicodeTranslation);
    }
  }
  // A high surrogate at the end, a low one with no high before it, and a high one followed by an
  // ordinary letter.
  for (std::u16string bad : {std::u16string{0xD800}, std::u16string{0xDC00, u'a'}, std::u16string{0xD800, u'a'}})
    EXPECT_THROW(utf16ToUtf8(bad), ConversionError);
}

TEST(SystemTimer, ResolutionCallsSucceed) {
  EXPECT_TRUE(timeBeginPeriod(1));
  // The period passed here matches the one given to timeBeginPeriod, as the two calls form a pair.
  EXPECT_TRUE(timeEndPeriod(1));
}
