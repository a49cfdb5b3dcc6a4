// Decoding airport scenery files as a scan task does, against a plain read of the same files.
// The corpus (about 1 GB, TVNK_BENCH_SCENERY_MB to change it) is made once per run from a seed:
// files of 256 KB to 4 MB whose airports (50 to 1000 stands, both record forms) are about a
// tenth of the bytes, the rest foreign records and a section of another kind.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "foundation/strings.h"
#include "scenery/bgl_decode.h"
#include "tests/support/bgl_writer.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the real receiver of decoded airports and keeps nothing but two totals, so that
// the timing shows the decoding and not the work done with its results. link fills in the path and
// reports nothing archived, and finish adds each airport and its stands to the counts.
struct CountingSink : AirportSink {
    std::size_t airports = 0, stands = 0;
    bool link(AirportFile& airport, int& archived, const fs::path& path) override
    {
        airport.BGLpath = path.string();
        archived = 0;
        return false;
    }
    void finish(AirportFile& airport, bool, int, int) override
    {
        ++airports;
        stands += airport.stands.size();
    }
};

// Builds one random airport with a name, a helipad and a parking list of the given length. All
// draws come from the caller's generator, so their order is part of the corpus: an added or moved
// draw changes every file made after it.
bglw::Airport lf_airport(std::mt19937& rng, int stands, bool later)
{
    static const char* const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::uniform_int_distribution<int> letter(0, 25);
    bglw::Airport a;
    a.later = later;
    a.icao = std::string{letters[letter(rng)], letters[letter(rng)], letters[letter(rng)], letters[letter(rng)]};
    a.altitudeMm = std::uniform_int_distribution<int>(-5000, 2000000)(rng);
    a.subs.emplace_back(bglw::Name{"Airport " + *a.icao, std::nullopt});
    const double lat = std::uniform_real_distribution<double>(-60, 70)(rng);
    const double lon = std::uniform_real_distribution<double>(-179, 179)(rng);
    bglw::Helipad h;
    h.lat = lat;
    h.lon = lon;
    a.subs.emplace_back(h);
    bglw::ParkingList parking;
    for (int i = 0; i < stands; ++i) {
        bglw::Parking p;
        p.code = static_cast<unsigned>(i % 12);
        // Three stands in a row share a number, but their codes differ: stands 3, 4 and 5 all have
        // number 1, with codes 3, 4 and 5.
        p.number = static_cast<unsigned>(i / 3);
        p.type = 1 + static_cast<unsigned>(i % 11);
        p.radius = std::uniform_real_distribution<float>(8, 45)(rng);
        p.heading = std::uniform_real_distribution<float>(0, 360)(rng);
        // Stands lie in lines of 40, one ten-thousandth of a degree apart (about 11 m in
        // latitude). Stand 85 is 5 steps north and 2 steps east of the airport's position.
        p.lat = lat + 1e-4 * (i % 40);
        p.lon = lon + 1e-4 * (i / 40);
        p.airlines = static_cast<unsigned>(i % 4);
        parking.entries.push_back(p);
    }
    a.subs.emplace_back(parking);
    return a;
}

// One file of about `bytes` bytes.
std::string lf_file(std::mt19937& rng, std::size_t bytes, bool dense)
{
    bglw::File f;
    f.sections.push_back({0x65, 0, {}});
    f.sections.push_back({3, 0, {}});
    std::size_t airportBytes = 0, foreignBytes = 0;
    // A mixed file gives a tenth of its size to airports, so one of 1 MB stops adding them at
    // about 105 KB. A dense file uses its whole size for them.
    const std::size_t airportShare = dense ? bytes : bytes / 10;
    while (airportBytes < airportShare) {
        const int stands = std::uniform_int_distribution<int>(50, 1000)(rng);
        f.sections[1].records.emplace_back(lf_airport(rng, stands, airportBytes % 2 == 1));
        // An estimate that only steers the loop: an airport of 500 stands counts as 56 + 22000 =
        // 22056 bytes. The true size is known once the file is written out.
        airportBytes += 56 + stands * 44;
        if (!dense) {
            bglw::ForeignRecord between;
            between.payload.assign(4096, '\x11');
            f.sections[1].records.emplace_back(between);
        }
    }
    while (!dense && airportBytes + foreignBytes < bytes) {
        bglw::ForeignRecord r;
        r.id = static_cast<std::uint16_t>(0x20 + foreignBytes % 7);
        r.payload.assign(std::uniform_int_distribution<std::size_t>(64, 65536)(rng), '\x5A');
        foreignBytes += r.payload.size() + 6;
        // The running total, already including this record, picks the section: multiples of 3 go
        // to the first, the others in among the airports. The payload's size must be read before
        // this line moves the record away.
        f.sections[foreignBytes % 3 == 0 ? 0 : 1].records.emplace_back(std::move(r));
    }
    return bglw::bytes(f);
}

// Owns its folder on disk: the constructor clears and fills it, the destructor deletes it. The
// benchmarks hold it as a static, so the files last until the program ends.
struct Corpus {
    fs::path folder;
    std::vector<fs::path> files;
    std::size_t bytes = 0;

    Corpus(const std::string& name, std::size_t totalBytes, bool dense, unsigned seed)
        : folder(fs::temp_directory_path() / name)
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<std::size_t> size(256 * 1024, 4 * 1024 * 1024);
        // Counts the bytes really written, so the corpus ends at or above the requested total, by
        // less than one file.
        while (bytes < totalBytes) {
            const std::string data = lf_file(rng, dense ? 256 * 1024 : size(rng), dense);
            files.push_back(folder / fmt::format("f{}.bgl", files.size()));
            std::ofstream(files.back(), std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
            bytes += data.size();
        }
    }
    ~Corpus() { fs::remove_all(folder); }
};

std::size_t lf_megabytes()
{
    const char* text = std::getenv("TVNK_BENCH_SCENERY_MB");
    return text ? std::strtoul(text, nullptr, 10) : 1024;
}

// Reads every file with gf_readBglWords and does nothing with the words, which gives the time that
// decoding is compared with.
double lf_rawRead(const Corpus& c)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint32_t> words;
    for (const auto& f : c.files) {
        gf_readBglWords(f, words);
        benchmark::DoNotOptimize(words.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double lf_decode(const Corpus& c, CountingSink& sink)
{
    const auto start = std::chrono::steady_clock::now();
    for (const auto& f : c.files) {
        // The check is inside the timed span, so its cost counts as decoding.
        if (!lf_hasAirportSection(f))
            continue;
        g_scanTaskCount = 1;
        lf_toParkingPositions(f, sink);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DecodeAgainstRawRead(benchmark::State& state)
{
    // Static, so the corpus is made once even if the framework calls this function several times.
    // The shift turns megabytes into bytes.
    static Corpus corpus("tvnk_bench_scenery", lf_megabytes() << 20, false, 20240611);
    CountingSink warm;
    // One untimed pass of each kind comes first, so that neither measurement alone pays for cold
    // files.
    lf_rawRead(corpus);
    lf_decode(corpus, warm);
    double raw = 0, decoded = 0;
    for (auto _ : state) {
        CountingSink sink;
        raw += lf_rawRead(corpus);
        decoded += lf_decode(corpus, sink);
        benchmark::DoNotOptimize(sink.stands);
    }
    state.counters["MB"] = static_cast<double>(corpus.bytes >> 20);
    state.counters["ratio"] = decoded / raw;
    state.counters["ratio_target"] = 1.5;
    // For example, 1024 MB decoded twice in 4 s gives 512 MB/s.
    state.counters["decode_MB/s"] = static_cast<double>(corpus.bytes >> 20) * state.iterations() / decoded;
}
BENCHMARK(BM_DecodeAgainstRawRead)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_StandDenseDecode(benchmark::State& state)
{
    static Corpus corpus("tvnk_bench_scenery_dense", 64 << 20, true, 7);
    std::size_t stands = 0;
    for (auto _ : state) {
        CountingSink sink;
        lf_decode(corpus, sink);
        // The sink is new in each iteration, so its count is added up here. The rate counter
        // divides by the time of the whole run and therefore needs the total, not a mean.
        stands += sink.stands;
    }
    state.counters["stands/s"] = benchmark::Counter(static_cast<double>(stands), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StandDenseDecode)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
