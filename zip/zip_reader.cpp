#include "zip/zip_reader.h"

#include <zlib.h>

#include "format/le32.h"
#include "zip/zip_format.h"
#include "zip/crc32.h"
#include "zip/zip_name.h"

namespace sfx {

namespace {

// Raw deflate: no zlib header or trailer, 32 KiB window.
constexpr int kRawDeflateWindowBits = -15;

// One walk or extraction: the callbacks, the progress counts and where a
// fault is recorded.
struct Run {
    const ZipReaderCallbacks* cb;
    uint64_t consumed;  // compressed bytes of all members read so far
    uint64_t total;     // sum of the members' compressed sizes
    ZipFault* fault;    // may be null
    int32_t member;     // index of the member at hand; -1 before the directory
};

struct EndRecord {
    uint64_t offset;  // where the record begins; the directory ends here
    uint16_t entries;
    uint32_t directorySize;
    uint32_t directoryOffset;
};

// Records the fault (when the caller asked for it) and returns its status:
// every failure of the core leaves through here.
int32_t Fail(Run* run, int32_t status, uint64_t offset) {
    if (run->fault != nullptr) {
        run->fault->Status = status;
        run->fault->Offset = offset;
        run->fault->Member = run->member;
    }
    return status;
}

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
// message queue. A read past the end of the archive or a short read fails,
// and is recorded here: callers only return kZipReadFailed.
bool ReadBlock(Run* run, uint64_t offset, uint8_t* buffer, size_t size) {
    const ZipReaderCallbacks& cb = *run->cb;
    bool ok = false;
    if (offset <= cb.ArchiveSize && size <= cb.ArchiveSize - offset) {
        size_t got = 0;
        ok = cb.Read(cb.Context, offset, buffer, size, &got) && got == size;
        Pump(*run);
    }
    if (!ok) Fail(run, kZipReadFailed, offset);
    return ok;
}

// Looks for the end record from the archive's end back over the longest
// possible archive comment, and takes the last one whose comment fits in
// the file.
int32_t FindEndRecord(Run* run, EndRecord* end) {
    const uint64_t size = run->cb->ArchiveSize;
    if (size < kZipEndRecordSize) return Fail(run, kZipNoEndRecord, 0);
    const uint64_t highest = size - kZipEndRecordSize;
    const uint64_t lowest = highest > kZipMaxCommentLength ? highest - kZipMaxCommentLength : 0;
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
            if (ReadLE32u(block + (pos - start)) != kZipEndRecordSig) continue;
            uint8_t record[kZipEndRecordSize];
            if (!ReadBlock(run, pos, record, sizeof(record))) return kZipReadFailed;
            const uint64_t commentLength = ReadLE16(record + kZipEndCommentLenOfs);
            if (commentLength > size - pos - kZipEndRecordSize) continue;
            const uint16_t disk = ReadLE16(record + kZipEndDiskOfs);
            const uint16_t directoryDisk = ReadLE16(record + kZipEndDirDiskOfs);
            const uint16_t entriesOnDisk = ReadLE16(record + kZipEndEntriesOnDiskOfs);
            end->offset = pos;
            end->entries = ReadLE16(record + kZipEndEntriesOfs);
            end->directorySize = ReadLE32u(record + kZipEndDirSizeOfs);
            end->directoryOffset = ReadLE32u(record + kZipEndDirOfsOfs);
            // ZIP64: the locator stands right in front, or a field is maxed out.
            if (pos >= kZip64LocatorSize) {
                const uint64_t at = pos - kZip64LocatorSize;
                uint8_t locator[4];
                if (!ReadBlock(run, at, locator, sizeof(locator))) return kZipReadFailed;
                if (ReadLE32u(locator) == kZip64LocatorSig) return Fail(run, kZipUnsupported, at);
            }
            if (disk == kZipMax16 || directoryDisk == kZipMax16 || entriesOnDisk == kZipMax16 ||
                end->entries == kZipMax16 || end->directorySize == kZipMax32 ||
                end->directoryOffset == kZipMax32) {
                return Fail(run, kZipUnsupported, pos);
            }
            // Split or spanned archives.
            if (disk != 0 || directoryDisk != 0 || entriesOnDisk != end->entries) {
                return Fail(run, kZipUnsupported, pos);
            }
            // The directory must end where the end record begins.
            if (static_cast<uint64_t>(end->directoryOffset) + end->directorySize != pos) {
                return Fail(run, kZipBadDirectory, pos);
            }
            return 0;
        }
        if (start == lowest) return Fail(run, kZipNoEndRecord, lowest);
        high = start - 1;
    }
}

// Reads and checks the central header at pos, which must end by limit (the
// end record). On success *next is where the following header begins.
int32_t ReadCentralHeader(Run* run, uint64_t pos, uint64_t limit, ZipMemberInfo* member,
                          uint64_t* next) {
    if (limit - pos < kZipCentralHeaderSize) return Fail(run, kZipBadDirectory, pos);
    uint8_t h[kZipCentralHeaderSize];
    if (!ReadBlock(run, pos, h, sizeof(h))) return kZipReadFailed;
    if (ReadLE32u(h + kZipCenSigOfs) != kZipCentralHeaderSig) return Fail(run, kZipBadDirectory, pos);
    member->Flags = ReadLE16(h + kZipCenFlagsOfs);
    member->Method = ReadLE16(h + kZipCenMethodOfs);
    member->DosTime = ReadLE16(h + kZipCenTimeOfs);
    member->DosDate = ReadLE16(h + kZipCenDateOfs);
    member->Crc32 = ReadLE32u(h + kZipCenCrcOfs);
    member->CompressedSize = ReadLE32u(h + kZipCenCompSizeOfs);
    member->UncompressedSize = ReadLE32u(h + kZipCenSizeOfs);
    const uint16_t nameLength = ReadLE16(h + kZipCenNameLenOfs);
    const uint16_t extraLength = ReadLE16(h + kZipCenExtraLenOfs);
    const uint16_t commentLength = ReadLE16(h + kZipCenCommentLenOfs);
    const uint16_t startDisk = ReadLE16(h + kZipCenDiskStartOfs);
    member->Attributes = h[kZipCenExternalAttrOfs];
    member->LocalHeaderOffset = ReadLE32u(h + kZipCenLocalHeaderOfs);

    const uint64_t end = pos + kZipCentralHeaderSize + nameLength + extraLength + commentLength;
    if (end > limit) return Fail(run, kZipBadDirectory, pos);
    if (member->CompressedSize == kZipMax32 || member->UncompressedSize == kZipMax32 ||
        member->LocalHeaderOffset == kZipMax32 || startDisk != 0) {
        return Fail(run, kZipUnsupported, pos);
    }
    const uint64_t nameAt = pos + kZipCentralHeaderSize;
    if (nameLength == 0 || nameLength > kZipMaxNameLength) return Fail(run, kZipUnsafeName, nameAt);
    if (!ReadBlock(run, nameAt, reinterpret_cast<uint8_t*>(member->Name), nameLength)) {
        return kZipReadFailed;
    }
    if (!IsPlainMemberName(member->Name, nameLength)) return Fail(run, kZipUnsafeName, nameAt);
    member->Name[nameLength] = '\0';
    *next = end;
    return 0;
}

// Finds the end record and walks the whole directory: it must be well
// formed, and every name a plain file name. Sums the compressed sizes that
// the progress percentages refer to.
int32_t CheckDirectory(Run* run, EndRecord* end) {
    const int32_t found = FindEndRecord(run, end);
    if (found != 0) return found;
    ZipMemberInfo member;
    uint64_t pos = end->directoryOffset;
    run->member = 0;
    while (pos < end->offset) {
        if (run->member == end->entries) return Fail(run, kZipBadDirectory, pos);
        uint64_t next = 0;
        const int32_t status = ReadCentralHeader(run, pos, end->offset, &member, &next);
        if (status != 0) return status;
        run->total += member.CompressedSize;
        // Members' data cannot add up to more than what precedes the
        // directory; this also bounds the work an archive of overlapping
        // members can cause.
        if (run->total > end->directoryOffset) return Fail(run, kZipBadDirectory, pos);
        ++run->member;
        pos = next;
    }
    if (run->member != end->entries) return Fail(run, kZipBadDirectory, end->offset);
    return 0;
}

// Checks that the member at central header pos can be expanded, and finds
// its data behind the local header: *dataStart.
int32_t LocateData(Run* run, const ZipMemberInfo& member, uint64_t pos, uint64_t directoryOffset,
                   uint64_t* dataStart) {
    if ((member.Flags & (kZipFlagEncrypted | kZipFlagStrongEncryption)) != 0) {
        return Fail(run, kZipEncrypted, pos + kZipCenFlagsOfs);
    }
    if (member.Method != kZipMethodStored && member.Method != kZipMethodDeflated) {
        return Fail(run, kZipBadMethod, pos + kZipCenMethodOfs);
    }
    // The local header and the data lie in front of the central directory.
    const uint64_t local = member.LocalHeaderOffset;
    if (local > directoryOffset || directoryOffset - local < kZipLocalHeaderSize) {
        return Fail(run, kZipBadLocalHeader, local);
    }
    uint8_t header[kZipLocalHeaderSize];
    if (!ReadBlock(run, local, header, sizeof(header))) return kZipReadFailed;
    if (ReadLE32u(header + kZipLocSigOfs) != kZipLocalHeaderSig) {
        return Fail(run, kZipBadLocalHeader, local);
    }
    const uint64_t start = local + kZipLocalHeaderSize + ReadLE16(header + kZipLocNameLenOfs) +
                           ReadLE16(header + kZipLocExtraLenOfs);
    if (start > directoryOffset || directoryOffset - start < member.CompressedSize) {
        return Fail(run, kZipBadLocalHeader, local);
    }
    if (member.Method == kZipMethodStored && member.CompressedSize != member.UncompressedSize) {
        return Fail(run, kZipBadData, pos + kZipCenCompSizeOfs);
    }
    *dataStart = start;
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
        if (!ReadBlock(run, offset, block, n)) return kZipReadFailed;
        offset += n;
        left -= n;
        run->consumed += n;
        *crc = Crc32Update(*crc, block, n);
        const bool written = cb.Write(cb.Context, block, n);
        Pump(*run);
        if (!written) return Fail(run, kZipWriteFailed, offset - n);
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
    if (member.CompressedSize == 0) {
        return member.UncompressedSize == 0 ? 0 : Fail(run, kZipBadData, dataStart);
    }

    z_stream stream = {};
    if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK) return Fail(run, kZipNoMemory, dataStart);
    uint8_t in[kZipBlockSize];
    uint8_t out[kZipBlockSize];
    uint64_t offset = dataStart;
    uint64_t blockAt = dataStart;  // of the block being inflated
    uint64_t left = member.CompressedSize;
    uint32_t written = 0;
    bool ended = false;
    int32_t status = 0;
    while (left > 0 && !ended && status == 0) {
        const size_t n = left < sizeof(in) ? static_cast<size_t>(left) : sizeof(in);
        if (!ReadBlock(run, offset, in, n)) {
            status = kZipReadFailed;
            break;
        }
        blockAt = offset;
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
    if (status == kZipReadFailed) return status;  // recorded by ReadBlock
    if (status == 0 && (!ended || written != member.UncompressedSize)) status = kZipBadData;
    // The fault lies in the block read last.
    return status != 0 ? Fail(run, status, blockAt) : 0;
}

// Expands one member whose central header at pos has been read and checked.
int32_t ExtractMember(Run* run, const ZipMemberInfo& member, uint64_t pos, uint64_t directoryOffset) {
    const ZipReaderCallbacks& cb = *run->cb;
    uint64_t dataStart = 0;
    const int32_t located = LocateData(run, member, pos, directoryOffset, &dataStart);
    if (located != 0) return located;
    // The directory walk summed these sizes; a member beyond that sum means
    // the archive changed under the reader.
    const uint64_t base = run->consumed;
    if (member.CompressedSize > run->total - base) return Fail(run, kZipBadDirectory, pos);

    if (!cb.OpenMember(cb.Context, member)) return Fail(run, kZipCreateFailed, pos);
    uint32_t crc = 0;  // the CRC-32 of nothing
    int32_t status = member.Method == kZipMethodStored ? CopyStored(run, member, dataStart, &crc)
                                                       : InflateMember(run, member, dataStart, &crc);
    const bool closed = cb.CloseMember(cb.Context, member);
    // Data read in full counts in full, also where the stream ended early.
    if (status == 0) run->consumed = base + member.CompressedSize;
    ReportProgress(*run);
    Pump(*run);
    if (status != 0) return status;
    if (!closed) return Fail(run, kZipWriteFailed, pos);
    if (crc != member.Crc32) return Fail(run, kZipCrcMismatch, pos + kZipCenCrcOfs);
    return 0;
}

}  // namespace

int32_t ExtractZipArchive(const ZipReaderCallbacks& callbacks, ZipFault* fault) {
    Run run = {&callbacks, 0, 0, fault, -1};
    EndRecord end;
    const int32_t checked = CheckDirectory(&run, &end);
    if (checked != 0) return checked;

    // The members in directory order.
    ZipMemberInfo member;
    uint64_t pos = end.directoryOffset;
    for (run.member = 0; run.member < end.entries; ++run.member) {
        uint64_t next = 0;
        int32_t status = ReadCentralHeader(&run, pos, end.offset, &member, &next);
        if (status == 0) status = ExtractMember(&run, member, pos, end.directoryOffset);
        if (status != 0) return status;
        pos = next;
    }
    return end.entries;
}

// The same loop as above with LocateData in place of ExtractMember. It is
// kept apart on purpose: the stub links only the expansion, and a shared loop
// over a step function would bring the walk into it as well.
int32_t WalkZipDirectory(const ZipReaderCallbacks& callbacks, ZipMemberVisitor visit,
                         void* visitContext, ZipFault* fault) {
    Run run = {&callbacks, 0, 0, fault, -1};
    EndRecord end;
    const int32_t checked = CheckDirectory(&run, &end);
    if (checked != 0) return checked;

    ZipMemberInfo member;
    uint64_t pos = end.directoryOffset;
    for (run.member = 0; run.member < end.entries; ++run.member) {
        uint64_t next = 0;
        uint64_t dataStart = 0;
        int32_t status = ReadCentralHeader(&run, pos, end.offset, &member, &next);
        if (status == 0) status = LocateData(&run, member, pos, end.directoryOffset, &dataStart);
        if (status != 0) return status;
        if (visit != nullptr) visit(visitContext, member, dataStart);
        pos = next;
    }
    return end.entries;
}

}  // namespace sfx
