// Compares the deflate engines level by level on a tree of files: total
// compressed size and CPU time, one thread, each file compressed whole and
// stored when deflate does not shrink it (as sfxpack does).
//
//   pack_engines DIR [LEVEL...]   (default levels 1 6 8 9)
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pack/sys/file.h"
#include "pack/write/deflate.h"
#include "pack/write/source_tree.h"

namespace {

// Reads the CPU clock of the calling thread, on which time spent waiting does not count. The value
// has a meaning only as a difference between two calls.
double ThreadSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace sfx::pack;
    if (argc < 2) {
        std::fprintf(stderr, "usage: pack_engines DIR [LEVEL...]\n");
        return 2;
    }
    std::vector<SourceFile> files;
    std::string error;
    if (!ListSourceFiles(argv[1], &files, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // All files are loaded before the first timing, so disk reads stay out of the CPU times and
    // each engine gets the same bytes.
    std::vector<std::vector<uint8_t>> contents;
    uint64_t total = 0;
    for (const SourceFile& f : files) {
        std::FILE* in = OpenUtf8(f.path, "rb");
        std::vector<uint8_t> data(f.size);
        // An empty file passes, since 0 bytes asked for and 0 read agree; a file that yields fewer
        // bytes than its listed size ends the run with 1.
        if (in == nullptr || std::fread(data.data(), 1, data.size(), in) != data.size()) return 1;
        std::fclose(in);
        total += data.size();
        contents.push_back(std::move(data));
    }
    std::vector<int> levels;
    for (int i = 2; i < argc; ++i) levels.push_back(std::atoi(argv[i]));
    if (levels.empty()) levels = {1, 6, 8, 9};
    std::printf("%zu files, %llu bytes\n%-11s %5s %14s %9s %10s\n", files.size(),
                static_cast<unsigned long long>(total), "engine", "level", "bytes", "cpu s",
                "MB/s");
    const DeflateEngine engines[] = {DeflateEngine::Zlib, DeflateEngine::Libdeflate};
    for (int level : levels) {
        for (DeflateEngine engine : engines) {
            if (engine == DeflateEngine::Libdeflate && !HaveLibdeflate()) continue;
            // zlib's levels end at 9, so a higher level gives a row for libdeflate only.
            if (engine == DeflateEngine::Zlib && level > 9) continue;
            uint64_t packed = 0;
            std::vector<uint8_t> out;
            const double start = ThreadSeconds();
            for (const std::vector<uint8_t>& data : contents) {
                packed += DeflateIfSmaller(engine, data.data(), data.size(), level, &out)
                              ? out.size()
                              : data.size();
            }
            const double seconds = ThreadSeconds() - start;
            // The rate counts uncompressed input in units of 10^6 bytes: 50,000,000 bytes in 2 s
            // give 25.0.
            std::printf("%-11s %5d %14llu %9.2f %10.1f\n", EngineName(engine), level,
                        static_cast<unsigned long long>(packed), seconds,
                        static_cast<double>(total) / 1e6 / seconds);
            // Shows each row as soon as it is measured, even when stdout is a pipe or a file and
            // so fully buffered.
            std::fflush(stdout);
        }
    }
    return 0;
}
