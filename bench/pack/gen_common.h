// What the benchmark payload generators share: the random source, made-up
// words and writing a file with a fixed time. Every random draw is a
// statement of its own, so the same arguments give the same bytes with any
// compiler.
#pragma once

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// splitmix64: small, fast and the same everywhere.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= value < n
    uint64_t Below(uint64_t n) { return Next() % n; }
    // Zipf's law with exponent 1, as word frequencies roughly follow it:
    // index k comes with a probability proportional to 1 / (k + 1).
    size_t Skewed(size_t n) {
        const double u = static_cast<double>(Next() >> 11) / 9007199254740992.0;
        return std::min(n - 1, static_cast<size_t>(std::pow(static_cast<double>(n), u)) - 1);
    }
    // Log-uniform between lo and hi.
    uint64_t LogSize(uint64_t lo, uint64_t hi) {
        const double u = static_cast<double>(Next() >> 11) / 9007199254740992.0;
        return static_cast<uint64_t>(
            std::exp(std::log(double(lo)) + u * (std::log(double(hi)) - std::log(double(lo)))));
    }

private:
    uint64_t state_;
};

// Made-up words of one to three syllables.
inline std::vector<std::string> MakeWords(Random& r, size_t count) {
    static const char* const kSyllables[] = {
        "ka", "lo", "mer", "in", "ta", "ver", "son", "de", "ri", "pol", "an", "ex", "ce", "ut",
        "ber", "gen", "sta", "tor", "pro", "cess", "buf", "fer", "read", "write", "file", "dat",
        "han", "dle", "win", "dow", "str", "ing", "val", "ue", "num", "ber", "list", "node"};
    const size_t n = sizeof(kSyllables) / sizeof(kSyllables[0]);
    std::vector<std::string> words;
    for (size_t i = 0; i < count; ++i) {
        std::string w;
        const size_t parts = 1 + r.Below(3);
        for (size_t p = 0; p < parts; ++p) w += kSyllables[r.Below(n)];
        words.push_back(w);
    }
    return words;
}

// The bytes all WriteFile calls wrote.
inline uint64_t& BytesWritten() {
    static uint64_t written = 0;
    return written;
}

// Writes the file (and its folders) with a fixed time, so that archives of
// the tree are the same every time; exits on failure.
inline void WriteFile(const std::filesystem::path& path, const std::string& data) {
    std::filesystem::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (f == nullptr || std::fwrite(data.data(), 1, data.size(), f) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        std::exit(1);
    }
    std::fclose(f);
    struct utimbuf times = {1704103200, 1704103200};  // 2024-01-01 10:00 UTC
    utime(path.string().c_str(), &times);
    BytesWritten() += data.size();
}

}  // namespace bench
