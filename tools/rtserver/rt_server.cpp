/*
 * Runs an HTTP server on a background thread and answers each request from a per-route queue, then
 * a fallback function, then a built-in reply. The handler classifies and logs a request before it
 * picks the reply, and only then applies the delay or the hang, so a test can see a request that
 * is still unanswered. One mutex guards the log, queues, fallbacks and hang state, and one
 * condition variable wakes both waiting tests and hung handlers. Queues, fallbacks and log outlive
 * stop(), so a restarted server carries on with them.
 */
#include "tools/rtserver/rt_server.h"

#include <httplib.h>

#include <stdexcept>

namespace rtsim {

const char* routeName(Route r)
{
    switch (r) {
    case Route::Auth: return "auth";
    case Route::Deauth: return "deauth";
    case Route::BufferedTraffic: return "buffered";
    case Route::LiveTraffic: return "live";
    case Route::ParkedTraffic: return "parked";
    case Route::NearestMetar: return "nearestmetar";
    case Route::Weather: return "weather";
    case Route::Unknown: break;
    }
    return "unknown";
}

std::map<std::string, std::string> formFields(const std::string& body)
{
    std::map<std::string, std::string> out;
    size_t pos = 0;
    // The <= lets an empty last part through harmlessly, and pos = amp + 1 passes the end after
    // it. "a=1&&b" gives a -> "1" and b -> "": empty parts are skipped, a part without '=' gets an
    // empty value, and of repeated names the last wins.
    while (pos <= body.size()) {
        size_t amp = body.find('&', pos);
        if (amp == std::string::npos) amp = body.size();
        std::string part = body.substr(pos, amp - pos);
        if (!part.empty()) {
            // Splits at the first '=' only, so further ones stay in the value.
            size_t eq = part.find('=');
            if (eq == std::string::npos) out[part] = "";
            else out[part.substr(0, eq)] = part.substr(eq + 1);
        }
        pos = amp + 1;
    }
    return out;
}

Route classify(const std::string& path, const std::string& body)
{
    if (path == "/v4/auth") return Route::Auth;
    if (path == "/v4/deauth") return Route::Deauth;
    if (path == "/v4/nearestmetar") return Route::NearestMetar;
    if (path == "/v4/weather") return Route::Weather;
    if (path == "/v4/traffic") {
        auto f = formFields(body);
        auto q = f.find("querytype");
        if (q == f.end()) return Route::Unknown;
        if (q->second == "parkedtraffic") return Route::ParkedTraffic;
        // The mere presence of buffercount makes the request a buffered one; its value is not
        // read. Another querytype falls through to Unknown.
        if (q->second == "locationtraffic")
            return f.count("buffercount") ? Route::BufferedTraffic : Route::LiveTraffic;
    }
    return Route::Unknown;
}

Reply Reply::json(const std::string& text, int httpStatus)
{
    Reply r;
    r.httpStatus = httpStatus;
    r.body = text;
    return r;
}

Reply Server::defaultReply(Route r)
{
    switch (r) {
    case Route::Auth:
        return Reply::json(R"({"status":200,"GUID":"0a1b2c3d-stand-in","type":1,"expiry":4102444800,)"
                           R"("wrrl":2000,"rrl":2000,"server":"stand-in"})");
    case Route::Deauth:
        return Reply::json(R"({"status":200,"message":"Session closed","server":"stand-in"})");
    case Route::BufferedTraffic:
        return Reply::json(R"({"status":200,"rrl":2000,"data":{}})");
    case Route::LiveTraffic:
        return Reply::json(R"({"status":200,"rrl":2000,"data":{}})");
    case Route::ParkedTraffic:
        return Reply::json(R"({"status":200,"data":{}})");
    case Route::NearestMetar:
        return Reply::json(R"({"status":200,"data":[{"ICAO":"EHAM","Dist":1.2}]})");
    case Route::Weather:
        return Reply::json(R"({"status":200,"wrrl":2000,"data":{"QNH":1013}})");
    case Route::Unknown: break;
    }
    // The 400 stands in the JSON body only; the HTTP status stays at json()'s default of 200.
    return Reply::json(R"({"status":400,"message":"unknown request"})");
}

Server::Server() = default;

Server::~Server() { stop(); }

void Server::start(int port)
{
    if (http_) throw std::logic_error("rtserver already started");
    http_ = std::make_unique<httplib::Server>();
    // Runs on httplib's threads, possibly several at once, so what it shares with the test's
    // thread is touched under mutex_.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Recorded rec;
        rec.path = req.path;
        rec.body = req.body;
        rec.route = classify(req.path, req.body);
        for (const auto& [k, v] : req.headers) rec.headers.emplace(k, v);
        rec.realTime = std::chrono::steady_clock::now();
        rec.gzipAccepted = req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
        Reply reply;
        {
            // Stamping, logging and choosing the reply form one step, so concurrent requests take
            // queued replies in the order in which they are logged. The stamp function runs with
            // the mutex held and must not call a Server method that locks it.
            std::lock_guard lock(mutex_);
            if (stamp_) rec.stamp = stamp_();
            log_.push_back(rec);
            reply = next(rec);
            reply.hang = reply.hang || hangEverything_;
        }
        cv_.notify_all();
        // Sleeps without the lock, so other requests and the test go on. The sleep cannot be
        // interrupted: stop() waits for it to end.
        if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
        if (reply.hang) {
            std::unique_lock lock(mutex_);
            // Remembering the generation frees exactly the handlers waiting at the time of a
            // releaseHung(); a request that hangs later sees the new number and waits for the next
            // release. A plain flag would need resetting, and a slow handler could miss it.
            uint64_t gen = releaseGeneration_;
            ++hung_;
            // Wakes waitForHung(), which watches hung_.
            cv_.notify_all();
            cv_.wait(lock, [&] { return stopping_ || releaseGeneration_ != gen; });
            --hung_;
        }
        res.status = reply.httpStatus;
        // httplib compresses "application/json" for clients that accept gzip; the
        // charset variant is sent as it stands.
        res.set_content(reply.body, reply.gzip ? "application/json" : "application/json; charset=utf-8");
    };
    http_->Post(R"(/.*)", handler);
    http_->Get(R"(/.*)", handler);
    // Both ways of binding leave a value of 0 or less on failure, which the check below turns into
    // an exception. http_ is reset first, so start() can be tried again.
    if (port == 0) port_ = http_->bind_to_any_port("127.0.0.1");
    else port_ = http_->bind_to_port("127.0.0.1", port) ? port : -1;
    if (port_ <= 0) {
        http_.reset();
        throw std::runtime_error("rtserver: cannot bind to 127.0.0.1");
    }
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // stop() only ends a server that is already listening.
    while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void Server::stop()
{
    if (!http_) return;
    {
        std::lock_guard lock(mutex_);
        // Must come before the join: the listening thread ends only when its handlers have
        // returned, and a hung one returns only on this flag or a release. Setting it under the
        // mutex keeps a handler from missing the wake-up between its check and its wait.
        stopping_ = true;
    }
    cv_.notify_all();
    http_->stop();
    if (thread_.joinable()) thread_.join();
    http_.reset();
    std::lock_guard lock(mutex_);
    // Cleared only after the join, when no handler is left to need it, so that replies can hang
    // again after a new start().
    stopping_ = false;
}

std::string Server::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void Server::script(Route r, Reply reply)
{
    std::lock_guard lock(mutex_);
    scripts_[r].push_back(std::move(reply));
}

void Server::setFallback(Route r, std::function<Reply(const Recorded&)> fn)
{
    std::lock_guard lock(mutex_);
    fallbacks_[r] = std::move(fn);
}

void Server::clearScripts()
{
    std::lock_guard lock(mutex_);
    scripts_.clear();
}

void Server::releaseHung()
{
    {
        std::lock_guard lock(mutex_);
        // Handlers compare this number with the one they saw when they began to hang; with no one
        // hung the call has no later effect.
        ++releaseGeneration_;
    }
    cv_.notify_all();
}

int Server::hungCount() const
{
    std::lock_guard lock(mutex_);
    return hung_;
}

bool Server::waitForHung(int count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    // hung_ counts the hung replies of all routes together. Returns false if the limit passes
    // first.
    return cv_.wait_for(lock, limit, [&] { return hung_ >= count; });
}

void Server::setStamp(std::function<int64_t()> fn)
{
    std::lock_guard lock(mutex_);
    stamp_ = std::move(fn);
}

std::vector<Recorded> Server::requests() const
{
    // Returns a copy, so the caller can read it without the lock while handlers append.
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<Recorded> Server::requests(Route r) const
{
    std::lock_guard lock(mutex_);
    std::vector<Recorded> out;
    for (const auto& rec : log_)
        if (rec.route == r) out.push_back(rec);
    return out;
}

size_t Server::count(Route r) const
{
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& rec : log_) n += rec.route == r;
    return n;
}

bool Server::waitFor(Route r, size_t n, std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    // Counts the whole log, so requests that arrived before the call count too. The handler's
    // notify after logging makes this check run again.
    return cv_.wait_for(lock, limit, [&] {
        size_t k = 0;
        for (const auto& rec : log_) k += rec.route == r;
        return k >= n;
    });
}

void Server::hangEverything(bool on)
{
    std::lock_guard lock(mutex_);
    hangEverything_ = on;
}

Reply Server::next(const Recorded& rec)
{
    // The caller holds mutex_. A queued reply is used up by one request, while the fallback
    // answers any number.
    auto& q = scripts_[rec.route];
    if (!q.empty()) {
        Reply r = std::move(q.front());
        q.pop_front();
        return r;
    }
    auto f = fallbacks_.find(rec.route);
    // The fallback runs under the mutex, so it must not call locking methods such as script() or
    // requests(), which would deadlock.
    if (f != fallbacks_.end() && f->second) return f->second(rec);
    return defaultReply(rec.route);
}

}  // namespace rtsim
