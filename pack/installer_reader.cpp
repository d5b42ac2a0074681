/*
 * Reads a packed installer back, from the stub's image down to the packed bytes. Open finds the
 * configuration block and keeps it decoded; CheckBlock judges its values; ReadRecord takes the
 * record at a given offset, splits its name by the block's path prefix and has ReadMember parse
 * the ZIP archive behind it. ExpandMember and ExpandWithStubReader then work from such a record,
 * one with zlib, the other with the ZIP reader's callbacks. File contents come through ReadAt,
 * which needs a successful Open. Pass fault in empty, since some paths fill it only when it is.
 */
#include "pack/installer_reader.h"

#include "zip/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "format/le32.h"
#include "format/safe_name.h"
#include "format/scramble.h"
#include "pack/codepage.h"
#include "pack/output_file.h"
#include "pack/source_tree.h"
#include "pack/zip_writer.h"

namespace fs = std::filesystem;

namespace sfx::pack {

namespace {

// The signatures are written as little-endian reads give them, so that the bytes "PK" come first
// in the file. The sizes below cover the fixed part of each header, without the name, extra field
// and comment that may follow.
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kPieceSize = 64 * 1024;

std::string Hex32(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%08x", static_cast<unsigned>(v));
    return buf;
}

std::string Num(int64_t v) { return std::to_string(v); }

bool Terminated(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

}  // namespace

// Also used for records only partly read: a NameLength of zero leaves the name out, and ReadRecord
// sets it so until Name holds something to show. A larger NameLength must lie within Name, as it
// is not checked here.
std::string DescribeRecord(const RecordInfo& record) {
    const std::string name(record.head.Name, static_cast<size_t>(std::max(0, record.head.NameLength)));
    std::string text = "record " + Num(record.index);
    if (record.head.NameLength > 0) text += " (" + PrintableName(Cp1252ToUtf8(name)) + ")";
    return text + " at offset " + Num(record.offset);
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char ch : name) {
        // Unsigned, so that letters from 0x80 up pass; as negative chars they would fall below
        // 0x20 and be refused.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return false;
    }
    return true;
}

// The bit fields can hold more than a clock or calendar does: month 0 or 15, hour 31, second 62.
// For example time 0x63CF is 12:30:30 (12 << 11, 30 << 5, 15 two-second steps), and date 0x5821 is
// 2024-01-01, with 44 years counted from 1980.
bool IsValidDosDateTime(uint16_t dosDate, uint16_t dosTime) {
    const int month = (dosDate >> 5) & 0x0F;
    const int day = dosDate & 0x1F;
    const int hour = dosTime >> 11;
    const int minute = (dosTime >> 5) & 0x3F;
    const int second = (dosTime & 0x1F) * 2;
    return month >= 1 && month <= 12 && day >= 1 && hour < 24 && minute < 60 && second < 60;
}

std::string FormatDosDateTime(uint16_t dosDate, uint16_t dosTime) {
    char buf[48];
    if (!IsValidDosDateTime(dosDate, dosTime)) {
        std::snprintf(buf, sizeof(buf), "invalid (%04x %04x)", dosDate, dosTime);
    } else {
        std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (dosDate >> 9),
                      (dosDate >> 5) & 0x0F, dosDate & 0x1F, dosTime >> 11, (dosTime >> 5) & 0x3F,
                      (dosTime & 0x1F) * 2);
    }
    return buf;
}

InstallerReader::~InstallerReader() {
    if (file_ != nullptr) std::fclose(file_);
}

// Reads exactly size bytes or fails. The offset is tested first, so the subtraction cannot go
// negative, and comparing what is left avoids a sum that could overflow. Each call seeks, so
// callers may read in any order.
bool InstallerReader::ReadAt(int64_t offset, void* buffer, size_t size) {
    if (offset < 0 || offset > fileSize_ || static_cast<uint64_t>(fileSize_ - offset) < size) {
        return false;
    }
    return SeekFile(file_, offset) && std::fread(buffer, 1, size, file_) == size;
}

bool InstallerReader::Open(const std::string& path, std::string* fault) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(fs::u8path(path), ec);
    file_ = ec ? nullptr : OpenUtf8(path, "rb");
    if (file_ == nullptr) {
        *fault = "cannot open " + path;
        return false;
    }
    fileSize_ = static_cast<int64_t>(size);
    // The headers first, to learn how far the stub's sections reach.
    std::vector<uint8_t> image(static_cast<size_t>(std::min<int64_t>(fileSize_, 64 * 1024)));
    size_t extent = 0;
    if (!ReadAt(0, image.data(), image.size()) ||
        !PeFileExtent(image.data(), image.size(), &extent, fault)) {
        if (fault->empty()) *fault = "cannot read " + path;
        *fault = "not an installer: " + *fault;
        return false;
    }
    // Tested before the buffer grows, so that a header claiming a huge image cannot ask for more
    // memory than the file is long.
    if (static_cast<int64_t>(extent) > fileSize_) {
        *fault = "the file ends after " + Num(fileSize_) + " bytes, inside the stub's image of " +
                 Num(static_cast<int64_t>(extent)) + " bytes (a truncated copy?)";
        return false;
    }
    // Sections reaching past the first 64 KiB may hold the resource, so the image is read again as
    // a whole.
    if (extent > image.size()) {
        image.resize(extent);
        if (!ReadAt(0, image.data(), image.size())) {
            *fault = "cannot read " + path;
            return false;
        }
    }
    if (!FindConfigResource(image.data(), image.size(), &resource_, fault)) {
        *fault = "no configuration block: " + *fault;
        return false;
    }
    if (resource_.size < static_cast<size_t>(kConfigBlockSize)) {
        *fault = "the configuration block resource is " + Num(static_cast<int64_t>(resource_.size)) +
                 " bytes; the block takes 404";
        return false;
    }
    const uint8_t* raw = image.data() + resource_.fileOffset;
    // Open only records what it finds; whether the values can be used is left to CheckBlock, so a
    // caller can still look at a block that fails there. The order of terminated_ must match
    // kFields in CheckBlock.
    knownLayout_ = sfx::HasKnownLayout(raw);
    DecodeConfigBlock(raw, &block_);
    terminated_[0] = Terminated(block_.Password, kPasswordSize);
    terminated_[1] = Terminated(block_.SetupCommand, kSetupCommandSize);
    terminated_[2] = Terminated(block_.ProductTitle, kProductTitleSize);
    terminated_[3] = Terminated(block_.PathPrefix, kPathPrefixSize);
    return true;
}

// Needs a successful Open. The tests run in order and the first fault is reported: size and
// version come first, since the other fields mean little in a block of another layout.
bool InstallerReader::CheckBlock(std::string* fault) const {
    if (block_.BlockSize != kConfigBlockSize) {
        *fault = "the configuration block's BlockSize is " + Num(block_.BlockSize) +
                 "; the stub needs 404" +
                 (block_.BlockSize == 0 ? " (an empty placeholder: is this an unpacked stub?)" : "");
        return false;
    }
    if (block_.FormatVersion != kConfigFormatVersion) {
        *fault = "the configuration block's FormatVersion is " + Num(block_.FormatVersion) +
                 "; the stub reads version 6";
        return false;
    }
    if (block_.RecordCount < 1) {
        *fault = "RecordCount is " + Num(block_.RecordCount) + "; the stub needs at least 1";
        return false;
    }
    static const char* const kFields[] = {"Password", "SetupCommand", "ProductTitle", "PathPrefix"};
    for (int i = 0; i < 4; ++i) {
        if (!terminated_[i]) {
            *fault = std::string("the ") + kFields[i] + " field holds no terminating zero";
            return false;
        }
    }
    if (block_.TotalChunks < 1) {
        *fault = "TotalChunks is " + Num(block_.TotalChunks) +
                 "; it must be at least 1 (it divides every percentage)";
        return false;
    }
    if (block_.PayloadOffset < 0 || fileSize_ < block_.PayloadOffset) {
        *fault = "PayloadOffset is " + Num(block_.PayloadOffset) + " but the file is " +
                 Num(fileSize_) + " bytes long";
        return false;
    }
    // Only a shorter file is refused; bytes beyond ExpectedFileSize are accepted.
    if (fileSize_ < block_.ExpectedFileSize) {
        *fault = "the file is " + Num(fileSize_) + " bytes long; ExpectedFileSize is " +
                 Num(block_.ExpectedFileSize) + " (a truncated download?)";
        return false;
    }
    return true;
}

// Fills r step by step, so that a fault can be described with what is known by then. A record is
// the name's length (4 bytes), the scrambled name, date and time (4), the data size (4) and the
// data; a 10-byte name at offset 1000 puts dataOffset at 1022. On failure r is only partly filled.
bool InstallerReader::ReadRecord(int index, int64_t offset, RecordInfo* r, std::string* fault) {
    *r = RecordInfo();
    r->index = index;
    r->offset = offset;
    uint8_t field[8];
    if (!ReadAt(offset, field, 4)) {
        *fault = DescribeRecord(*r) + ": the file ends before its NameLength";
        return false;
    }
    r->head.NameLength = ReadLE32(field);
    if (r->head.NameLength < 1 || r->head.NameLength > kMaxRecordNameLength) {
        const int32_t n = r->head.NameLength;
        // Cleared before the record is described, or DescribeRecord would build a name of that
        // length from bytes never read.
        r->head.NameLength = 0;
        *fault = DescribeRecord(*r) + ": NameLength is " + Num(n) + "; it must be 1 to 260";
        return false;
    }
    const auto nameLength = static_cast<size_t>(r->head.NameLength);
    if (!ReadAt(offset + 4, r->head.Name, nameLength)) {
        r->head.NameLength = 0;
        *fault = DescribeRecord(*r) + ": the file ends inside its Name";
        return false;
    }
    // The closing zero is added after descrambling, as it is not part of the stored name.
    Descramble(reinterpret_cast<uint8_t*>(r->head.Name), r->head.NameLength);
    r->head.Name[nameLength] = '\0';
    const int64_t tail = offset + 4 + static_cast<int64_t>(nameLength);
    if (!ReadAt(tail, field, 8)) {
        *fault = DescribeRecord(*r) + ": the file ends before its DosDateTime and DataSize";
        return false;
    }
    r->head.DosDateTime = ReadLE32u(field);
    r->head.DataSize = ReadLE32(field + 4);
    if (r->head.DataSize < 1) {
        *fault = DescribeRecord(*r) + ": DataSize is " + Num(r->head.DataSize) +
                 "; it must be at least 1";
        return false;
    }
    r->dataOffset = tail + 8;
    // The first byte behind the data; 64-bit sums keep it from overflowing for an offset near 2
    // GiB.
    r->end = r->dataOffset + r->head.DataSize;
    if (r->end > fileSize_) {
        *fault = DescribeRecord(*r) + ": DataSize is " + Num(r->head.DataSize) +
                 " but the file ends " + Num(fileSize_ - r->dataOffset) + " bytes into the data";
        return false;
    }

    // The name as the stub splits it.
    const std::string name(r->head.Name, nameLength);
    // IsSafeRelativePath below takes a C string and would judge only the part before a zero.
    if (name.find('\0') != std::string::npos) {
        *fault = DescribeRecord(*r) + ": the name holds a zero byte";
        return false;
    }
    const size_t slash = name.rfind('\\');
    const std::string dirPart = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    // The search stops at the field's end even when the prefix has no terminator. With the prefix
    // "app\" (4 bytes), "app\bin\a.exe" has the folder part "app\bin\", which leaves "bin\" as
    // relativeDir and "a.exe" as fileName.
    const size_t prefixLength = static_cast<size_t>(
        std::find(block_.PathPrefix, block_.PathPrefix + kPathPrefixSize, '\0') - block_.PathPrefix);
    if (dirPart.size() < prefixLength) {
        *fault = DescribeRecord(*r) + ": its folder part is shorter than the path prefix (" +
                 Num(static_cast<int64_t>(prefixLength)) + " bytes), which the stub drops from it";
        return false;
    }
    r->relativeDir = dirPart.substr(prefixLength);
    r->fileName = slash == std::string::npos ? name : name.substr(slash + 1);
    if (r->fileName.empty()) {
        *fault = DescribeRecord(*r) + ": the name ends in a backslash and names no file";
        return false;
    }
    const std::string relative = r->relativeDir + r->fileName;
    if (!IsSafeRelativePath(relative.c_str())) {
        *fault = DescribeRecord(*r) + ": the name " + PrintableName(Cp1252ToUtf8(relative)) +
                 " (less the path prefix) could leave the extraction folder: a drive, colon, "
                 "leading backslash or slash, \"..\" part or control character";
        return false;
    }
    return ReadMember(*r, &r->member, fault);
}

// Parses the archive from its end: the end record gives the central directory, whose one header
// gives the local header, behind which the data lies. Offsets in the archive count from
// r.dataOffset; only m->dataOffset is turned into a file offset, once every check has passed. No
// data is expanded here.
bool InstallerReader::ReadMember(const RecordInfo& r, MemberInfo* m, std::string* fault) {
    const std::string where = DescribeRecord(r) + ": its archive ";
    const int64_t size = r.head.DataSize;
    if (size < static_cast<int64_t>(kEndSize + kCentralSize + kLocalSize)) {
        *fault = where + "is " + Num(size) + " bytes, too short for a ZIP archive with one member";
        return false;
    }
    uint8_t end[kEndSize];
    if (!ReadAt(r.end - static_cast<int64_t>(kEndSize), end, kEndSize) ||
        ReadLE32u(end) != kEndSignature) {
        *fault = where + "has no end record in its last 22 bytes (or carries a comment)";
        return false;
    }
    const uint16_t entries = ReadLE16(end + 10);
    if (ReadLE16(end + 4) != 0 || ReadLE16(end + 6) != 0 || ReadLE16(end + 8) != entries) {
        *fault = where + "spans several disks";
        return false;
    }
    if (entries != 1) {
        *fault = where + "holds " + Num(entries) + " members; the stub takes exactly one";
        return false;
    }
    const uint32_t centralSize = ReadLE32u(end + 12);
    const uint32_t centralOffset = ReadLE32u(end + 16);
    const int64_t endAt = size - static_cast<int64_t>(kEndSize);
    // Directory and end record must meet exactly. In an archive of 200 bytes the end record begins
    // at 178; a member named a.txt has a central header of 46 + 5 = 51 bytes, so its offset must
    // be 127. This also keeps the buffer below within the record's size.
    if (static_cast<int64_t>(centralOffset) + centralSize != endAt ||
        centralSize < kCentralSize) {
        *fault = where + "has a central directory (offset " + Num(centralOffset) + ", size " +
                 Num(centralSize) + ") that does not end where the end record begins (" +
                 Num(endAt) + ")";
        return false;
    }
    std::vector<uint8_t> central(centralSize);
    if (!ReadAt(r.dataOffset + centralOffset, central.data(), central.size()) ||
        ReadLE32u(central.data()) != kCentralSignature) {
        *fault = where + "has no central header where its directory begins";
        return false;
    }
    const uint8_t* c = central.data();
    // Sizes and CRC are taken from the central header, because a ZIP local header may leave them
    // zero and give them behind the data instead.
    m->centralFlags = ReadLE16(c + 8);
    m->method = ReadLE16(c + 10);
    m->dosTime = ReadLE16(c + 12);
    m->dosDate = ReadLE16(c + 14);
    m->crc = ReadLE32u(c + 16);
    m->packedSize = ReadLE32u(c + 20);
    m->size = ReadLE32u(c + 24);
    const size_t nameLength = ReadLE16(c + 28);
    const size_t extraLength = ReadLE16(c + 30);
    const size_t commentLength = ReadLE16(c + 32);
    m->attributes = c[38];
    const uint32_t localOffset = ReadLE32u(c + 42);
    // One header must fill the directory to the byte; this also proves that the name copied next
    // lies inside the buffer.
    if (kCentralSize + nameLength + extraLength + commentLength != centralSize) {
        *fault = where + "has a central header of " +
                 Num(static_cast<int64_t>(kCentralSize + nameLength + extraLength + commentLength)) +
                 " bytes in a directory of " + Num(centralSize);
        return false;
    }
    m->name.assign(reinterpret_cast<const char*>(c + kCentralSize), nameLength);
    if ((m->centralFlags & 1) != 0) {
        *fault = where + "holds an encrypted member";
        return false;
    }
    if (m->method != 0 && m->method != 8) {
        *fault = where + "uses compression method " + Num(m->method) + "; the stub expands 0 and 8";
        return false;
    }
    if (!IsPlainFileName(m->name)) {
        *fault = where + "names its member " + PrintableName(Cp1252ToUtf8(m->name)) +
                 ", which is not a plain file name";
        return false;
    }
    uint8_t local[kLocalSize];
    if (static_cast<int64_t>(localOffset) + static_cast<int64_t>(kLocalSize) > centralOffset ||
        !ReadAt(r.dataOffset + localOffset, local, kLocalSize) ||
        ReadLE32u(local) != kLocalSignature) {
        *fault = where + "has no local header at offset " + Num(localOffset);
        return false;
    }
    m->localFlags = ReadLE16(local + 6);
    // The local header's own name and extra lengths count here, as its extra field may differ from
    // the central one.
    const int64_t dataStart = static_cast<int64_t>(localOffset) + static_cast<int64_t>(kLocalSize) +
                              ReadLE16(local + 26) + ReadLE16(local + 28);
    // A gap before the directory is allowed, since a data descriptor may stand there.
    if (dataStart + static_cast<int64_t>(m->packedSize) > centralOffset) {
        *fault = where + "has member data (" + Num(m->packedSize) + " bytes from offset " +
                 Num(dataStart) + ") that runs into its central directory";
        return false;
    }
    if (m->method == 0 && m->packedSize != m->size) {
        *fault = where + "stores its member with packed size " + Num(m->packedSize) +
                 " but size " + Num(m->size);
        return false;
    }
    m->dataOffset = r.dataOffset + dataStart;
    return true;
}

// Expands the member piece by piece, so memory stays at two 64 KiB buffers whatever its size. Size
// and CRC are settled only at the end: a sink has already received the bytes by then and its
// caller must discard them when this returns false. The sink may be empty, to check only, and may
// be called with zero bytes.
bool InstallerReader::ExpandMember(const RecordInfo& r,
                                   const std::function<bool(const uint8_t*, size_t)>& sink,
                                   std::string* fault) {
    const MemberInfo& m = r.member;
    const std::string where = DescribeRecord(r) + ": its member " ;
    std::vector<uint8_t> in(kPieceSize);
    std::vector<uint8_t> out(kPieceSize);
    z_stream z = {};
    // Negative window bits select raw deflate, as ZIP stores it, without zlib's header and
    // checksum.
    if (m.method == 8 && inflateInit2(&z, -15) != Z_OK) {
        *fault = "out of memory";
        return false;
    }
    // Frees zlib's state on every return below; for a stored member z was never initialised, so
    // the guard stays inactive.
    struct InflateEnd {
        z_stream* z;
        bool active;
        ~InflateEnd() {
            if (active) inflateEnd(z);
        }
    } guard{&z, m.method == 8};

    uint64_t produced = 0;
    uint32_t crc = 0;
    // Stored data has no end mark, so it counts as ended from the start and the loop runs on left
    // alone.
    bool streamEnd = m.method == 0;
    // Every expanded byte passes here. The size is tested before the sink is called, so it never
    // receives more than the header gives, even from a small stream that expands without end. A
    // reason the sink has put into fault is kept.
    auto emit = [&](const uint8_t* data, size_t n) {
        if (produced + n > m.size) {
            *fault = where + "expands to more than the " + Num(m.size) + " bytes its header gives";
            return false;
        }
        produced += n;
        crc = Crc32(crc, data, n);
        if (sink && !sink(data, n)) {
            if (fault->empty()) *fault = where + "could not be written";
            return false;
        }
        return true;
    };
    uint64_t left = m.packedSize;
    int64_t at = m.dataOffset;
    while (left > 0 && !(m.method == 8 && streamEnd)) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, in.size()));
        if (!ReadAt(at, in.data(), n)) {
            *fault = where + "cannot be read";
            return false;
        }
        at += static_cast<int64_t>(n);
        left -= n;
        if (m.method == 0) {
            if (!emit(in.data(), n)) return false;
            continue;
        }
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(n);
        // One piece of input may fill the output buffer many times over, so inflate is called
        // until the piece is used up or the stream ends.
        while (z.avail_in > 0 && !streamEnd) {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                *fault = where + "holds corrupt deflate data (" +
                         std::string(z.msg != nullptr ? z.msg : "error " + Num(rc)) + ") after " +
                         Num(static_cast<int64_t>(produced)) + " bytes";
                return false;
            }
            if (!emit(out.data(), out.size() - z.avail_out)) return false;
            streamEnd = rc == Z_STREAM_END;
            // No progress was possible with what is at hand; asking again would loop forever.
            if (rc == Z_BUF_ERROR) break;
        }
    }
    // The last output of a stream may wait inside zlib for room.
    while (m.method == 8 && !streamEnd) {
        z.next_in = nullptr;
        z.avail_in = 0;
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        // With no input left, an error or a call that yields nothing means the stream is cut
        // short; leaving the loop with streamEnd false reports that below.
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        if (!emit(out.data(), out.size() - z.avail_out)) return false;
        streamEnd = rc == Z_STREAM_END;
        if (out.size() == z.avail_out && !streamEnd) break;
    }
    if (!streamEnd) {
        *fault = where + "holds deflate data that ends early, after " +
                 Num(static_cast<int64_t>(produced)) + " of " + Num(m.size) + " bytes";
        return false;
    }
    if (produced != m.size) {
        *fault = where + "expands to " + Num(static_cast<int64_t>(produced)) +
                 " bytes; its header gives " + Num(m.size);
        return false;
    }
    if (crc != m.crc) {
        *fault = where + "has CRC-32 " + Hex32(crc) + "; its central header says " + Hex32(m.crc);
        return false;
    }
    return true;
}

// Runs the record's archive through ExtractZipArchive and returns its result code. The callbacks
// accept the member and drop its bytes, so only the reader's verdict remains and nothing is
// written. They capture nothing and reach this object through Context, which lives on the stack
// for the length of the call.
int32_t InstallerReader::ExpandWithStubReader(const RecordInfo& record) {
    struct Context {
        InstallerReader* reader;
        int64_t dataOffset;
    } context = {this, record.dataOffset};
    ZipReaderCallbacks callbacks = {};
    callbacks.Context = &context;
    callbacks.ArchiveSize = static_cast<uint64_t>(record.head.DataSize);
    callbacks.Read = [](void* c, uint64_t offset, uint8_t* buffer, size_t size, size_t* got) {
        auto* ctx = static_cast<Context*>(c);
        // The reader's offsets count from the archive's start and are moved to the record's data;
        // a read is complete or reported as zero bytes and a failure.
        const bool ok =
            ctx->reader->ReadAt(ctx->dataOffset + static_cast<int64_t>(offset), buffer, size);
        *got = ok ? size : 0;
        return ok;
    };
    callbacks.OpenMember = [](void*, const ZipMemberInfo&) { return true; };
    callbacks.Write = [](void*, const uint8_t*, size_t) { return true; };
    callbacks.CloseMember = [](void*, const ZipMemberInfo&) { return true; };
    return ExtractZipArchive(callbacks);
}

}  // namespace sfx::pack
