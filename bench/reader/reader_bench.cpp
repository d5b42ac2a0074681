// Compares the reader core's inflate throughput with a bare zlib inflate loop.
//
// About 100 MB of mixed data (word text, few-letter runs, random bytes, long
// repeats) is deflated raw into a one-member archive in memory. Then, in
// alternating rounds, it times
//   (a) a bare loop: inflate with 4 KiB input blocks into a 1 MiB output
//       buffer, output discarded;
//   (b) the reader core extracting the member through its callbacks: reads
//       copied from memory, output discarded by the writer, CRC-32 checked by
//       the core as always;
//   (c) for reference, the bare loop doing what the core must do besides:
//       4 KiB output blocks and zlib's crc32 over them. The distance from (a)
//       to (c) is the cost of the checksum and the block size, both required
//       of the reader; the distance from (c) to (b) is the core's own.
//   (d) the bare loop with 4 KiB output blocks and no checksum, which
//       separates the cost of the block size from that of the checksum;
// and, outside inflate, the two CRC-32 functions alone (zlib's crc32 and the
// core's sfx::Crc32Update) over the uncompressed data in 4 KiB pieces.
// It prints the best round of each in MB/s of uncompressed data and their
// ratio, by the thread's CPU time (steadier on a shared machine) and by wall
// time, then what each step costs in CPU milliseconds per MB of output. A
// benchmark, not a test: it exits 0 whatever the figures.
#include <zlib.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/zip_builder.h"
#include "zip/crc32.h"
#include "zip/zip_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kDataSize = 100u * 1000u * 1000u;
constexpr int kRounds = 5;

std::vector<uint8_t> MakeData() {
    static const char* const kWords[] = {"installatie", "bestand", "map", "de", "het", "een",
                                         "uitpakken", "programma", "setup", "Windows", "tijdelijk",
                                         "voortgang", "wachtwoord", "en", "van", "naar"};
    std::vector<uint8_t> out;
    out.reserve(kDataSize);
    uint32_t s = 12345;
    auto next = [&s]() {
        s = s * 1103515245u + 12345u;
        return s >> 8;
    };
    while (out.size() < kDataSize) {
        const uint32_t kind = next() % 8;
        size_t run = 1000 + next() % 20000;
        if (run > kDataSize - out.size()) run = kDataSize - out.size();
        const size_t end = out.size() + run;
        if (kind < 4) {  // words and blanks
            while (out.size() < end) {
                const char* w = kWords[next() % 16];
                while (*w != '\0' && out.size() < end) out.push_back(static_cast<uint8_t>(*w++));
                if (out.size() < end) out.push_back(next() % 10 == 0 ? '\n' : ' ');
            }
        } else if (kind < 6) {  // few distinct letters
            while (out.size() < end) out.push_back(static_cast<uint8_t>('a' + next() % 4));
        } else if (kind == 6) {  // random bytes
            while (out.size() < end) out.push_back(static_cast<uint8_t>(next()));
        } else {  // a long repeat of a short pattern
            const uint8_t pattern[3] = {static_cast<uint8_t>(next()), 0, static_cast<uint8_t>(next())};
            while (out.size() < end) out.push_back(pattern[out.size() % 3]);
        }
    }
    return out;
}

// Wall and CPU time of one timed section.
struct Timer {
    Clock::time_point wall = Clock::now();
    double cpu = ThreadCpu();

    static double ThreadCpu() {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    double Wall() const { return std::chrono::duration<double>(Clock::now() - wall).count(); }
    double Cpu() const { return ThreadCpu() - cpu; }
};

struct Best {
    double wall = 1e9;
    double cpu = 1e9;
    void Take(const Timer& t, double* wallOut, double* cpuOut) {
        *wallOut = t.Wall();
        *cpuOut = t.Cpu();
        if (*wallOut < wall) wall = *wallOut;
        if (*cpuOut < cpu) cpu = *cpuOut;
    }
};

// (a) The bare loop with a large output buffer, (d) with 4 KiB output
// blocks, and with withCrc (c). Returns the uncompressed bytes produced.
uint64_t BareInflate(const uint8_t* stream, size_t size, std::vector<uint8_t>& out, bool withCrc,
                     uint32_t* crc) {
    uLong sum = crc32(0, nullptr, 0);
    z_stream z = {};
    inflateInit2(&z, -15);
    uint64_t produced = 0;
    size_t at = 0;
    int ret = Z_OK;
    while (ret != Z_STREAM_END && at < size) {
        const size_t n = size - at < 4096 ? size - at : 4096;
        z.next_in = const_cast<Bytef*>(stream + at);
        z.avail_in = static_cast<uInt>(n);
        at += n;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            ret = inflate(&z, Z_NO_FLUSH);
            const size_t n = out.size() - z.avail_out;
            if (withCrc) sum = crc32(sum, out.data(), static_cast<uInt>(n));
            produced += n;
        } while (ret == Z_OK && z.avail_out == 0);
        if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) break;
    }
    inflateEnd(&z);
    *crc = static_cast<uint32_t>(sum);
    return produced;
}

struct CoreRun {
    const std::vector<uint8_t>* archive;
    uint64_t written;
};

// (b) The reader core through callbacks. Returns its result.
int32_t CoreInflate(CoreRun* run) {
    sfx::ZipReaderCallbacks cb = {};
    cb.Context = run;
    cb.ArchiveSize = run->archive->size();
    cb.Read = [](void* c, uint64_t offset, uint8_t* buffer, size_t size, size_t* got) {
        const auto* r = static_cast<CoreRun*>(c);
        std::memcpy(buffer, r->archive->data() + offset, size);
        *got = size;
        return true;
    };
    cb.OpenMember = [](void*, const sfx::ZipMemberInfo&) { return true; };
    cb.Write = [](void* c, const uint8_t*, size_t size) {
        static_cast<CoreRun*>(c)->written += size;
        return true;
    };
    cb.CloseMember = [](void*, const sfx::ZipMemberInfo&) { return true; };
    cb.Progress = [](void*, int32_t) {};
    cb.Pump = [](void*) {};
    return sfx::ExtractZipArchive(cb);
}

// A CRC-32 function alone over data in 4 KiB pieces.
template <typename Crc>
uint32_t CrcInPieces(const std::vector<uint8_t>& data, Crc crc) {
    uint32_t sum = 0;
    for (size_t at = 0; at < data.size(); at += 4096) {
        const size_t n = data.size() - at < 4096 ? data.size() - at : 4096;
        sum = crc(sum, data.data() + at, n);
    }
    return sum;
}

}  // namespace

int main() {
    std::printf("generating %zu bytes of mixed data...\n", kDataSize);
    const std::vector<uint8_t> data = MakeData();
    const uint32_t crc = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
    sfx::test::Layout layout;
    const std::vector<uint8_t> archive =
        sfx::test::OneMember("bench.bin", sfx::test::ToString(data), 8, &layout);
    const size_t dataOffset = layout.data[0];
    // The deflate stream runs from the member's data to the central directory.
    const size_t deflatedSize = layout.directory - dataOffset;
    std::printf("deflated to %zu bytes (%.1f%%)\n", deflatedSize, 100.0 * deflatedSize / data.size());

    std::vector<uint8_t> large(1 << 20);
    std::vector<uint8_t> block(4096);
    Best bare;
    Best core;
    Best reference;
    Best blocks;
    Best zlibCrc;
    Best ownCrc;
    for (int round = 0; round < kRounds; ++round) {
        double bareWall = 0, bareCpu = 0, coreWall = 0, coreCpu = 0, refWall = 0, refCpu = 0;
        double blocksWall = 0, blocksCpu = 0, crcWall = 0, crcCpu = 0;
        uint32_t unused = 0;
        uint32_t refCrc = 0;
        Timer t;
        const uint64_t produced = BareInflate(archive.data() + dataOffset, deflatedSize, large, false, &unused);
        bare.Take(t, &bareWall, &bareCpu);
        CoreRun run = {&archive, 0};
        t = Timer();
        const int32_t result = CoreInflate(&run);
        core.Take(t, &coreWall, &coreCpu);
        t = Timer();
        const uint64_t refProduced = BareInflate(archive.data() + dataOffset, deflatedSize, block, true, &refCrc);
        reference.Take(t, &refWall, &refCpu);
        t = Timer();
        const uint64_t blocksProduced = BareInflate(archive.data() + dataOffset, deflatedSize, block, false, &unused);
        blocks.Take(t, &blocksWall, &blocksCpu);
        t = Timer();
        const uint32_t zlibSum = CrcInPieces(data, [](uint32_t c, const uint8_t* p, size_t n) {
            return static_cast<uint32_t>(crc32(c, p, static_cast<uInt>(n)));
        });
        zlibCrc.Take(t, &crcWall, &crcCpu);
        t = Timer();
        const uint32_t ownSum = CrcInPieces(data, sfx::Crc32Update);
        ownCrc.Take(t, &crcWall, &crcCpu);
        if (produced != data.size() || result != 1 || run.written != data.size() || refProduced != data.size() ||
            refCrc != crc || blocksProduced != data.size() || zlibSum != crc || ownSum != crc) {
            std::printf("round %d: unexpected output (bare %llu bytes, core result %d, %llu bytes)\n", round,
                        static_cast<unsigned long long>(produced), result,
                        static_cast<unsigned long long>(run.written));
        }
        std::printf("round %d: (a) %.3f s (cpu %.3f s), (b) %.3f s (cpu %.3f s), (c) %.3f s (cpu %.3f s), "
                    "(d) %.3f s (cpu %.3f s)\n",
                    round, bareWall, bareCpu, coreWall, coreCpu, refWall, refCpu, blocksWall, blocksCpu);
    }
    const double mb = static_cast<double>(data.size()) / 1e6;
    static const char* const kMethodNames[] = {"tables", "128-bit carry-less multiplication",
                                               "256-bit carry-less multiplication"};
    std::printf("best of %d rounds                      by CPU time    by wall time\n", kRounds);
    std::printf("(a) bare zlib inflate loop:           %8.1f MB/s   %8.1f MB/s\n", mb / bare.cpu, mb / bare.wall);
    std::printf("(b) reader core:                      %8.1f MB/s   %8.1f MB/s\n", mb / core.cpu, mb / core.wall);
    std::printf("(c) bare loop, 4 KiB blocks + crc32:  %8.1f MB/s   %8.1f MB/s\n", mb / reference.cpu,
                mb / reference.wall);
    std::printf("ratio core/bare (b/a):                %8.3f        %8.3f      (goal: at least 0.9)\n",
                bare.cpu / core.cpu, bare.wall / core.wall);
    std::printf("ratio core/reference (b/c):           %8.3f        %8.3f\n", reference.cpu / core.cpu,
                reference.wall / core.wall);
    std::printf("(d) bare loop, 4 KiB blocks, no CRC:  %8.1f MB/s   %8.1f MB/s\n", mb / blocks.cpu,
                mb / blocks.wall);
    std::printf("CRC-32 alone, 4 KiB pieces:  zlib crc32 %.2f GB/s, sfx::Crc32Update %.2f GB/s (%s)\n",
                mb / zlibCrc.cpu / 1000, mb / ownCrc.cpu / 1000,
                kMethodNames[static_cast<int>(sfx::Crc32BestMethod())]);
    // Where (b) loses against (a), in CPU time per MB of output. Differences
    // of best rounds, so only roughly additive.
    const double perMb = 1000 / mb;
    std::printf("cost against (a) per MB:  4 KiB blocks %.3f ms (d-a), Crc32Update %.3f ms, "
                "the rest %.3f ms (b-d-crc), all %.3f ms (b-a)\n",
                (blocks.cpu - bare.cpu) * perMb, ownCrc.cpu * perMb,
                (core.cpu - blocks.cpu - ownCrc.cpu) * perMb, (core.cpu - bare.cpu) * perMb);
    return 0;
}
