#pragma once
// Request framing shared by every RealTraffic request (internal to the client).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

namespace zor {

struct RtTransfer {
    bool noHandle = false;      // libcurl gave no easy handle: nothing was sent
    CURLcode code = CURLE_OK;   // result of the transfer
    bool ok() const { return !noHandle && code == CURLE_OK; }
    std::string errorText() const { return curl_easy_strerror(code); }
};

// Connect time-out and low-speed limit of every transfer, so none blocks for ever.
inline constexpr long k_rtConnectTimeoutSeconds = 10;
inline constexpr long k_rtLowSpeedBytes = 1;
inline constexpr long k_rtLowSpeedSeconds = 30;

// POSTs the form body to the API base + path; the reply lands in `out` (emptied first,
// capacity kept). `handleField`, when given, holds the easy handle while the transfer
// runs; the handle is always released before the call returns. The transfer ends soon after an
// exit or stop is under way, unless endsOnExit is false (the sign-off, sent during the exit).
RtTransfer gf_rtPost(std::string_view path, const std::string& body, std::string& out,
                     CURL** handleField, bool endsOnExit = true);

// A reply member; a missing one is null. Throws when the reply is not an object.
const nlohmann::json& gf_rtMember(const nlohmann::json& reply, const char* key);
// "status" when it is a JSON integer, else 100.
int gf_rtStatus(const nlohmann::json& reply);
// An integer member, else the fallback.
int64_t gf_rtInt(const nlohmann::json& reply, const char* key, int64_t fallback);
// A string member, else the fallback.
std::string gf_rtString(const nlohmann::json& reply, const char* key, const std::string& fallback = {});

// Sleeps ms through the clock seam in short steps, ending early once stop is set.
void gf_rtPause(int32_t ms, const std::atomic<bool>& stop);

// gf_timeText of now (for the lines of failed transfers).
std::string gf_rtNowText();

// The log line of a reader ("Traffic", "Weather") that ended with the service's status.
void gf_logReaderEnd(std::string_view reader, int status);

}  // namespace zor
