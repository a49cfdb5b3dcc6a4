// libFuzzer's entry points for every target: TVNK_FUZZ_TARGET picks the target; the process
// works in a temporary folder of its own (removed at exit), with the settings and data folders
// inside it, so parallel runs and the user's own files stay apart.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/clock.h"
#include "foundation/folders.h"
#include "refdata/airports.h"
#include "refdata/dbase.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/airports_builder.h"
#include "tests/support/dbase_builder.h"

namespace fs = std::filesystem;

namespace {

// A function-local static, so the map is built on the first call. The file-scope Register objects
// in other files may be constructed before this file's globals, and a plain global map could still
// be unbuilt then.
std::map<std::string, fuzz::Target>& lf_targets()
{
    static std::map<std::string, fuzz::Target> targets;
    return targets;
}

const fuzz::Target* g_target = nullptr;
fs::path g_workFolder;
zor::FakeClock g_clock;

void lf_removeWorkFolder()
{
    if (g_workFolder.empty())
        return;
    std::error_code ec;
    // Step out to the parent before deleting the current folder. The error_code overloads keep a
    // failure from throwing inside an exit handler, which would terminate the process.
    fs::current_path(g_workFolder.parent_path(), ec);
    fs::remove_all(g_workFolder, ec);
}

void lf_makeWorkFolder(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. For the target apf that gives
    // /tmp/tvnk-fuzz-apf-XXXXXX, and mkdtemp overwrites the six X in place, so the string then
    // holds the real folder name.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tvnk-fuzz-" + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    g_workFolder = fs::path(pattern);
    // Registered after the constructor of g_workFolder has run, so the handler runs before that
    // path is destroyed. abort() skips exit handlers, so a failed check does not come through
    // here.
    std::atexit(lf_removeWorkFolder);
    fs::current_path(g_workFolder);
    for (const char* folder : {"input", "output", "airports", "config", "data", "runtime"})
        fs::create_directories(folder);
    setenv("XDG_CONFIG_HOME", (g_workFolder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_workFolder / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_workFolder / "runtime").c_str(), 1);
    gf_setProgramDataFolder(g_workFolder / "config");
}

} // namespace

namespace fuzz {

// emplace keeps the first entry, so a second target of the same name would be ignored.
Register::Register(const Target& target) { lf_targets().emplace(target.name, target); }

const fs::path& workFolder() { return g_workFolder; }

void put(const fs::path& file, const std::string& bytes)
{
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are on disk before a
    // reader opens the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Aborts instead of returning an error, because libFuzzer takes a crash as a finding and keeps the
// input that caused it.
void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void loadSampleDbase()
{
    gf_resetDbase();
    const fs::path file = g_workFolder / "input" / "sample_dbase.xml";
    put(file, dbaseXml(DbaseTable::sample()));
    gf_readDbaseFile(file.string());
    fs::remove(file);
}

// The parking targets depend on these rows: EDDF becomes their park airport, and a listed park
// airport must be one of these four.
void loadSampleAirports()
{
    gf_resetAirports();
    writeAirportsFile(g_inputFolder / g_airportsXmlName,
                      {AirportRow::of("EHAM", "AMS", 52.3086, 4.7639, -11), AirportRow::of("EDDF", "FRA", 50.0333, 8.5706, 364),
                       AirportRow::of("EGLL", "LHR", 51.4775, -0.4614, 83), AirportRow::of("KJFK", "JFK", 40.6398, -73.7789, 13)});
    gf_readAirports();
}

} // namespace fuzz

namespace {

// Corpus folders, inputs and the artifact prefix given relative to the caller's folder, made
// absolute before the process moves into its working folder.
void lf_absoluteArguments(int argc, char** argv)
{
    static std::vector<std::string> kept;
    // argv will point into these strings, so the vector must never reallocate: moving a short
    // string moves its characters too. At most argc - 1 are added. The vector is static so that
    // they outlive this call.
    kept.reserve(static_cast<std::size_t>(argc));
    const std::string prefix = "-artifact_prefix=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!arg.empty() && arg[0] != '-')
            kept.push_back(fs::absolute(arg).string());
        else if (arg.starts_with(prefix) && arg.size() > prefix.size() && arg[prefix.size()] != '/')
            kept.push_back(prefix + fs::absolute(arg.substr(prefix.size())).string() +
                           (arg.ends_with("/") ? "/" : ""));
        else
            continue;
        argv[i] = kept.back().data();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    lf_absoluteArguments(*argc, *argv);
    const char* name = std::getenv("TVNK_FUZZ_TARGET");
    // An unset variable ends like an unknown name: the known names are printed and the process
    // exits with 2 before any folder is made.
    const auto found = name ? lf_targets().find(name) : lf_targets().end();
    if (found == lf_targets().end()) {
        std::fprintf(stderr, "TVNK_FUZZ_TARGET must name one of:");
        for (const auto& [n, t] : lf_targets())
            std::fprintf(stderr, " %s", n.c_str());
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    // Map nodes do not move, so the pointer holds for the whole run.
    g_target = &found->second;
    lf_makeWorkFolder(g_target->name);
    // Sleeps and times of the parsers' callers pass at once.
    zor::gf_setClock(&g_clock);
    if (g_target->setup)
        g_target->setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    g_target->run(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
