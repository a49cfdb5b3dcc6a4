#pragma once
// The fuzz targets of tvnk_fuzz: each one hands one input to one parser of outside input the
// way the program reads it. A target registers itself by name at static initialisation; the
// one named by TVNK_FUZZ_TARGET runs, inside a fresh working folder of its own process.
// A finding is a crash, a sanitizer report, a hang or a broken check (std::abort); the failures
// the program reports for bad input leave as its exceptions and are caught here.
#include <filesystem>
#include <string>

namespace fuzz {

struct Target {
    const char* name;
    void (*setup)();                     // once per process, in the working folder; may be null
    void (*run)(const std::string& bytes);
};

// Registers a target (static initialisation only).
struct Register {
    explicit Register(const Target& target);
};

// The process's working folder (absolute); relative program paths resolve inside it.
const std::filesystem::path& workFolder();

// Writes the bytes as they stand, making the folders on the way.
void put(const std::filesystem::path& file, const std::string& bytes);

// Aborts with the message on stderr: a broken check of a target.
[[noreturn]] void fail(const char* what);

// Loads the sample reference database of the test builders into the program's tables.
void loadSampleDbase();

// Makes the airport list hold a few airports (EHAM, EDDF, EGLL, KJFK).
void loadSampleAirports();

} // namespace fuzz
