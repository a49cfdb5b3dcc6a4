// The run command as a user types it twice: the second one must leave the first run alone.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/foundation_tempdir.h"

namespace fs = std::filesystem;

namespace {

// A copy of the run command in a tree of its own, whose setup step only leaves a mark and fails,
// so that nothing is installed or built.
struct RunTree {
    tvnk_test::TempDir dir;
    RunTree()
    {
        fs::create_directories(dir / "scripts");
        fs::copy_file(fs::path(TVNK_SOURCE_DIR) / "scripts" / "run", dir / "scripts" / "run");
        tvnk_test::writeBytes(dir / "scripts" / "setup", "#!/bin/sh\ntouch \"$(dirname \"$0\")/../setup-ran\"\nexit 3\n");
        fs::permissions(dir / "scripts" / "setup", fs::perms::owner_all);
    }
    // Runs the command; returns its exit code and fills err with its standard error.
    int run(std::string& err)
    {
        const fs::path errFile = dir / "stderr.txt";
        const std::string command =
            "bash '" + (dir / "scripts" / "run").string() + "' </dev/null >/dev/null 2>'" + errFile.string() + "'";
        const int status = std::system(command.c_str());
        err = tvnk_test::readBytes(errFile);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

} // namespace

TEST(RunScriptFixes, ASecondRunWhileOneIsActiveSaysSoAndLeavesItAlone)
{
    RunTree tree;
    fs::create_directories(tree.dir / "build" / "run");
    tvnk_test::writeBytes(tree.dir / "build" / "run" / "rt.port", "4711");  // the first run's files
    // The first run holds the lock the way the command takes it.
    const int fd = ::open((tree.dir / "build" / "run" / ".lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    std::string err;
    EXPECT_NE(tree.run(err), 0);
    EXPECT_EQ(err, "another run is active in build/run\n");
    EXPECT_FALSE(fs::exists(tree.dir / "setup-ran"));
    EXPECT_EQ(tvnk_test::readBytes(tree.dir / "build" / "run" / "rt.port"), "4711");

    // Once the first run has ended, the next one goes on (here as far as its failing setup step,
    // whose exit code it passes on).
    ::close(fd);
    EXPECT_EQ(tree.run(err), 3);
    EXPECT_TRUE(fs::exists(tree.dir / "setup-ran"));
}
