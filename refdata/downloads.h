#pragma once
// Downloads from the distribution server: one URL into one local file, and the two
// zip fetchers that unpack an archive's text into a fixed target.
#include <curl/curl.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <string>

// The distribution server's download base, ending in "/downloads/". Set by
// gf_setDownloadBase, else the environment variable TVNK_DOWNLOAD_BASE, else the
// maker's https site.
std::string gf_downloadBase();
void gf_setDownloadBase(const std::string& base);
extern const char* const g_defaultDownloadBase;

// Limits every transfer has, so that no transfer blocks for ever.
struct TransferLimits {
    long connectTimeoutMs = 15000;
    long lowSpeedBytesPerSecond = 1;   // slower than this ...
    long lowSpeedSeconds = 30;         // ... for this long ends the transfer
};
TransferLimits gf_transferLimits();
void gf_setTransferLimits(const TransferLimits& limits);

// Runs the transfer set up on the handle, as curl_easy_perform does. With endsOnExit, a progress
// callback ends it (CURLE_ABORTED_BY_CALLBACK) within a tenth of a second once an exit or stop is
// under way, so that closing the program never waits for a hung server; only the sign-off, which
// runs inside the exit, passes false and keeps its own time limits. Replaces the handle's
// progress callback.
CURLcode gf_performTransfer(CURL* handle, bool endsOnExit = true);
// How often a running transfer looks at the exit and stop flags.
inline constexpr long k_transferPollMs = 100;

// https anywhere; plain http only to a loopback host.
bool gf_isAllowedDownloadUrl(const std::string& url);

// The download base followed by "P3D/".
std::string gf_p3dDownloadBase();
// Frees the handle the pointer points to (scope-guard body).
void gf_curlCleanup(CURL** handle);
size_t lf_curlWrite(void* data, size_t size, size_t count, FILE* file);
// True when the whole body was received and written; raw selects "wb", else "w".
bool gf_downloadToFile(CURL** handle, const std::string& url, const std::filesystem::path& target, bool raw);
// Appends every line of the open stream (no '\n', no trailing '\r'), then clears its state.
void gf_readLinesToList(std::ifstream& in, std::list<std::string>& lines);

// Download an archive from the base and write the text of its file entries to target.
bool lf_downloadDbase(const std::filesystem::path& target);
bool gf_downloadAigRegcodes(const std::filesystem::path& target);

// Owns one easy handle for the scope; frees it on every path.
class CurlHandle {
public:
    CurlHandle() : m_handle(curl_easy_init()) {}
    ~CurlHandle() { gf_curlCleanup(&m_handle); }
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;
    CURL** get() { return &m_handle; }

private:
    CURL* m_handle;
};
