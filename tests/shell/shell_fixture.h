#pragma once
// A run of the shell in a temporary program folder with virtual time and recording
// neighbours: every call of the shell into another subsystem lands in `calls`.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "platform/window/window.h"
#include "shell/app_links.h"
#include "tests/support/foundation_tempdir.h"

class Calls {
public:
    void add(std::string name);
    std::vector<std::string> all() const;
    bool has(const std::string& name) const;
    int count(const std::string& name) const;
    // Position of the first call of that name; -1 when none.
    int indexOf(const std::string& name) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Links that record their calls; answers come from the atomics below.
    ShellLinks recordingLinks();
    void installLinks(ShellLinks links);

    // Exit sequences started by gf_requestExit, not yet run.
    std::size_t pendingExits();
    // Runs the exit sequences in the order they were requested (also ones requested meanwhile).
    void runExits();

    // A headless main window whose start and final-quit messages are recorded.
    void createWindow();
    std::vector<platform::AppMessage> deliveredMessages();

    std::vector<std::string> logLines() const;
    bool logHas(const std::string& part) const;
    int logIndex(const std::string& part) const;
    std::string errorText() const;
    double virtualSeconds() const;

    tvnk_test::TempDir m_dir;
    std::optional<tvnk_test::ScopedCwd> m_cwd;
    mutable zor::FakeClock m_clock;
    std::optional<zor::ScopedClock> m_scopedClock;
    std::optional<ScopedShellLinks> m_links;
    Calls calls;

    std::atomic<bool> flightRunning{true};
    std::atomic<bool> positionKnown{true};
    std::atomic<bool> loggedIn{true};
    std::atomic<bool> qnhShown{true};
    std::atomic<double> trafficTime{1745488800.0};
    std::atomic<bool> onGround{true};

private:
    std::mutex m_exitMutex;
    std::vector<std::function<void()>> m_exits;
    std::mutex m_messageMutex;
    std::vector<platform::AppMessage> m_messages;
    zor::Clock::SteadyTime m_start;
};
