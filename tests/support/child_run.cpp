/*
 * Re-executes the running test binary through posix_spawn, narrowed by a filter to one test and
 * given a merged environment. The caller gets the pid back at once and must wait for or kill the
 * child itself.
 */
#include "tests/support/child_run.h"

#include <fcntl.h>
#include <spawn.h>

#include <filesystem>
#include <string_view>

extern char** environ;

namespace tvnk_test {

pid_t spawnSelf(const std::string& testName, const std::vector<std::string>& environment, bool quiet)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=" + testName;
    const std::string disabled = "--gtest_also_run_disabled_tests";
    std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()),
                            const_cast<char*>(disabled.c_str()), nullptr};
    std::vector<std::string> env = environment;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        bool replaced = false;
        // The compared prefix keeps the '=', so "A=1" replaces "A=0" but leaves "AB=0" in place.
        for (const std::string& given : environment)
            replaced = replaced || entry.starts_with(given.substr(0, given.find('=') + 1));
        if (!replaced)
            env.emplace_back(entry);
    }
    // These pointers refer into env's strings, so they are taken only after env has stopped
    // growing.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

} // namespace tvnk_test
