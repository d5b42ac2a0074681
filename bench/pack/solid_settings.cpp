// The solid payload's encoder settings measured on a tree: payload size,
// each stream's packed and unpacked bytes, copies found, and the wall time,
// for the liblzma preset, nice length and search depth given. Shows what a
// setting costs in ratio and time, and what the second thread brings
// (THREADS 1 against 2: the bytes are the same). NICE and DEPTH are the
// other stream's, X86DEPTH the PE stream's; X86WORK and CUT_MB weigh the PE
// stream's work and say from which size it is cut, MIN_PIECE_KB the
// smallest piece cut off (SolidPackSettings; a huge one: no cut at all).
//
//   pack_solid_settings TREE OUT THREADS PRESET [NICE [DEPTH [X86DEPTH [X86WORK [CUT_MB
//                       [MIN_PIECE_KB]]]]]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pack/write/solid_payload.h"

namespace fs = std::filesystem;
using namespace sfx::pack;

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: pack_solid_settings TREE OUT THREADS PRESET [NICE [DEPTH [X86DEPTH "
                     "[X86WORK [CUT_MB [MIN_PIECE_KB]]]]]]\n");
        return 2;
    }
    std::vector<SolidSource> files;
    for (const auto& e : fs::recursive_directory_iterator(argv[1])) {
        if (!e.is_regular_file()) continue;
        std::string name = fs::relative(e.path(), argv[1]).string();
        std::replace(name.begin(), name.end(), '/', '\\');
        files.push_back({name, e.path().string(), static_cast<uint64_t>(e.file_size()), 0, 0x20});
    }
    std::sort(files.begin(), files.end(),
              [](const SolidSource& a, const SolidSource& b) { return a.name < b.name; });
    SolidPackSettings settings;
    settings.threads = static_cast<unsigned>(std::atoi(argv[3]));
    settings.preset = static_cast<uint32_t>(std::atoi(argv[4]));
    if (argc > 5) settings.niceLength = static_cast<uint32_t>(std::atoi(argv[5]));
    if (argc > 6) settings.depth = static_cast<uint32_t>(std::atoi(argv[6]));
    if (argc > 7) settings.x86Depth = static_cast<uint32_t>(std::atoi(argv[7]));
    if (argc > 8) settings.x86Work = static_cast<uint32_t>(std::atoi(argv[8]));
    if (argc > 9) settings.x86CutFrom = std::strtoull(argv[9], nullptr, 10) << 20;
    if (argc > 10) settings.minPiece = std::strtoull(argv[10], nullptr, 10) << 10;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    SolidPayloadSummary summary;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = WriteSolidPayload(
        files, settings,
        [&](size_t i, std::string* e) {
            std::FILE* f = std::fopen(files[i].path.c_str(), "rb");
            if (f == nullptr) *e = "cannot open " + files[i].path;
            return f;
        },
        [&](const uint8_t* d, size_t n, std::string*) { return std::fwrite(d, 1, n, out) == n; },
        1ull << 40, {}, &summary, &error);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fclose(out);
    if (!ok) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("payload %llu bytes, %zu copies; stream 0 %llu of %llu, stream 1 %llu of %llu; "
                "cuts %llu, %llu; %.1f s\n",
                static_cast<unsigned long long>(summary.payloadSize), summary.duplicates,
                static_cast<unsigned long long>(summary.packed[0]),
                static_cast<unsigned long long>(summary.unpacked[0]),
                static_cast<unsigned long long>(summary.packed[1]),
                static_cast<unsigned long long>(summary.unpacked[1]),
                static_cast<unsigned long long>(summary.cuts[0]),
                static_cast<unsigned long long>(summary.cuts[1]), seconds);
    return 0;
}
