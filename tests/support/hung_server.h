#pragma once
// A loopback server that takes connections and never answers: what a frozen service looks like
// to a client (its port still accepts, nothing comes back).
#include <chrono>
#include <string>

namespace tvnk_test {

class HungServer {
public:
    HungServer();  // listens on a loopback port picked by the system
    ~HungServer();
    HungServer(const HungServer&) = delete;
    HungServer& operator=(const HungServer&) = delete;

    int port() const { return m_port; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Waits up to limit for a client to connect and keeps the connection open; false on time-out.
    bool awaitClient(std::chrono::milliseconds limit);

private:
    int m_listen = -1;
    int m_port = 0;
    int m_client = -1;
};

} // namespace tvnk_test
