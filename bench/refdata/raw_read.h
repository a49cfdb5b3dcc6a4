#pragma once
// The yardstick of the loading benchmarks: reading the same file whole into memory, warm cache.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Mean seconds of one whole read of the file, after an untimed first read fills the page cache.
inline double rawReadSeconds(const std::filesystem::path& file)
{
    const auto readOnce = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}.size();
    };
    std::size_t bytes = readOnce();
    constexpr int kReads = 8;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReads; ++i)
        bytes += readOnce();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return bytes > 0 ? seconds / kReads : 0.0;
}
