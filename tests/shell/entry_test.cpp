// The program as a process: single instance, Log.txt before everything else.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/system/system.h"
#include "tests/support/foundation_tempdir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

// Handle to a started program. The exit status can be collected once, either by lf_waitExit or by
// lf_kill; until then the ended process stays in the process table.
struct Child {
    pid_t pid = -1;
    fs::path errFile;
};

// Starts the program in folder with its own runtime and config folders; standard error goes to a file.
Child lf_start(const fs::path& folder)
{
    Child child;
    child.errFile = folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncating the file makes lf_read return the messages of this run alone.
    posix_spawn_file_actions_addopen(&actions, 2, child.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string program = TVNK_PROGRAM;
    // The environment is built from nothing, so the child inherits no variable of the test runner.
    // With all its folders under the given one, several children can run side by side.
    std::vector<std::string> env = {"TVNK_HEADLESS=1", "XDG_RUNTIME_DIR=" + folder.string(),
                                    "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                    "XDG_DATA_HOME=" + (folder / "data").string(), "HOME=" + folder.string(),
                                    "PATH=/usr/bin:/bin"};
    // These pointers lead into the strings of env, which must not change or grow before the spawn.
    // The closing nullptr marks the end of the list, as posix_spawn expects.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    // The child inherits the working folder, which is where the tests look for Log.txt, so the
    // parent moves there for the spawn and then back. The working folder belongs to the whole
    // process: do not call this from parallel threads, and a relative program path would be looked
    // up in the new folder.
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    const int rc = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv, envp.data());
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself and does not report through errno.
    EXPECT_EQ(rc, 0);
    return child;
}

// The exit code, or nothing when the program still runs after the bound.
std::optional<int> lf_waitExit(const Child& child, std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child runs. Death by a signal becomes -1000,
        // which no exit code from 0 to 255 can equal.
        if (waitpid(child.pid, &status, WNOHANG) == child.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
        // The time is checked after the poll, so a bound of 0 ms still looks once.
        if (std::chrono::steady_clock::now() > end)
            return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

// For a child that has not been collected yet, since its pid may otherwise belong to another
// process. SIGKILL cannot be caught, so the blocking wait that removes the process entry comes to
// an end.
void lf_kill(const Child& child)
{
    kill(child.pid, SIGKILL);
    int status = 0;
    waitpid(child.pid, &status, 0);
}

std::string lf_read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// A second copy ends with -1 before it touches Log.txt, and says why on standard error.
TEST(ProgramProcessFixes, ASecondInstanceSaysWhyAndExitsAtOnce)
{
    tvnk_test::TempDir dir;
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    // The test process plays the first copy. It must use the same runtime folder that lf_start
    // hands to the child.
    ASSERT_EQ(platform::acquireSingleInstance("Local\\$Tolvenark_P3D$"), platform::InstanceLock::Acquired);
    const Child child = lf_start(dir.path());
    const auto code = lf_waitExit(child, 20s);
    // Ends a hanging child before the ASSERT below can leave the test.
    if (!code)
        lf_kill(child);
    ASSERT_TRUE(code.has_value());
    // An exit status keeps the low 8 bits, so -1 arrives as 255.
    EXPECT_EQ(*code, 255); // -1
    EXPECT_FALSE(fs::exists(dir / "Log.txt"));
    EXPECT_EQ(lf_read(child.errFile), "TVNK_P3D is already running\n");
}

TEST(ProgramProcess, ALogThatCannotBeOpenedEndsTheStart)
{
    tvnk_test::TempDir dir;
    fs::create_directories(dir / "Log.txt"); // a folder where the log must go
    const Child child = lf_start(dir.path());
    const auto code = lf_waitExit(child, 20s);
    if (!code)
        lf_kill(child);
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    // The reason is looked for on standard error, as the log itself cannot take it.
    EXPECT_NE(lf_read(child.errFile).find("Log.txt cannot be opened"), std::string::npos) << lf_read(child.errFile);
}

TEST(ProgramProcess, TheLogHeaderComesFirstAndAMissingDocsFolderIsReported)
{
    tvnk_test::TempDir dir;
    std::filesystem::create_directories(dir / "config");
    const Child child = lf_start(dir.path());
    std::string log;
    const auto end = std::chrono::steady_clock::now() + 20s;
    // Running out of time is not an error here; the search for the full message below then fails
    // and prints the log.
    while (log.find("must be run from the TVNK_P3D folder!") == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(10ms);
        log = lf_read(dir / "Log.txt");
    }
    // The program stays open with the error shown.
    EXPECT_FALSE(lf_waitExit(child, 0ms).has_value());
    lf_kill(child);
    EXPECT_NE(log.find("Error 41: TVNK_P3D must be run from the TVNK_P3D folder!"), std::string::npos) << log;
    // Cuts out the first line, because the header has to stand before everything else and not just
    // somewhere in the log.
    const std::string first = log.substr(0, log.find('\n'));
    EXPECT_NE(first.find("(utc)"), std::string::npos) << first;
    EXPECT_NE(first.find("version 10.9.3"), std::string::npos) << first;
}

namespace {

// Waits until Log.txt in folder holds text; false after the bound.
bool lf_awaitLog(const fs::path& folder, const std::string& text, std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (lf_read(folder / "Log.txt").find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Serves as the sign that start-up has come to rest, so that a signal sent afterwards meets a
// waiting program.
constexpr const char* kStaysOpen = "must be run from the TVNK_P3D folder!";  // no docs: the window stays

} // namespace

// Ctrl-C, kill or a closed terminal: the program ends as after its close box, with exit code 0.
TEST(ProgramProcessFixes, TerminationSignalsCloseAsTheCloseBoxDoes)
{
    struct Run {
        int signal;
        const char* name;
        tvnk_test::TempDir dir;
        Child child;
    };
    // Each run has its own folder. Starting all three before waiting for any lets their start-up
    // times overlap.
    Run runs[] = {{SIGINT, "SIGINT", {}, {}}, {SIGTERM, "SIGTERM", {}, {}}, {SIGHUP, "SIGHUP", {}, {}}};
    for (Run& r : runs) {
        fs::create_directories(r.dir / "config");
        r.child = lf_start(r.dir.path());
    }
    for (Run& r : runs) {
        ASSERT_TRUE(lf_awaitLog(r.dir.path(), kStaysOpen, 20s)) << r.name;
        kill(r.child.pid, r.signal);
    }
    for (Run& r : runs) {
        const auto code = lf_waitExit(r.child, 20s);
        if (!code)
            lf_kill(r.child);
        ASSERT_TRUE(code.has_value()) << r.name << " did not end the program";
        EXPECT_EQ(*code, 0) << r.name;
        const std::string log = lf_read(r.dir / "Log.txt");
        // The positions are kept because the order matters: signal line, then exit line, then the
        // closing line, which is searched from the exit line onwards.
        const auto received = log.find(std::string(r.name) + " received, closing TVNK_P3D ...");
        const auto exiting = log.find("Exiting: USER CLOSED SIM");
        EXPECT_NE(received, std::string::npos) << log;
        EXPECT_NE(exiting, std::string::npos) << log;
        EXPECT_LT(received, exiting);
        EXPECT_NE(log.find("User closed TVNK_P3D", exiting), std::string::npos) << log;
        EXPECT_TRUE(fs::exists(r.dir / "config" / "TVNK_P3D" / "parameters.xml")) << "the final exit saves";
    }
}

// A second signal while the exit runs ends the program at once, as a failure.
TEST(ProgramProcessFixes, ASecondSignalEndsTheProgramAtOnce)
{
    tvnk_test::TempDir dir;
    fs::create_directories(dir / "config");
    const Child child = lf_start(dir.path());
    ASSERT_TRUE(lf_awaitLog(dir.path(), kStaysOpen, 20s));
    kill(child.pid, SIGTERM);
    // The second signal has to land while the exit sequence is still running, hence the wait for
    // its first line.
    ASSERT_TRUE(lf_awaitLog(dir.path(), "Exiting: USER CLOSED SIM", 20s));
    kill(child.pid, SIGTERM);
    const auto code = lf_waitExit(child, 20s);
    if (!code)
        lf_kill(child);
    ASSERT_TRUE(code.has_value());
    // 1 tells this end from the orderly close, which gives 0, and from death by an unhandled
    // signal, which lf_waitExit reports as -1000.
    EXPECT_EQ(*code, 1);
}
