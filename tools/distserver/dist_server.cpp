/*
 * Serves files from a folder over HTTP on the loopback address and can spoil chosen transfers. The
 * request handler runs on the server's threads: it records the path, looks up its fault, reads the
 * file and picks the matching way to send it. The mutex guards what handlers share with the
 * callers: faults, recorded paths, slow pace, release count and stop flag. The condition variable
 * wakes hung transfers on a release or a stop.
 */
#include "tools/distserver/dist_server.h"

#include <httplib.h>

#include <fstream>
#include <sstream>

namespace distserver {

bool isSafeRelativePath(const std::string& path)
{
    // The trailing slash needs its own check because getline yields no empty last part: "a/" gives
    // just "a". The loop below catches "a//b" and "../x".
    if (path.empty() || path.front() == '/' || path.back() == '/' || path.find('\\') != std::string::npos ||
        path.find(':') != std::string::npos)
        return false;
    std::stringstream ss(path);
    std::string part;
    while (std::getline(ss, part, '/'))
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

DistServer::DistServer(std::filesystem::path root) : m_root(std::move(root)) {}

DistServer::~DistServer()
{
    // Destroying a thread that is still joinable would terminate the program.
    stop();
}

// Useful only after a successful start; before the first one the port is -1.
std::string DistServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/downloads/";
}

void DistServer::setFault(const std::string& path, Fault fault)
{
    std::lock_guard lock(m_mutex);
    // No fault is stored as no entry, which faultFor reads back as None.
    if (fault == Fault::None)
        m_faults.erase(path);
    else
        m_faults[path] = fault;
}

void DistServer::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

void DistServer::setSlowPace(std::size_t chunkBytes, std::chrono::milliseconds pause)
{
    std::lock_guard lock(m_mutex);
    // A chunk of 0 would never move the transfer forward.
    m_slowChunk = chunkBytes == 0 ? 1 : chunkBytes;
    m_slowPause = pause;
}

void DistServer::releaseHung()
{
    {
        // The count changes under the mutex, so a waiter cannot miss it between its check and its
        // sleep.
        std::lock_guard lock(m_mutex);
        ++m_releases;
    }
    m_cv.notify_all();
}

std::vector<std::string> DistServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

Fault DistServer::faultFor(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_faults.find(path);
    return it == m_faults.end() ? Fault::None : it->second;
}

bool DistServer::waitWhileHung()
{
    std::unique_lock lock(m_mutex);
    // Remembers the count at entry: a transfer that began at 3 ends when it reaches 4, while one
    // that begins at 4 waits for the next release. The false result makes httplib break off the
    // transfer.
    const unsigned generation = m_releases;
    m_cv.wait(lock, [&] { return m_releases != generation || m_stopping; });
    return false;
}

int DistServer::start(int port)
{
    stop();
    m_server = std::make_unique<httplib::Server>();
    {
        std::lock_guard lock(m_mutex);
        // An earlier stop left this true, which would end each hang at once.
        m_stopping = false;
    }
    m_server->Get(R"(/downloads/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string rel = req.matches[1];
        {
            std::lock_guard lock(m_mutex);
            // Recorded before any check, so requests answered with 404 are listed too.
            m_requests.push_back(rel);
        }
        const Fault fault = faultFor(rel);
        std::string body;
        bool found = false;
        if (fault != Fault::Missing && isSafeRelativePath(rel)) {
            std::ifstream in(m_root / rel, std::ios::binary);
            if (in && std::filesystem::is_regular_file(m_root / rel)) {
                std::ostringstream ss;
                ss << in.rdbuf();
                body = ss.str();
                found = true;
            }
        }
        if (!found) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        // The content providers run after this handler has returned, so they share ownership of
        // the body.
        const auto data = std::make_shared<std::string>(std::move(body));
        switch (fault) {
        case Fault::Slow: {
            std::size_t chunk;
            std::chrono::milliseconds pause;
            {
                // The pace is copied here, so a later setSlowPace affects new requests only.
                std::lock_guard lock(m_mutex);
                chunk = m_slowChunk;
                pause = m_slowPause;
            }
            res.set_content_provider(data->size(), "application/octet-stream",
                                     [data, chunk, pause](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // Called again until the whole length is sent: 150 bytes
                                         // in chunks of 64 go out as 64, 64 and 22.
                                         const size_t n = std::min(chunk, length);
                                         if (!sink.write(data->data() + offset, n))
                                             return false;
                                         std::this_thread::sleep_for(pause);
                                         return true;
                                     });
            break;
        }
        case Fault::Hang:
            res.set_content_provider(data->size(), "application/octet-stream",
                                     [this](size_t, size_t, httplib::DataSink&) { return waitWhileHung(); });
            break;
        case Fault::Truncate:
            res.set_content_provider(data->size(), "application/octet-stream",
                                     [data](size_t offset, size_t, httplib::DataSink& sink) {
                                         // Of 101 bytes the first call sends 50; the next starts
                                         // at offset 50 and ends the transfer.
                                         const size_t half = data->size() / 2;
                                         if (offset < half)
                                             return sink.write(data->data() + offset, half - offset);
                                         return false;  // close before the rest
                                     });
            break;
        default:
            res.set_content(*data, "application/octet-stream");
            break;
        }
    });
    // Binding happens before the thread starts, so the port is known and a failure can be returned
    // as -1.
    m_port = port == 0 ? m_server->bind_to_any_port("127.0.0.1")
                       : (m_server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (m_port < 0) {
        m_server.reset();
        return -1;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // A stop before the loop runs would be lost: wait until it runs.
    while (!m_server->is_running())
        std::this_thread::yield();
    return m_port;
}

void DistServer::stop()
{
    if (!m_server)
        return;
    {
        // Hung handlers must wake before the join, as the server thread finishes only after its
        // handlers. The server object goes last because that thread uses it.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_cv.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
}

} // namespace distserver
