/*
 * Gives the end-to-end tests a clean run folder, a restart of the test process inside it, and ways
 * to observe the running program. Preparation comes first: the folder is rebuilt, the environment
 * is set, and the process replaces itself so that everything read at process start sees the new
 * values. Afterwards the tests poll conditions built from the log text, the thread count, the
 * simulator's object list and the window's shared state.
 */
#include "tests/e2e/e2e_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "shell/ui_display_model.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {

// A file that can't be opened gives an empty string, so a poll may read the log before it exists.
// Binary mode keeps '\0' bytes, which the command line split relies on.
std::string lf_readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lf_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.empty() || line.back() != '\r' ? line : line.substr(0, line.size() - 1));
    return lines;
}

// A start index at or past the end gives lines.size() again, so in a chain of lookups one miss
// carries through to the last result.
std::size_t lf_find(const std::vector<std::string>& lines, const std::string& text, std::size_t from)
{
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos)
            return i;
    return lines.size();
}

std::size_t lf_countLines(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}
// The kernel lists one entry per thread of this process, the caller's included.
int lf_threadCount()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

bool lf_waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so even a zero or negative limit gets one try.
    // A slow condition can overrun the limit.
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

void lf_addOptions(const char* variable, const std::string& options)
{
    const char* old = std::getenv(variable);
    // The colon separates sanitizer options; an unset or empty variable gets none in front.
    const std::string value = old && *old ? std::string(old) + ":" + options : options;
    ::setenv(variable, value.c_str(), 1);
}

fs::path lf_freshRunFolder(const runfolder::Layout& layout)
{
    fs::remove_all(layout.root);
    fs::create_directories(layout.programFolder);
    fs::copy(TVNK_E2E_DOCS, layout.programFolder / "docs", fs::copy_options::recursive);
    runfolder::layOut(layout);
    // The program's own removals must show: the simulator keeps what a closed connection made.
    {
        // Append mode keeps whatever the layout step wrote to the scenario file.
        std::ofstream scenario(layout.scenarioFile(), std::ios::binary | std::ios::app);
        scenario << "switch.remove_objects_on_close = false\n";
    }
    const fs::path runtime = layout.root / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    return runtime;
}

void lf_prepareAndRunAgain(const runfolder::Layout& layout)
{
    const fs::path runtime = lf_freshRunFolder(layout);
    ::setenv("XDG_CONFIG_HOME", layout.configHome().c_str(), 1);
    ::setenv("XDG_DATA_HOME", layout.dataHome().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);  // a lock of its own: a running program does not meet it
    ::setenv(simstandin::kScenarioEnvVar, layout.scenarioFile().c_str(), 1);
    ::setenv(kChildMark, "1", 1);
    // Font caches the font library keeps for the life of the process.
    const std::string lsan = std::string("suppressions=") + TVNK_E2E_SUPPRESSIONS + "/lsan_e2e.supp:print_suppressions=0";
    lf_addOptions("LSAN_OPTIONS", lsan);
    // Known races of other parts, each named in the file.
    const std::string tsan = std::string("suppressions=") + TVNK_E2E_SUPPRESSIONS + "/tsan_e2e.supp";
    lf_addOptions("TSAN_OPTIONS", tsan);
    // The same command line (test filter included), from the kernel's copy.
    const std::string cmdline = lf_readFile("/proc/self/cmdline");
    std::vector<std::string> args;
    // Each argument ends in '\0': "test\0--x\0" gives "test" at 0 and "--x" at 5, then stops at 9.
    // Empty arguments survive.
    for (std::size_t at = 0; at < cmdline.size();) {
        const std::size_t end = cmdline.find('\0', at);
        args.push_back(cmdline.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? cmdline.size() : end + 1;
    }
    // Pointers are taken only once args is complete, as its growth could move the strings.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
}


std::string lf_logTail(const fs::path& log)
{
    const std::vector<std::string> lines = lf_lines(lf_readFile(log));
    std::string tail;
    // The size check prevents unsigned wrap-around: 30 lines start at index 5, 10 lines at 0.
    for (std::size_t i = lines.size() > 25 ? lines.size() - 25 : 0; i < lines.size(); ++i)
        tail += "\n    " + lines[i];
    return tail;
}
std::vector<simstandin::ObjectInfo> lf_startedObjects()
{
    std::vector<simstandin::ObjectInfo> out;
    for (const simstandin::ObjectInfo& o : simstandin::objects())
        if (!o.isUser && o.createdBy != 0 && o.lastEventData.count("ENGINE_AUTO_START") != 0)
            out.push_back(o);
    return out;
}

std::size_t lf_startedObjectsOf(DWORD exceptConnection)
{
    std::size_t n = 0;
    // Counts objects of connections other than the given one: creators 1, 1, 2 with 2 excepted
    // give 2. Creator 0 is already filtered out, so the default counts all.
    for (const simstandin::ObjectInfo& o : lf_startedObjects())
        n += o.createdBy != exceptConnection;
    return n;
}
std::string lf_errorLine()
{
    // The text is copied while the lock is still held.
    std::lock_guard lock(g_displayMutex);
    return g_mainWindow.errorText;
}

} // namespace e2e
