// Loopback stand-in of the RealTraffic web API (v4) for tests and the run command.
// Replies are scripted per request kind; every request is recorded with its raw body.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib { class Server; }

namespace rtsim {

// The six requests the client sends; /v4/traffic splits by its querytype.
enum class Route { Auth, Deauth, BufferedTraffic, LiveTraffic, ParkedTraffic, NearestMetar, Weather, Unknown };

const char* routeName(Route r);
// Classifies a request by path and raw form body.
Route classify(const std::string& path, const std::string& body);

struct Reply {
    int httpStatus = 200;
    std::string body;            // sent as it stands: JSON, any text, or empty
    bool gzip = false;           // compressed when the client accepts gzip
    std::chrono::milliseconds delay{0};  // real delay before the reply
    bool hang = false;           // blocks until releaseHung() or stop()

    static Reply json(const std::string& text, int httpStatus = 200);
};

struct Recorded {
    Route route = Route::Unknown;
    std::string path;
    std::string body;            // raw form body, never decoded
    std::multimap<std::string, std::string> headers;
    std::chrono::steady_clock::time_point realTime;
    int64_t stamp = 0;           // from the stamp function (e.g. a fake clock), else 0
    bool gzipAccepted = false;
};

// Form body -> field map, split on '&' and '=' without any decoding.
std::map<std::string, std::string> formFields(const std::string& body);

class Server {
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on 127.0.0.1 at a port picked by the system (port 0) or the given one.
    void start(int port = 0);
    void stop();
    int port() const { return port_; }
    std::string baseUrl() const;   // "http://127.0.0.1:<port>"

    // Replies served in order for a route; when the queue is empty the route's
    // fallback answers (see setFallback), else the built-in default.
    void script(Route r, Reply reply);
    void setFallback(Route r, std::function<Reply(const Recorded&)> fn);
    void clearScripts();

    // From now on every request, of any route, hangs as a Reply with hang does: a server that
    // froze mid-run. Off again with false; releaseHung() still ends those hung so far.
    void hangEverything(bool on);

    // Releases every hung reply (also done by stop()).
    void releaseHung();
    int hungCount() const;
    // Waits (real time, bounded) until a reply of the route hangs.
    bool waitForHung(int count, std::chrono::milliseconds limit = std::chrono::seconds(10));

    void setStamp(std::function<int64_t()> fn);

    std::vector<Recorded> requests() const;
    std::vector<Recorded> requests(Route r) const;
    size_t count(Route r) const;
    // Waits (real time, bounded) until at least n requests of the route arrived.
    bool waitFor(Route r, size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10));

    // Built-in default replies (a session that works, empty traffic, QNH 1013).
    static Reply defaultReply(Route r);

private:
    Reply next(const Recorded& rec);

    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::map<Route, std::deque<Reply>> scripts_;
    std::map<Route, std::function<Reply(const Recorded&)>> fallbacks_;
    std::vector<Recorded> log_;
    std::function<int64_t()> stamp_;
    int hung_ = 0;
    uint64_t releaseGeneration_ = 0;
    bool stopping_ = false;
    bool hangEverything_ = false;
};

}  // namespace rtsim
