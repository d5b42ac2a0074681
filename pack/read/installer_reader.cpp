/*
 * Decodes a packed installer and turns each fault into a sentence and a file position. Open must
 * succeed first: it reads the stub's bytes into stub_ and decodes the block that the other methods
 * rely on. CheckBlock then judges the block, and WalkRecords goes from record to record through
 * ReadRecord, which also walks the directory of the record's archive without expanding it.
 * ExpandMember later delivers a member's bytes from a RecordInfo filled that way. File access here
 * goes through ReadAt, which tracks the stream's position, and FaultAt keeps the place of the
 * latest fault it was given.
 */
#include "pack/read/installer_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "format/record_paths.h"
#include "format/solid_table.h"
#include "pack/sys/file.h"
#include "pack/text/codepage.h"

namespace sfx::pack {

namespace {

std::string Num(int64_t v) { return std::to_string(v); }

// Looks no further than the field's own width, so a field filled to its last byte is reported
// rather than read past.
bool Terminated(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

// The record name split at its last backslash, byte-wise as code page 1252
// allows, and like the stub's helper: the first character is a separator
// only when it is the only one.
void SplitAtLastBackslash(const char* path, char* dir, char* name, char separator) {
    // For "BIN\A.DLL" the length is 9 and the separator is at 3: dir gets "BIN\" and name gets
    // "A.DLL", the 6 bytes copied including the terminating zero. The buffers' sizes are not
    // checked here, so the caller has to provide room for the whole path.
    const size_t length = std::strlen(path);
    size_t at = length;
    for (size_t i = length; i-- > 0;) {
        // A leading separator of a longer path is left in the name: "\A" gives an empty dir and
        // the name "\A", while "\" alone gives the dir "\" and an empty name.
        if (i == 0 && length > 1) break;
        if (path[i] == separator) {
            at = i;
            break;
        }
    }
    // at still equals length only when no separator was accepted, since an accepted one lies below
    // length. An empty path ends here too and gives two empty strings.
    if (at == length) {
        dir[0] = '\0';
        std::memcpy(name, path, length + 1);
        return;
    }
    std::memcpy(dir, path, at + 1);
    dir[at + 1] = '\0';
    std::memcpy(name, path + at + 1, length - at);
}

// The archive reader's faults in words.
const char* ZipFaultText(int32_t status) {
    // The texts are verb phrases that DescribeZipFault puts after "its archive ", so a new one
    // must read on from there. A status without a text gives nullptr, and the caller then prints
    // its number.
    switch (status) {
        case kZipReadFailed:
            return "cannot be read: the file ends early or a read failed";
        case kZipNoEndRecord:
            return "has no end record";
        case kZipBadDirectory:
            return "has a central directory that is malformed or does not end where its end "
                   "record begins";
        case kZipUnsupported:
            return "is a ZIP64 archive or spans several disks, which the installer does not read";
        case kZipUnsafeName:
            return "names a member that is not a plain file name (a folder part, a drive or "
                   "colon, \"..\", a control character or a device name such as CON or COM1)";
        case kZipEncrypted:
            return "holds an encrypted member";
        case kZipBadMethod:
            return "uses a compression method other than 0 (stored) and 8 (deflated)";
        case kZipBadLocalHeader:
            return "has no local header where its central header points, or member data that "
                   "runs into its central directory";
        case kZipCreateFailed:
            return "has a member that cannot be created";
        case kZipWriteFailed:
            return "has a member that cannot be written";
        case kZipBadData:
            return "holds member data that is corrupt, or that expands to more or fewer bytes "
                   "than its central header gives (a stored member's two sizes must agree)";
        case kZipCrcMismatch:
            return "has a member whose CRC-32 differs from the one its central header gives";
        case kZipNoMemory:
            return "cannot be expanded: out of memory";
        case kZipCannotOpen:
            return "cannot be opened";
        default:
            return nullptr;
    }
}

// Reading the record's Data for the archive reader: offsets are relative to
// Data, and the reader never asks beyond DataSize.
struct ArchiveContext {
    // One context serves both uses of the archive reader: WalkArchive sets member and leaves sink
    // null, ExpandMember does the reverse. A callback may therefore use only the pointer that its
    // own caller has set.
    InstallerReader* reader;
    int64_t dataOffset;
    const std::function<bool(const uint8_t*, size_t)>* sink;
    MemberInfo* member;  // the first member the walk meets
    int32_t members;
};

// The dataOffset passed in must already count from the start of the installer, not of the archive;
// it is stored as given.
MemberInfo ToMemberInfo(const ZipMemberInfo& z, int64_t dataOffset) {
    MemberInfo m;
    m.name = z.Name;
    m.centralFlags = z.Flags;
    m.method = z.Method;
    m.dosTime = z.DosTime;
    m.dosDate = z.DosDate;
    m.crc = z.Crc32;
    m.packedSize = z.CompressedSize;
    m.size = z.UncompressedSize;
    m.attributes = z.Attributes;
    m.dataOffset = dataOffset;
    return m;
}

}  // namespace

std::string DescribeRecord(const RecordInfo& record) {
    // This string is built before NameLength is tested, so a negative length is raised to 0 first;
    // cast to size_t as it is, it would become a huge count.
    const std::string name(record.head.Name, static_cast<size_t>(std::max(0, record.head.NameLength)));
    std::string text = "record " + Num(record.index);
    if (record.head.NameLength > 0) text += " (" + PrintableName(Cp1252ToUtf8(name)) + ")";
    return text + " at offset " + Num(record.offset);
}

std::string DescribeZipFault(const ZipFault& fault) {
    const char* known = ZipFaultText(fault.Status);
    std::string text = "its archive ";
    // Both halves of the choice are made std::string so that they have one type; the number is
    // shown for a status the table does not word.
    text += known != nullptr ? std::string(known) : "is refused (status " + Num(fault.Status) + ")";
    text += " (";
    // Member counts from 0 and is negative when the fault belongs to no member, so Member 0 is
    // shown as "member 1".
    if (fault.Member >= 0) text += "member " + Num(fault.Member + 1) + ", ";
    return text + "offset " + Num(static_cast<int64_t>(fault.Offset)) + " of the archive)";
}

FaultPlace PlaceInRecord(const RecordInfo& record, int64_t offset) {
    FaultPlace place;
    place.record = record.index;
    // Without a name length the place carries only the record's number. ReadRecord relies on this
    // when it clears NameLength after a failed name read.
    if (record.head.NameLength > 0) {
        place.name = Cp1252ToUtf8(std::string(record.head.Name,
                                              static_cast<size_t>(record.head.NameLength)));
    }
    place.offset = offset;
    return place;
}

bool InstallerReader::FaultAt(int64_t offset) const {
    // The whole place is reset, so the record and name of an earlier fault do not stay beside the
    // new offset. place_ is mutable so that const checks such as CheckBlock can set it.
    place_ = FaultPlace();
    place_.offset = offset;
    return false;
}

bool InstallerReader::FaultAt(const RecordInfo& record, int64_t offset) const {
    place_ = PlaceInRecord(record, offset);
    return false;
}

int64_t InstallerReader::BlockField(size_t fieldOffset) const {
    // Turns an offset within the block into one in the file. It has a meaning only once Open has
    // located the resource.
    return static_cast<int64_t>(resource_.fileOffset + fieldOffset);
}

InstallerReader::~InstallerReader() {
    // A SolidPayloadReader opened through OpenSolid reads from this same stream, so it must not be
    // used after this object is gone.
    if (file_ != nullptr) std::fclose(file_);
}

bool InstallerReader::ReadAt(int64_t offset, void* buffer, size_t size) {
    // The size is compared with what remains instead of adding it to offset, which could overflow.
    // The earlier tests keep the difference from being negative, so the cast is sound. With a file
    // of 100 bytes, 10 bytes at 90 pass and 11 do not.
    if (offset < 0 || offset > fileSize_ || static_cast<uint64_t>(fileSize_ - offset) < size) {
        return false;
    }
    // Seeking only where needed keeps stdio's buffer for sequential reads.
    if (offset != position_ && !SeekFile(file_, offset)) {
        // After a failed seek the stream's position is unknown. Since offsets below 0 are refused
        // above, -1 matches no request and the next read has to seek.
        position_ = -1;
        return false;
    }
    const bool ok = std::fread(buffer, 1, size, file_) == size;
    // A short read may have moved the stream by any amount, so its position too is forgotten.
    position_ = ok ? offset + static_cast<int64_t>(size) : -1;
    return ok;
}

bool InstallerReader::Open(const std::string& path, std::string* error) {
    file_ = OpenUtf8(path, "rb");
    // When only the size cannot be found, file_ stays set and the destructor closes it.
    if (file_ == nullptr || !OpenFileSize(file_, &fileSize_)) {
        *error = "cannot open " + path + ": " + SystemReason();
        return FaultAt(-1);
    }
    // The headers first, to learn how far the stub's sections reach; the
    // stub part is then read once and kept.
    std::vector<uint8_t>& image = stub_;
    // A file shorter than 64 KiB is read whole. For a small stub these bytes can reach beyond its
    // sections into what follows, which is why StubPart cuts them again.
    image.resize(static_cast<size_t>(std::min<int64_t>(fileSize_, 64 * 1024)));
    size_t extent = 0;
    if (!ReadAt(0, image.data(), image.size()) ||
        !PeFileExtent(image.data(), image.size(), &extent, error)) {
        // A failed ReadAt writes no text, while PeFileExtent gives its own. An empty string thus
        // tells the two apart, which requires that error is empty when Open is called.
        if (error->empty()) *error = "cannot read " + path;
        *error = "not an installer: " + *error;
        return FaultAt(-1);
    }
    // Tested before the buffer grows, so the extent named by the headers cannot make it larger
    // than the file.
    if (static_cast<int64_t>(extent) > fileSize_) {
        *error = "the file ends after " + Num(fileSize_) + " bytes, inside the stub's image of " +
                 Num(static_cast<int64_t>(extent)) + " bytes (a truncated copy?)";
        return FaultAt(fileSize_);
    }
    // The buffer is filled again from offset 0, so that image offsets and file offsets stay the
    // same throughout stub_.
    if (extent > image.size()) {
        image.resize(extent);
        if (!ReadAt(0, image.data(), image.size())) {
            *error = "cannot read " + path;
            return FaultAt(-1);
        }
    }
    if (!FindConfigResource(image.data(), image.size(), &resource_, error)) {
        *error = "no configuration block: " + *error;
        return FaultAt(-1);
    }
    // The decoding below takes raw bytes without a length, so the resource must hold a full block
    // first. A larger resource is accepted.
    if (resource_.size < static_cast<size_t>(kConfigBlockSize)) {
        *error = "the configuration block resource is " + Num(static_cast<int64_t>(resource_.size)) +
                 " bytes; the block takes 404";
        return FaultAt(BlockField(0));
    }
    const uint8_t* raw = image.data() + resource_.fileOffset;
    DecodeConfigBlock(raw, &block_);
    // The solid format is recognised here by its own size and version, in addition to the layouts
    // that HasKnownLayout accepts. An unknown layout does not make Open fail; it is only noted.
    knownLayout_ = sfx::HasKnownLayout(raw) || (block_.BlockSize == kConfigBlockSize &&
                                                block_.FormatVersion == kSolidFormatVersion);
    // The order of these four flags must match kFields and kFieldOffsets in CheckBlock. They are
    // only recorded here, so a block with a bad text field can still be opened and looked at.
    terminated_[0] = Terminated(block_.Password, kPasswordSize);
    terminated_[1] = Terminated(block_.SetupCommand, kSetupCommandSize);
    terminated_[2] = Terminated(block_.ProductTitle, kProductTitleSize);
    terminated_[3] = Terminated(block_.PathPrefix, kPathPrefixSize);
    return true;
}

bool InstallerReader::CheckBlock(std::string* error) const {
    // The first failed check decides the message and the place, so changing the order of these
    // checks changes what is reported for a block with several faults.
    if (block_.BlockSize != kConfigBlockSize) {
        *error = "the configuration block's BlockSize is " + Num(block_.BlockSize) +
                 "; the stub needs " + Num(kConfigBlockSize) +
                 (block_.BlockSize == 0 ? " (an empty placeholder: is this an unpacked stub?)" : "");
        return FaultAt(BlockField(kOffBlockSize));
    }
    if (block_.FormatVersion != kConfigFormatVersion && block_.FormatVersion != kSolidFormatVersion) {
        *error = "the configuration block's FormatVersion is " + Num(block_.FormatVersion) +
                 "; the stub reads versions " + Num(kConfigFormatVersion) + " (records) and " +
                 Num(kSolidFormatVersion) + " (the LZMA payload)";
        return FaultAt(BlockField(kOffFormatVersion));
    }
    if (block_.RecordCount < 1) {
        *error = "RecordCount is " + Num(block_.RecordCount) + "; the stub needs at least 1";
        return FaultAt(BlockField(kOffRecordCount));
    }
    // Names, offsets and terminated_ are parallel arrays sharing one index; a field added to one
    // must be added to all of them and to the loop's limit.
    static const char* const kFields[] = {"Password", "SetupCommand", "ProductTitle", "PathPrefix"};
    static const size_t kFieldOffsets[] = {kOffPassword, kOffSetupCommand, kOffProductTitle,
                                           kOffPathPrefix};
    for (int i = 0; i < 4; ++i) {
        if (!terminated_[i]) {
            *error = std::string("the ") + kFields[i] + " field holds no terminating zero";
            return FaultAt(BlockField(kFieldOffsets[i]));
        }
    }
    if (block_.TotalChunks < 1) {
        *error = "TotalChunks is " + Num(block_.TotalChunks) +
                 "; it must be at least 1 (it divides every percentage)";
        return FaultAt(BlockField(kOffTotalChunks));
    }
    // An offset equal to the file's length passes here; the first record read there then fails for
    // want of its NameLength.
    if (block_.PayloadOffset < 0 || fileSize_ < block_.PayloadOffset) {
        *error = "PayloadOffset is " + Num(block_.PayloadOffset) + " but the file is " +
                 Num(fileSize_) + " bytes long";
        return FaultAt(BlockField(kOffPayloadOffset));
    }
    // ExpectedFileSize is a lower limit, so bytes appended later are accepted. If it is 1000, a
    // file of 1200 bytes passes and one of 900 fails, with the fault placed at 900.
    if (fileSize_ < block_.ExpectedFileSize) {
        *error = "the file is " + Num(fileSize_) + " bytes long; ExpectedFileSize is " +
                 Num(block_.ExpectedFileSize) + " (a truncated download?)";
        return FaultAt(fileSize_);
    }
    return true;
}

bool InstallerReader::ReadRecord(int index, int64_t offset, RecordInfo* r, std::string* error) {
    *r = RecordInfo();
    r->index = index;
    r->offset = offset;
    // The record decoders ask for bytes in sequence without naming an offset, so the cursor
    // supplies it. It advances only after a complete read.
    struct Cursor {
        InstallerReader* reader;
        int64_t at;
    } cursor = {this, offset};
    const RecordReadFn read = [](void* c, uint8_t* buffer, size_t size) {
        auto* cursor = static_cast<Cursor*>(c);
        if (!cursor->reader->ReadAt(cursor->at, buffer, size)) return false;
        cursor->at += static_cast<int64_t>(size);
        return true;
    };
    RecordStatus status = DecodeRecordName(read, &cursor, &r->head);
    if (status != RecordStatus::Ok) {
        // The length is saved for the message before it is cleared, because DescribeRecord and
        // PlaceInRecord would otherwise show that many characters of a name that was not fully
        // read.
        const int32_t n = r->head.NameLength;
        // The cursor has moved only if some read succeeded, which separates a file that ends
        // inside the name from one that ends before its length.
        const bool lengthRead = cursor.at > offset;
        r->head.NameLength = 0;  // no name to show
        if (status == RecordStatus::BadNameLength) {
            *error = DescribeRecord(*r) + ": NameLength is " + Num(n) + "; it must be 1 to " + Num(kMaxRecordNameLength);
        } else {
            *error = DescribeRecord(*r) + (lengthRead ? ": the file ends inside its Name"
                                                      : ": the file ends before its NameLength");
            return FaultAt(*r, fileSize_);
        }
        return FaultAt(*r, offset);
    }
    const auto nameLength = static_cast<size_t>(r->head.NameLength);
    status = DecodeRecordTail(read, &cursor, &r->head);
    if (status == RecordStatus::ShortRead) {
        *error = DescribeRecord(*r) + ": the file ends before its DosDateTime and DataSize";
        return FaultAt(*r, fileSize_);
    }
    if (status == RecordStatus::BadDataSize) {
        *error = DescribeRecord(*r) + ": DataSize is " + Num(r->head.DataSize) +
                 "; it must be at least 1";
        // The 4 steps over DosDateTime, which lies between the name and DataSize, so the fault
        // points at DataSize itself.
        return FaultAt(*r, offset + static_cast<int64_t>(kRecordLengthFieldSize + nameLength + 4));
    }
    r->dataOffset = offset + static_cast<int64_t>(kRecordLengthFieldSize + nameLength +
                                                  kRecordTailFieldsSize);
    // Added in 64 bits, so a large DataSize near the end of a big file does not wrap. A record
    // ending exactly at the file's end passes the check below.
    r->end = r->dataOffset + r->head.DataSize;
    if (r->end > fileSize_) {
        *error = DescribeRecord(*r) + ": DataSize is " + Num(r->head.DataSize) +
                 " but the file ends " + Num(fileSize_ - r->dataOffset) + " bytes into the data";
        return FaultAt(*r, fileSize_);
    }

    // The name as the stub splits it.
    const int64_t nameOffset = offset + static_cast<int64_t>(kRecordLengthFieldSize);
    // The splitting below works on a zero-terminated string, so a zero inside the counted length
    // would silently cut off the rest of the name.
    if (std::memchr(r->head.Name, '\0', nameLength) != nullptr) {
        *error = DescribeRecord(*r) + ": the name holds a zero byte";
        return FaultAt(*r, nameOffset);
    }
    // Only the prefix's length is used, not its text. With the prefix "C:\SRC\" (7 bytes), the
    // name "C:\SRC\BIN\A.DLL" gives the folder "BIN\" and the file "A.DLL". A prefix without a
    // terminating zero counts as the full field, so the search stays inside it.
    const size_t prefixLength = static_cast<size_t>(
        std::find(block_.PathPrefix, block_.PathPrefix + kPathPrefixSize, '\0') - block_.PathPrefix);
    char relativeDir[kPathSize];
    char fileName[kPathSize];
    switch (SplitRecordName(r->head.Name, prefixLength, SplitAtLastBackslash, relativeDir, fileName)) {
        case RecordNameStatus::Ok:
            break;
        case RecordNameStatus::TooLong:
            *error = DescribeRecord(*r) + ": the name is " + Num(static_cast<int64_t>(nameLength)) +
                     " bytes long; no path of it fits 259 characters";
            return FaultAt(*r, nameOffset);
        case RecordNameStatus::ShorterThanPrefix:
            *error = DescribeRecord(*r) + ": its folder part is shorter than the path prefix (" +
                     Num(static_cast<int64_t>(prefixLength)) +
                     " bytes), which the stub drops from it";
            return FaultAt(*r, nameOffset);
        case RecordNameStatus::Unsafe:
            *error = DescribeRecord(*r) + ": the name " +
                     PrintableName(Cp1252ToUtf8(std::string(relativeDir) + fileName)) +
                     " (less the path prefix) could leave the extraction folder: a drive, colon, "
                     "leading backslash or slash, \"..\" part or control character";
            return FaultAt(*r, nameOffset);
    }
    r->relativeDir = relativeDir;
    r->fileName = fileName;
    // A name such as "BIN\" splits without an error but leaves nothing behind the backslash, so it
    // is refused separately.
    if (r->fileName.empty()) {
        *error = DescribeRecord(*r) + ": the name ends in a backslash and names no file";
        return FaultAt(*r, nameOffset);
    }
    // Comes last because the walk needs dataOffset and DataSize, already checked to lie within the
    // file.
    return WalkArchive(r, error);
}

ZipReaderCallbacks InstallerReader::ArchiveCallbacks(const RecordInfo& record, void* context) {
    // Callbacks not set here stay null; ExpandMember adds those that deliver data. The context
    // must be an ArchiveContext that lives as long as the callbacks are used.
    ZipReaderCallbacks callbacks = {};
    callbacks.Context = context;
    callbacks.ArchiveSize = static_cast<uint64_t>(record.head.DataSize);
    callbacks.Read = [](void* c, uint64_t offset, uint8_t* buffer, size_t size, size_t* got) {
        auto* ctx = static_cast<ArchiveContext*>(c);
        // A read is all or nothing: got is either the full size or 0, never a partial count.
        const bool ok =
            ctx->reader->ReadAt(ctx->dataOffset + static_cast<int64_t>(offset), buffer, size);
        *got = ok ? size : 0;
        return ok;
    };
    return callbacks;
}

// Where in the file the archive reader's fault lies: an offset the archive
// names beyond its own end (a header pointing nowhere) places it at the
// archive's start.
static int64_t ArchiveFaultOffset(const RecordInfo& r, int32_t members, const ZipFault& fault) {
    // The fault's offset is used only when members is negative, not for a wrong member count. With
    // Data at 5000 and a DataSize of 300, a fault at 250 is placed at 5250 and one at 300 or
    // beyond at 5000.
    const bool inside = members < 0 && fault.Offset < static_cast<uint64_t>(r.head.DataSize);
    return r.dataOffset + (inside ? static_cast<int64_t>(fault.Offset) : 0);
}

// The archive reader's result on a record: a fault in words, or a member
// count other than the one the stub takes.
static bool CheckOneMember(const RecordInfo& r, int32_t members, const ZipFault& fault,
                           std::string* error) {
    // A negative count is the archive reader's sign of failure and goes with a filled fault; 0 or
    // 2 and more is a readable archive with the wrong number of members.
    if (members < 0) {
        *error = DescribeRecord(r) + ": " + DescribeZipFault(fault);
        return false;
    }
    if (members != 1) {
        *error = DescribeRecord(r) + ": its archive holds " + Num(members) +
                 " members; the stub takes exactly one";
        return false;
    }
    return true;
}

bool InstallerReader::WalkArchive(RecordInfo* r, std::string* error) {
    ArchiveContext context = {this, r->dataOffset, nullptr, &r->member, 0};
    const ZipMemberVisitor visit = [](void* c, const ZipMemberInfo& member, uint64_t dataOffset) {
        auto* ctx = static_cast<ArchiveContext*>(c);
        // Later members are counted but do not replace the first. The record is then refused by
        // the returned count, with r->member still describing the first.
        if (ctx->members++ == 0) {
            *ctx->member = ToMemberInfo(member, ctx->dataOffset + static_cast<int64_t>(dataOffset));
        }
    };
    ZipFault fault = {};
    const int32_t members = WalkZipDirectory(ArchiveCallbacks(*r, &context), visit, &context, &fault);
    if (CheckOneMember(*r, members, fault, error)) return true;
    return FaultAt(*r, ArchiveFaultOffset(*r, members, fault));
}

bool InstallerReader::ExpandMember(const RecordInfo& r,
                                   const std::function<bool(const uint8_t*, size_t)>& sink,
                                   std::string* error) {
    // The sink is held by pointer, so it has to outlive the extraction, which it does as this
    // call's argument. No member is recorded; ReadRecord has done that.
    ArchiveContext context = {this, r.dataOffset, &sink, nullptr, 0};
    ZipReaderCallbacks callbacks = ArchiveCallbacks(r, &context);
    callbacks.OpenMember = [](void*, const ZipMemberInfo&) { return true; };
    callbacks.CloseMember = [](void*, const ZipMemberInfo&) { return true; };
    callbacks.Write = [](void* c, const uint8_t* data, size_t size) {
        const auto* sink = static_cast<ArchiveContext*>(c)->sink;
        // An empty sink accepts and drops the bytes, so the data can be checked without being
        // stored. A sink that returns false makes the write fail.
        return !*sink || (*sink)(data, size);
    };
    ZipFault fault = {};
    const int32_t members = ExtractZipArchive(callbacks, &fault);
    // The verdict comes after bytes have reached the sink, so they are provisional until this
    // returns true. ExtractInstaller follows this by closing its file with keep set to false on
    // failure.
    if (CheckOneMember(r, members, fault, error)) return true;
    return FaultAt(r, ArchiveFaultOffset(r, members, fault));
}

bool InstallerReader::OpenSolid(SolidPayloadReader* solid, std::string* error) {
    // Forgetting the position makes the next ReadAt seek. ReadAt then tracks it again, so record
    // reads must not be mixed with later reads by the solid reader.
    position_ = -1;  // the solid reader moves the file's position
    return solid->Open(file_, block_, fileSize_, SplitAtLastBackslash, error);
}

bool InstallerReader::ReadHeaderFacts(PeFacts* facts, std::string* error) const {
    // FaultAt returns false, so the right side serves only to note an unknown place when reading
    // the facts has failed.
    return ReadPeFacts(stub_.data(), stub_.size(), facts, error) || FaultAt(-1);
}

std::vector<uint8_t> InstallerReader::StubPart() const {
    // The smallest of three limits wins, and a negative PayloadOffset counts as 0 because
    // CheckBlock may not have run. With 65536 bytes kept and the payload at 40000, the result has
    // 40000 bytes unless kMaxStubImageSize is lower.
    const int64_t length = std::min<int64_t>(
        {static_cast<int64_t>(stub_.size()), std::max<int64_t>(block_.PayloadOffset, 0),
         kMaxStubImageSize});
    return std::vector<uint8_t>(stub_.begin(), stub_.begin() + length);
}

bool InstallerReader::WalkRecords(const std::function<bool(const RecordInfo&)>& visit,
                                  RecordTotals* totals, std::string* error) {
    *totals = RecordTotals();
    // totals->end doubles as the walk's cursor: each record starts where the one before it ended,
    // without a gap.
    totals->end = block_.PayloadOffset;
    for (int i = 1; i <= block_.RecordCount; ++i) {
        RecordInfo record;
        // On failure the totals still cover the records before this one. A RecordCount that is far
        // too large ends here as well, once the file runs out.
        if (!ReadRecord(i, totals->end, &record, error)) return false;
        totals->chunks += ChunkCount(record.head.DataSize);
        totals->end = record.end;
        totals->records = i;
        // A visitor that stops the walk gives the same false as a fault, but no error text or
        // place is set for it, and the totals already include its record.
        if (!visit(record)) return false;
    }
    return true;
}

bool InstallerReader::CheckTotalChunks(const RecordTotals& totals, std::string* error) const {
    // The sums must be equal, so the totals have to come from a walk that reached the last record;
    // a stopped walk would give too few chunks.
    if (totals.chunks == block_.TotalChunks) return true;
    *error = "TotalChunks is " + Num(block_.TotalChunks) + "; the records take " +
             Num(totals.chunks) + " chunks of " + Num(kChunkSize) + " bytes";
    return FaultAt(BlockField(kOffTotalChunks));
}

std::string DescribeSignature(const PeFacts& pe, int64_t payloadEnd) {
    if (pe.certificateSize == 0) return "not signed";
    std::string text = "signed: a certificate table of " + Num(pe.certificateSize) +
                       " bytes at offset " + Num(pe.certificateOffset);
    // A table starting exactly at the payload's end counts as behind it: with the payload ending
    // at 5000, tables at 5000 and 5008 qualify and one at 4096 does not.
    if (payloadEnd <= static_cast<int64_t>(pe.certificateOffset)) {
        return text + ", behind the payload";
    }
    return text + ", which does not lie behind the payload: the signature was made before " +
           "packing and is broken (sign after packing)";
}

}  // namespace sfx::pack
