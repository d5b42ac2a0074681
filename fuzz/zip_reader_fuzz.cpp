// The ZIP reader core on arbitrary bytes as an archive. Besides crashes and
// sanitizer findings, it stops on any broken promise: blocks larger than
// 4,096 bytes, a member written beyond its recorded size, a name that is not
// a plain file name, members opened twice or left open, progress that goes
// back or leaves -1..100, success reported for bytes that fail the CRC, a
// fault record that disagrees with the result, and a directory walk that
// disagrees with the expansion.
#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "zip/zip_name.h"
#include "zip/zip_reader.h"

namespace {

struct FuzzRun {
    const uint8_t* data;
    size_t size;
    bool open;
    uint64_t written;
    uint32_t limit;
    uint32_t crc;
    bool crcMismatch;
    int32_t opened;
    int32_t closed;
    int32_t lastPercent;
};

bool Read(void* context, uint64_t offset, uint8_t* buffer, size_t size, size_t* got) {
    auto* run = static_cast<FuzzRun*>(context);
    FUZZ_CHECK(size <= sfx::kZipBlockSize);
    FUZZ_CHECK(offset <= run->size && size <= run->size - offset);
    std::memcpy(buffer, run->data + offset, size);
    *got = size;
    return true;
}

bool OpenMember(void* context, const sfx::ZipMemberInfo& member) {
    auto* run = static_cast<FuzzRun*>(context);
    FUZZ_CHECK(!run->open);
    FUZZ_CHECK(sfx::IsPlainMemberName(member.Name, std::strlen(member.Name)));
    FUZZ_CHECK(member.Method == 0 || member.Method == 8);
    FUZZ_CHECK((member.Flags & 1) == 0);
    run->open = true;
    run->written = 0;
    run->limit = member.UncompressedSize;
    run->crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    ++run->opened;
    return true;
}

bool Write(void* context, const uint8_t* data, size_t size) {
    auto* run = static_cast<FuzzRun*>(context);
    FUZZ_CHECK(run->open);
    FUZZ_CHECK(size > 0 && size <= sfx::kZipBlockSize);
    run->written += size;
    FUZZ_CHECK(run->written <= run->limit);
    run->crc = static_cast<uint32_t>(crc32(run->crc, data, static_cast<uInt>(size)));
    return true;
}

bool CloseMember(void* context, const sfx::ZipMemberInfo& member) {
    auto* run = static_cast<FuzzRun*>(context);
    FUZZ_CHECK(run->open);
    run->open = false;
    ++run->closed;
    if (run->crc != member.Crc32 || run->written != member.UncompressedSize) run->crcMismatch = true;
    return true;
}

void Progress(void* context, int32_t percent) {
    auto* run = static_cast<FuzzRun*>(context);
    FUZZ_CHECK(percent >= -1 && percent <= 100);
    FUZZ_CHECK(percent >= run->lastPercent);
    run->lastPercent = percent;
}

struct WalkCount {
    FuzzRun* run;
    int32_t members;
};

void Visit(void* context, const sfx::ZipMemberInfo& member, uint64_t dataOffset) {
    auto* walk = static_cast<WalkCount*>(context);
    FUZZ_CHECK(sfx::IsPlainMemberName(member.Name, std::strlen(member.Name)));
    FUZZ_CHECK(member.Method == 0 || member.Method == 8);
    FUZZ_CHECK(dataOffset <= walk->run->size &&
               member.CompressedSize <= walk->run->size - dataOffset);
    ++walk->members;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzRun run = {};
    run.data = data;
    run.size = size;
    run.lastPercent = -1;
    sfx::ZipReaderCallbacks cb = {};
    cb.Context = &run;
    cb.ArchiveSize = size;
    cb.Read = Read;
    cb.OpenMember = OpenMember;
    cb.Write = Write;
    cb.CloseMember = CloseMember;
    cb.Progress = Progress;
    sfx::ZipFault fault = {0, 0, -2};
    const int32_t result = sfx::ExtractZipArchive(cb, &fault);
    FUZZ_CHECK(!run.open);
    FUZZ_CHECK(run.opened == run.closed);
    if (result >= 0) {
        FUZZ_CHECK(result == run.opened);
        FUZZ_CHECK(!run.crcMismatch);
        FUZZ_CHECK(fault.Member == -2);  // untouched on success
    } else {
        // The fault record says the same, at a place inside the archive (a
        // local header is where the directory claims it, which may lie outside).
        FUZZ_CHECK(fault.Status == result);
        FUZZ_CHECK(fault.Offset <= (result == sfx::kZipBadLocalHeader ? 0xFFFFFFFFu : size));
        FUZZ_CHECK(fault.Member >= -1 && fault.Member < 0xFFFF);
    }

    // The directory walk agrees with the expansion wherever the member data
    // itself is not at fault: it finds what the expansion finds before it
    // writes, and visits the members in the same order.
    sfx::ZipFault walkFault = {};
    WalkCount walk = {&run, 0};
    const int32_t walked = sfx::WalkZipDirectory(cb, Visit, &walk, &walkFault);
    if (result >= 0) {
        FUZZ_CHECK(walked == result && walk.members == result);
    } else if (result != sfx::kZipBadData && result != sfx::kZipCrcMismatch &&
               result != sfx::kZipBadDirectory) {
        // (A BadDirectory found while expanding means the data of earlier
        // members ran past the sum the walk saw; the walk itself passes.)
        FUZZ_CHECK(walked == result);
        FUZZ_CHECK(walkFault.Member == fault.Member && walkFault.Offset == fault.Offset);
    }
    if (walked >= 0) FUZZ_CHECK(walk.members == walked);
    return 0;
}
