#pragma once
// A private X server for the end-to-end run, and a screenshot of it.
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace e2e {

class XServer {
public:
    // Starts Xvfb, which picks a free display itself; display() is empty when it did not start.
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return m_display; }

private:
    void stop();
    pid_t m_pid = -1;
    std::string m_display;
};

// Writes a PNG of the whole screen; false when it could not be made.
bool screenshot(const std::string& display, const std::filesystem::path& png);

} // namespace e2e
