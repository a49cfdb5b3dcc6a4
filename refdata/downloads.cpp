/*
 * Downloads files with libcurl and unpacks zip archives into a single text file. A fetch joins
 * base address and archive name, checks the URL, transfers the archive to disk and writes its file
 * entries to the target. Base address and time limits are shared settings behind one mutex; they
 * are copied out, so a change acts on the next download and not on a running one. A transfer can
 * be made to end early when the program is about to exit.
 */
#include "refdata/downloads.h"

#include "foundation/log.h"
#include "foundation/text_file.h"
#include "platform/zip/zip_archive.h"
#include "shell/app_exit.h"

#include <fmt/format.h>

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

const char* const g_defaultDownloadBase = "https://www.quarnel.example/downloads/";

namespace {

std::mutex g_downloadConfigMutex;
std::string g_downloadBaseOverride;
TransferLimits g_limits;

// Closes the file on early exits and exceptions. The normal path releases the pointer and calls
// fclose itself, because a deleter could not report its result.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

bool isLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    in_addr a{};
    // inet_pton takes only the full dotted form. After ntohl the first octet is the top byte, so
    // the shift leaves it alone and every address starting with 127 counts.
    return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

int lf_endOnExit(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero result makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
    return gf_exitOrStop() ? 1 : 0;
}

struct MultiCleanup {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

} // namespace

CURLcode gf_performTransfer(CURL* handle, bool endsOnExit)
{
    if (!endsOnExit) {
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
        return curl_easy_perform(handle);
    }
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, lf_endOnExit);
    // libcurl calls the progress function only while this option is 0.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    // curl_easy_perform calls the progress callback only about once a second while a server is
    // silent; a multi handle of our own, polled in short steps, calls it at every step.
    std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), handle) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    for (int running = 1;;) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        // No transfer is left running. How it ended stands in the message queue, since
        // curl_multi_perform reports only errors of the multi handle itself.
        if (running == 0) {
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
                if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
                    result = message->data.result;
            break;
        }
        // Also between the callback's calls (name look-up, connecting).
        if (gf_exitOrStop()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Returns on socket activity or after k_transferPollMs at the latest, which bounds how
        // long this wait can delay the exit check.
        if (curl_multi_poll(multi.get(), nullptr, 0, k_transferPollMs, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    // The easy handle belongs to the caller and must leave the multi handle before that is cleaned
    // up at the end of the scope.
    curl_multi_remove_handle(multi.get(), handle);
    return result;
}

std::string gf_downloadBase()
{
    {
        std::lock_guard lock(g_downloadConfigMutex);
        // An empty override counts as none, so setting "" brings back the environment variable or
        // the default. File names are appended directly, so a base has to end in a slash.
        if (!g_downloadBaseOverride.empty())
            return g_downloadBaseOverride;
    }
    if (const char* env = std::getenv("TVNK_DOWNLOAD_BASE"); env && *env)
        return env;
    return g_defaultDownloadBase;
}

void gf_setDownloadBase(const std::string& base)
{
    std::lock_guard lock(g_downloadConfigMutex);
    g_downloadBaseOverride = base;
}

TransferLimits gf_transferLimits()
{
    std::lock_guard lock(g_downloadConfigMutex);
    return g_limits;
}

void gf_setTransferLimits(const TransferLimits& limits)
{
    std::lock_guard lock(g_downloadConfigMutex);
    g_limits = limits;
}

bool gf_isAllowedDownloadUrl(const std::string& url)
{
    if (url.rfind("https://", 0) == 0)
        return true;
    if (url.rfind("http://", 0) != 0)
        return false;
    const std::string rest = url.substr(7);
    const auto end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    // Text before an "@" is user data and not the host, so such an address is refused rather than
    // taken apart.
    if (authority.find('@') != std::string::npos)
        return false;
    std::string host = authority;
    // Colons inside brackets belong to the host and do not start a port: "[::1]:8080" gives
    // "[::1]", and "localhost:8080" gives "localhost". Without a closing bracket the text stays
    // whole and fails the loopback test.
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        host = close == std::string::npos ? host : host.substr(0, close + 1);
    } else if (const auto colon = host.find(':'); colon != std::string::npos) {
        host = host.substr(0, colon);
    }
    return isLoopbackHost(host);
}

std::string gf_p3dDownloadBase()
{
    return gf_downloadBase() + "P3D/";
}

void gf_curlCleanup(CURL** handle)
{
    // Takes the address of the handle so that the caller's pointer can be set to null; a second
    // call then does nothing.
    if (handle && *handle) {
        curl_easy_cleanup(*handle);
        *handle = nullptr;
    }
}

size_t lf_curlWrite(void* data, size_t size, size_t count, FILE* file)
{
    // libcurl passes a size of 1, so the element count fwrite returns equals the bytes written. A
    // smaller number makes libcurl end the transfer with a write error.
    return std::fwrite(data, size, count, file);
}

bool gf_downloadToFile(CURL** handle, const std::string& url, const std::filesystem::path& target, bool raw)
{
    if (!handle || !*handle)
        return false;
    try {
        if (!gf_isAllowedDownloadUrl(url)) {
            gf_logWarning(fmt::format("refused download over plain http from a host that is not loopback: {}", url));
            return false;
        }
        // Opening empties an existing target, and a failed transfer can leave a partial file, so
        // callers have to go by the result and not by the file's presence.
        std::unique_ptr<FILE, FileCloser> file(std::fopen(target.string().c_str(), raw ? "wb" : "w"));
        if (!file) {
            gf_logLine(fmt::format("could not open output file: {}", target.string()));
            return false;
        }
        const TransferLimits limits = gf_transferLimits();
        CURL* h = *handle;
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_USERAGENT, "TVNK");
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, lf_curlWrite);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, file.get());
        // Makes a status of 400 or above a failure instead of saving the server's error page as
        // the file.
        curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals for its timeouts, which would disturb a program with
        // several threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
        // Together with the next option this ends a transfer that stays below the given speed for
        // the given seconds; a long download that keeps moving goes on.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
        const CURLcode rc = gf_performTransfer(h);
        if (rc == CURLE_OPERATION_TIMEDOUT)
            gf_logWarning(fmt::format("transfer of {} stalled and was ended", url));
        // A write error may only show when the last buffer is flushed.
        const bool closed = std::fclose(file.release()) == 0;
        return rc == CURLE_OK && closed;
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("downloader exception: \"{}\", {} => {}", e.what(), url, target.string()));
        return false;
    }
}

void gf_readLinesToList(std::ifstream& in, std::list<std::string>& lines)
{
    std::string line;
    while (std::getline(in, line)) {
        // Files with Windows line ends then give the same lines as files with plain ones.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    // Reading to the end sets eofbit and failbit; without clearing them the caller could not seek
    // or read the stream again.
    in.clear();
}

namespace {

struct ZipFetch {
    const char* archive;
    const char* downloadFailed;
    const char* unzipFailed;
};

bool lf_fetchZipText(const ZipFetch& fetch, const std::filesystem::path& target)
{
    // The name serves as the last part of the URL and as a local path relative to the current
    // directory.
    const std::filesystem::path archive = fetch.archive;
    // The local archive goes on every path.
    struct RemoveArchive {
        const std::filesystem::path& path;
        ~RemoveArchive() noexcept(false)
        {
            // A second exception during unwinding would terminate the program, so removal then
            // only fills an error code. Otherwise it may throw, which needs the noexcept(false).
            if (std::uncaught_exceptions() > 0) {
                std::error_code ec;
                std::filesystem::remove(path, ec);
            } else if (std::filesystem::exists(path)) {
                std::filesystem::remove(path);
            }
        }
    } removeArchive{archive};

    CurlHandle handle;
    if (!gf_downloadToFile(handle.get(), gf_downloadBase() + fetch.archive, archive, true)) {
        gf_logWarning(fetch.downloadFailed);
        return false;
    }
    // A stale target from an earlier run must never be read instead.
    if (std::filesystem::exists(target))
        std::filesystem::remove(target);
    // Declared after removeArchive and therefore destroyed before it, so the archive object is
    // gone when the file is removed.
    tvnk::zip::Archive zip;
    if (!zip.open(archive)) {
        gf_logWarning(fetch.unzipFailed);
        return false;
    }
    try {
        for (const auto& entry : zip.entries()) {
            if (entry.isDirectory())
                continue;
            // Every file entry overwrites the target: the last one wins.
            (void)gf_writeTextFile(zip.readAsText(entry), target, false);
        }
    } catch (const std::runtime_error& e) {
        // Earlier entries may already have been written, so the target is removed and no partly
        // unpacked text can be taken for a result.
        gf_logWarning(fmt::format("{} {}", fetch.unzipFailed, e.what()));
        zip.close();
        if (std::filesystem::exists(target))
            std::filesystem::remove(target);
        return false;
    }
    zip.close();
    return true;
}

} // namespace

bool lf_downloadDbase(const std::filesystem::path& target)
{
    return lf_fetchZipText({"dbase.zip", "downloading dbase failed?", "unzipping dbase failed?"}, target);
}

bool gf_downloadAigRegcodes(const std::filesystem::path& target)
{
    return lf_fetchZipText({"AIG-regcodes.zip", "downloading AIG-regcodes failed?", "unzipping AIG-regcodes failed?"},
                           target);
}
