#pragma once
// The simulator link against the stand-in simulator, driven from the test's
// thread: the link's state set up as a run starts it, the connection opened and
// registered as the link's thread does it, dispatches and frames pumped by the
// test, and exits recorded instead of run.

#include <chrono>
#include <optional>
#include <thread>

namespace tvnk_test {

// Spins (without sleeping) until the condition holds; false after a generous real bound.
template <class F>
bool waitFor(F condition, std::chrono::seconds bound = std::chrono::seconds(20))
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The stand-in reset, exits caught, the stop flags cleared and the link's
// state and queues as at the start of a run; simLinkTearDown undoes it.
void simLinkSetUp();
void simLinkTearDown();

// Opens the link's connection and registers everything on it (no dispatch yet).
void simConnect();
// Dispatches the link's connection until no message waits, as its thread does between two frames.
void simDispatch();
// One simulator frame, then a dispatch.
void simFrame();
// The exit requested since simLinkSetUp (ExitReason as int), if any.
std::optional<int> simExitReason();

}  // namespace tvnk_test
