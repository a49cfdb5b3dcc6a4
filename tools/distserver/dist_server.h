#pragma once
// Loopback stand-in of the distribution server: serves a folder below /downloads/,
// with switchable faults per file for tests and the run command.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace distserver {

enum class Fault {
    None,
    Missing,    // 404 although the file exists
    Slow,       // the body in small chunks with a pause between them
    Hang,       // the headers, then nothing until released or stopped
    Truncate,   // announces the whole length, sends half, closes
};

class DistServer {
public:
    explicit DistServer(std::filesystem::path root);
    ~DistServer();
    DistServer(const DistServer&) = delete;
    DistServer& operator=(const DistServer&) = delete;

    // Listens on 127.0.0.1 at a port picked by the system (or the given one); returns it, -1 on failure.
    int start(int port = 0);
    void stop();
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>/downloads/": the program's download base.
    std::string baseUrl() const;
    const std::filesystem::path& root() const { return m_root; }

    // Faults by path below /downloads/ (e.g. "release/version_P3D.json").
    void setFault(const std::string& path, Fault fault);
    void clearFaults();
    void setSlowPace(std::size_t chunkBytes, std::chrono::milliseconds pause);
    // Lets every transfer hung so far end (it closes without the rest of the body);
    // later requests of a Hang path hang again.
    void releaseHung();
    // Paths requested so far, in order.
    std::vector<std::string> requests() const;

private:
    Fault faultFor(const std::string& path) const;
    bool waitWhileHung();

    std::filesystem::path m_root;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::map<std::string, Fault> m_faults;
    std::vector<std::string> m_requests;
    std::size_t m_slowChunk = 64;
    std::chrono::milliseconds m_slowPause{5};
    unsigned m_releases = 0;  // each release ends the transfers hung so far
    bool m_stopping = false;
};

// A request path is served only when it stays inside the folder.
bool isSafeRelativePath(const std::string& path);

} // namespace distserver
