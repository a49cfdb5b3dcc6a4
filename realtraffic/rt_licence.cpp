/*
 * Finds the RealTraffic licence and leaves it in g_rtLicense, or ends with a UserErrorException.
 * gf_readRtLicense looks in the application data folder and in the current directory, prefers the
 * first and compares the two if both exist. lf_readLicenseFile takes the text from the JSON object
 * on a file's first line, and lf_problemText words its errors without quoting the file.
 */
#include "realtraffic/rt_licence.h"

#include <fstream>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/text_file.h"

const std::filesystem::path g_rtAppFolderName = "InsideSystems";
const std::filesystem::path g_rtLicenseFileName = "RealTraffic.lic";
std::string g_rtLicense;

namespace {

const char* const k_placeholder = "fill in your license here";

// The JSON reader's description of a problem, without any of the file's text: a parse
// error's own message quotes the last token read, which may be part of the licence.
std::string lf_problemText(const std::exception& e)
{
    // parse_error derives from the general JSON exception, so it has to be tested first to keep
    // the byte position.
    if (const auto* pe = dynamic_cast<const nlohmann::json::parse_error*>(&e))
        return fmt::format("[json.exception.parse_error.{}] parse error at byte {}", pe->id, pe->byte);
    if (const auto* je = dynamic_cast<const nlohmann::json::exception*>(&e))
        return fmt::format("[json.exception.{}] the file's first line holds no usable license",
                           je->id >= 400 ? "out_of_range" : "type_error");
    return "the file could not be read";
}

[[noreturn]] void lf_throwNoLicense()
{
    throw zor::UserErrorException(
        899, fmt::format("No RealTraffic license found, note that no license usage of {} has been discontinued ...",
                         "TVNK_P3D"));
}

}  // namespace

// A file that cannot be opened gives an empty text, while an unusable first line throws error 901.
// Lines after the first are ignored.
std::string lf_readLicenseFile(const std::filesystem::path& path)
{
    std::ifstream in;
    if (!gf_openInputFile(in, path)) return {};
    std::vector<std::string> lines;
    gf_readStreamLines(in, lines);
    in.close();
    try {
        // An empty file is parsed as an empty text, which raises a parse error and so also ends as
        // 901.
        nlohmann::json j = nlohmann::json::parse(lines.empty() ? std::string() : lines.front());
        // Thrown inside the try block on purpose of reaching the handler below, which turns it
        // into the same user error as a parse failure.
        if (!j.is_object())
            throw nlohmann::json::type_error::create(305, "the first line is not an object", nullptr);
        auto it = j.find("License");
        if (it == j.end() || it->is_null() || (it->is_object() && it->empty()) ||
            (it->is_array() && it->empty()))
            return "?";
        if (!it->is_string())
            throw nlohmann::json::type_error::create(302, "License is not a text", nullptr);
        return it->get<std::string>();
    } catch (const std::exception& e) {
        throw zor::UserErrorException(
            901, fmt::format("no license found in {} {}, problem:", path.string(), lf_problemText(e)));
    }
}

void gf_readRtLicense()
{
    // Emptied first, so a throw further down leaves no licence from an earlier call.
    g_rtLicense.clear();
    const std::filesystem::path appData = gf_appDataFolder();
    // Without an application data folder the path stays empty; joining the names anyway would give
    // a relative path.
    const std::filesystem::path a = appData.empty() ? std::filesystem::path() : appData / g_rtAppFolderName / g_rtLicenseFileName;
    const std::filesystem::path& b = g_rtLicenseFileName;
    const bool aExists = !a.empty() && std::filesystem::exists(a);
    std::filesystem::path used = b;
    if (aExists) {
        if (std::filesystem::exists(b)) {
            std::string licA = lf_readLicenseFile(a);
            if (!licA.empty()) {
                std::string licB = lf_readLicenseFile(b);
                // A conflict needs two real, different texts: a second file that is empty or still
                // holds the placeholder does not count, and the application data file is used. If
                // this second file has an unusable first line, reading it throws 901 even though
                // the first one was readable.
                if (!licB.empty() && licB != k_placeholder && licB != licA) {
                    gf_logLine(fmt::format("\n{}Two different RT licenses found:", "===> "));
                    gf_logLine(fmt::format("\"{}\"", a.string()));
                    gf_logLine(fmt::format("\"{}\"", b.string()));
                    gf_logLine("Delete the one that is outdated, probably from the RT app you are no longer "
                               "using and updating?\n");
                    throw zor::UserErrorException(900, "You have two different RT licenses? One from the "
                                                       "RealTraffic app and one here, see the Log.txt.");
                }
            }
        }
        used = a;
    }
    // With no application data file, used is still the file in the current directory, so this
    // covers the case that neither exists.
    if (!aExists && !std::filesystem::exists(used)) lf_throwNoLicense();
    g_rtLicense = lf_readLicenseFile(used);
    if (g_rtLicense.empty() || g_rtLicense == k_placeholder) {
        // Only reached with an empty text or the placeholder, never with a licence.
        gf_logLine(fmt::format("No valid RT license in your file: \"{}\", license: \"{}\"", used.string(),
                               g_rtLicense));
        g_rtLicense.clear();
        lf_throwNoLicense();
    }
    gf_logLine(fmt::format("Your RealTraffic license was taken from \"{}\"", used.string()));
}
