#include "zip/zip_reader.h"

#include <zlib.h>

#include "format/le32.h"
#include "zip/crc32.h"
#include "zip/zip_name.h"

namespace sfx {

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;

constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr uint64_t kMaxCommentLength = 0xFFFF;

constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagStrongEncryption = 0x0040;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

// Raw deflate: no zlib header or trailer, 32 KiB window.
constexpr int kRawDeflateWindowBits = -15;

// One extraction: the callbacks and the progress counts.
struct Run {
    const ZipReaderCallbacks* cb;
    uint64_t consumed;  // compressed bytes of all members read so far
    uint64_t total;     // sum of the members' compressed sizes
};

struct EndRecord {
    uint64_t offset;  // where the record begins; the directory ends here
    uint16_t entries;
    uint32_t directorySize;
    uint32_t directoryOffset;
};

void Pump(const Run& run) {
    if (run.cb->Pump != nullptr) run.cb->Pump(run.cb->Context);
}

// Compressed bytes consumed in percent of the total, truncated; -1 when the
// total is 0. In 64 bits: a 32-bit product of bytes and 100 overflows from
// about 21 MB on.
void ReportProgress(const Run& run) {
    if (run.cb->Progress == nullptr) return;
    int32_t percent = -1;
    if (run.total != 0) {
        const uint64_t done = run.consumed < run.total ? run.consumed : run.total;
        percent = static_cast<int32_t>(done * 100 / run.total);
    }
    run.cb->Progress(run.cb->Context, percent);
}

// Reads exactly size bytes (at most one block) at offset, then pumps the
// message queue. A read past the end of the archive or a short read fails.
bool ReadBlock(const Run& run, uint64_t offset, uint8_t* buffer, size_t size) {
    const ZipReaderCallbacks& cb = *run.cb;
    if (offset > cb.ArchiveSize || size > cb.ArchiveSize - offset) return false;
    size_t got = 0;
    const bool ok = cb.Read(cb.Context, offset, buffer, size, &got);
    Pump(run);
    return ok && got == size;
}

// Looks for the end record from the archive's end back over the longest
// possible archive comment, and takes the last one whose comment fits in
// the file.
int32_t FindEndRecord(const Run& run, EndRecord* end) {
    const uint64_t size = run.cb->ArchiveSize;
    if (size < kEndRecordSize) return kZipNoEndRecord;
    const uint64_t highest = size - kEndRecordSize;
    const uint64_t lowest = highest > kMaxCommentLength ? highest - kMaxCommentLength : 0;
    // Each block covers candidate positions [start, high] and the three
    // bytes behind the last one, so a signature across blocks is not missed.
    constexpr uint64_t kPositionsPerBlock = kZipBlockSize - 3;
    uint8_t block[kZipBlockSize];
    uint64_t high = highest;
    for (;;) {
        const uint64_t start = high - lowest >= kPositionsPerBlock ? high - (kPositionsPerBlock - 1) : lowest;
        const size_t length = static_cast<size_t>(high - start + 4);
        if (!ReadBlock(run, start, block, length)) return kZipReadFailed;
        for (uint64_t pos = high + 1; pos-- > start;) {
            if (ReadLE32u(block + (pos - start)) != kEndRecordSignature) continue;
            uint8_t record[kEndRecordSize];
            if (!ReadBlock(run, pos, record, sizeof(record))) return kZipReadFailed;
            const uint64_t commentLength = ReadLE16(record + 20);
            if (commentLength > size - pos - kEndRecordSize) continue;
            const uint16_t disk = ReadLE16(record + 4);
            const uint16_t directoryDisk = ReadLE16(record + 6);
            const uint16_t entriesOnDisk = ReadLE16(record + 8);
            end->offset = pos;
            end->entries = ReadLE16(record + 10);
            end->directorySize = ReadLE32u(record + 12);
            end->directoryOffset = ReadLE32u(record + 16);
            // ZIP64: the locator stands right in front, or a field is maxed out.
            if (pos >= kZip64LocatorSize) {
                uint8_t locator[4];
                if (!ReadBlock(run, pos - kZip64LocatorSize, locator, sizeof(locator))) {
                    return kZipReadFailed;
                }
                if (ReadLE32u(locator) == kZip64LocatorSignature) return kZipUnsupported;
            }
            if (disk == 0xFFFF || directoryDisk == 0xFFFF || entriesOnDisk == 0xFFFF ||
                end->entries == 0xFFFF || end->directorySize == 0xFFFFFFFF ||
                end->directoryOffset == 0xFFFFFFFF) {
                return kZipUnsupported;
            }
            // Split or spanned archives.
            if (disk != 0 || directoryDisk != 0 || entriesOnDisk != end->entries) {
                return kZipUnsupported;
            }
            // The directory must end where the end record begins.
            if (static_cast<uint64_t>(end->directoryOffset) + end->directorySize != pos) {
                return kZipBadDirectory;
            }
            return 0;
        }
        if (start == lowest) return kZipNoEndRecord;
        high = start - 1;
    }
}

// Reads and checks the central header at pos, which must end by limit (the
// end record). On success *next is where the following header begins.
int32_t ReadCentralHeader(const Run& run, uint64_t pos, uint64_t limit, ZipMemberInfo* member,
                          uint64_t* next) {
    if (limit - pos < kCentralHeaderSize) return kZipBadDirectory;
    uint8_t h[kCentralHeaderSize];
    if (!ReadBlock(run, pos, h, sizeof(h))) return kZipReadFailed;
    if (ReadLE32u(h) != kCentralHeaderSignature) return kZipBadDirectory;
    member->Flags = ReadLE16(h + 8);
    member->Method = ReadLE16(h + 10);
    member->DosTime = ReadLE16(h + 12);
    member->DosDate = ReadLE16(h + 14);
    member->Crc32 = ReadLE32u(h + 16);
    member->CompressedSize = ReadLE32u(h + 20);
    member->UncompressedSize = ReadLE32u(h + 24);
    const uint16_t nameLength = ReadLE16(h + 28);
    const uint16_t extraLength = ReadLE16(h + 30);
    const uint16_t commentLength = ReadLE16(h + 32);
    const uint16_t startDisk = ReadLE16(h + 34);
    member->Attributes = h[38];
    member->LocalHeaderOffset = ReadLE32u(h + 42);

    const uint64_t end = pos + kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (end > limit) return kZipBadDirectory;
    if (member->CompressedSize == 0xFFFFFFFF || member->UncompressedSize == 0xFFFFFFFF ||
        member->LocalHeaderOffset == 0xFFFFFFFF || startDisk != 0) {
        return kZipUnsupported;
    }
    if (nameLength == 0 || nameLength > kZipMaxNameLength) return kZipUnsafeName;
    if (!ReadBlock(run, pos + kCentralHeaderSize, reinterpret_cast<uint8_t*>(member->Name),
                   nameLength)) {
        return kZipReadFailed;
    }
    if (!IsPlainMemberName(member->Name, nameLength)) return kZipUnsafeName;
    member->Name[nameLength] = '\0';
    *next = end;
    return 0;
}

// Copies a stored member's data. *crc is the CRC-32 of what was written.
int32_t CopyStored(Run* run, const ZipMemberInfo& member, uint64_t dataStart, uint32_t* crc) {
    const ZipReaderCallbacks& cb = *run->cb;
    uint8_t block[kZipBlockSize];
    uint64_t offset = dataStart;
    uint64_t left = member.CompressedSize;
    while (left > 0) {
        const size_t n = left < sizeof(block) ? static_cast<size_t>(left) : sizeof(block);
        if (!ReadBlock(*run, offset, block, n)) return kZipReadFailed;
        offset += n;
        left -= n;
        run->consumed += n;
        *crc = Crc32Update(*crc, block, n);
        const bool written = cb.Write(cb.Context, block, n);
        Pump(*run);
        if (!written) return kZipWriteFailed;
        ReportProgress(*run);
    }
    return 0;
}

// Inflates a deflated member's data, writing at most its recorded
// uncompressed size. The stream must end exactly there: a stream that would
// produce more, or that ends (or runs out of data) before, is bad data.
int32_t InflateMember(Run* run, const ZipMemberInfo& member, uint64_t dataStart, uint32_t* crc) {
    const ZipReaderCallbacks& cb = *run->cb;
    // A member without data holds nothing.
    if (member.CompressedSize == 0) return member.UncompressedSize == 0 ? 0 : kZipBadData;

    z_stream stream = {};
    if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK) return kZipNoMemory;
    uint8_t in[kZipBlockSize];
    uint8_t out[kZipBlockSize];
    uint64_t offset = dataStart;
    uint64_t left = member.CompressedSize;
    uint32_t written = 0;
    bool ended = false;
    int32_t status = 0;
    while (left > 0 && !ended && status == 0) {
        const size_t n = left < sizeof(in) ? static_cast<size_t>(left) : sizeof(in);
        if (!ReadBlock(*run, offset, in, n)) {
            status = kZipReadFailed;
            break;
        }
        offset += n;
        left -= n;
        run->consumed += n;
        stream.next_in = in;
        stream.avail_in = static_cast<uInt>(n);
        // Inflate returns when the output block is full or the input is used
        // up; only a full output block can have more behind it.
        do {
            stream.next_out = out;
            stream.avail_out = sizeof(out);
            const int ret = inflate(&stream, Z_NO_FLUSH);
            const size_t produced = sizeof(out) - stream.avail_out;
            if (produced > 0) {
                if (produced > member.UncompressedSize - written) {
                    status = kZipBadData;
                    break;
                }
                written += static_cast<uint32_t>(produced);
                *crc = Crc32Update(*crc, out, produced);
                const bool ok = cb.Write(cb.Context, out, produced);
                Pump(*run);
                if (!ok) {
                    status = kZipWriteFailed;
                    break;
                }
            }
            if (ret == Z_STREAM_END) {
                ended = true;
                break;
            }
            if (ret == Z_BUF_ERROR) break;  // no progress possible: needs more input
            if (ret != Z_OK) {
                status = kZipBadData;
                break;
            }
        } while (stream.avail_out == 0);
        ReportProgress(*run);
    }
    inflateEnd(&stream);
    if (status != 0) return status;
    if (!ended || written != member.UncompressedSize) return kZipBadData;
    return 0;
}

// Expands one member whose central header has been read and checked.
int32_t ExtractMember(Run* run, const ZipMemberInfo& member, uint64_t directoryOffset) {
    const ZipReaderCallbacks& cb = *run->cb;
    if ((member.Flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0) return kZipEncrypted;
    if (member.Method != kMethodStored && member.Method != kMethodDeflated) return kZipBadMethod;

    // The local header and the data lie in front of the central directory.
    const uint64_t local = member.LocalHeaderOffset;
    if (local > directoryOffset || directoryOffset - local < kLocalHeaderSize) {
        return kZipBadLocalHeader;
    }
    uint8_t header[kLocalHeaderSize];
    if (!ReadBlock(*run, local, header, sizeof(header))) return kZipReadFailed;
    if (ReadLE32u(header) != kLocalHeaderSignature) return kZipBadLocalHeader;
    const uint64_t dataStart = local + kLocalHeaderSize + ReadLE16(header + 26) + ReadLE16(header + 28);
    if (dataStart > directoryOffset || directoryOffset - dataStart < member.CompressedSize) {
        return kZipBadLocalHeader;
    }
    if (member.Method == kMethodStored && member.CompressedSize != member.UncompressedSize) {
        return kZipBadData;
    }
    // The directory walk summed these sizes; a member beyond that sum means
    // the archive changed under the reader.
    const uint64_t base = run->consumed;
    if (member.CompressedSize > run->total - base) return kZipBadDirectory;

    if (!cb.OpenMember(cb.Context, member)) return kZipCreateFailed;
    uint32_t crc = 0;  // the CRC-32 of nothing
    int32_t status = member.Method == kMethodStored ? CopyStored(run, member, dataStart, &crc)
                                                    : InflateMember(run, member, dataStart, &crc);
    const bool closed = cb.CloseMember(cb.Context, member);
    // Data read in full counts in full, also where the stream ended early.
    if (status == 0) run->consumed = base + member.CompressedSize;
    ReportProgress(*run);
    Pump(*run);
    if (status != 0) return status;
    if (!closed) return kZipWriteFailed;
    if (crc != member.Crc32) return kZipCrcMismatch;
    return 0;
}

}  // namespace

int32_t ExtractZipArchive(const ZipReaderCallbacks& callbacks) {
    Run run = {&callbacks, 0, 0};
    EndRecord end;
    const int32_t found = FindEndRecord(run, &end);
    if (found != 0) return found;

    // First walk: the whole directory must be well formed, and every name a
    // plain file name, before anything is written. It also sums the
    // compressed sizes that the progress percentages refer to.
    ZipMemberInfo member;
    uint64_t pos = end.directoryOffset;
    uint32_t count = 0;
    while (pos < end.offset) {
        if (count == end.entries) return kZipBadDirectory;
        uint64_t next = 0;
        const int32_t status = ReadCentralHeader(run, pos, end.offset, &member, &next);
        if (status != 0) return status;
        run.total += member.CompressedSize;
        // Members' data cannot add up to more than what precedes the
        // directory; this also bounds the work an archive of overlapping
        // members can cause.
        if (run.total > end.directoryOffset) return kZipBadDirectory;
        ++count;
        pos = next;
    }
    if (count != end.entries) return kZipBadDirectory;

    // Second walk: expand the members in directory order.
    pos = end.directoryOffset;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t next = 0;
        int32_t status = ReadCentralHeader(run, pos, end.offset, &member, &next);
        if (status != 0) return status;
        status = ExtractMember(&run, member, end.directoryOffset);
        if (status != 0) return status;
        pos = next;
    }
    return static_cast<int32_t>(count);
}

}  // namespace sfx
