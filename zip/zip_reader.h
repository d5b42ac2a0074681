// The ZIP member reader's portable core, shared by the stub and the packer:
// finds the end record, walks the central directory, and either lists the
// members (WalkZipDirectory) or expands every member through the caller's
// callbacks (ExtractZipArchive: stored members copied, deflated ones through
// zlib's raw inflate), checking each against the CRC-32 and the sizes its
// central header records.
//
// Everything about a member comes from its central header; of the local
// header only the name and extra-field lengths are used, to find the data.
// The archive and the member pass through buffers of at most 4,096 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

// The largest block read from the archive or handed to Write at once.
constexpr size_t kZipBlockSize = 4096;
// Longest member name accepted, without its terminating zero.
constexpr size_t kZipMaxNameLength = 259;

// Negative results of ExtractZipArchive and WalkZipDirectory. The stub only
// tells success from failure; the packer words each one (with the ZipFault).
enum ZipStatus : int32_t {
    kZipReadFailed = -1,       // the archive cannot be read, or reads short
    kZipNoEndRecord = -2,      // no end of central directory record
    kZipBadDirectory = -3,     // central directory inconsistent or malformed
    kZipUnsupported = -4,      // ZIP64 or an archive split over several disks
    kZipUnsafeName = -5,       // a member name that is not a plain file name
    kZipEncrypted = -6,        // an encrypted member
    kZipBadMethod = -7,        // a method other than 0 (stored) and 8 (deflated)
    kZipBadLocalHeader = -8,   // no local header where the directory points, or data out of place
    kZipCreateFailed = -9,     // OpenMember refused
    kZipWriteFailed = -10,     // Write or CloseMember failed
    kZipBadData = -11,         // corrupt deflate data, or more or fewer bytes than recorded
    kZipCrcMismatch = -12,     // the written bytes do not match the recorded CRC-32
    kZipNoMemory = -13,        // the inflate stream could not be set up
    kZipCannotOpen = -14,      // the archive file cannot be opened (used by the Win32 glue)
};

// A member as its central header describes it.
struct ZipMemberInfo {
    char Name[kZipMaxNameLength + 1];  // zero-terminated, a plain file name
    uint16_t Flags;                    // general-purpose flags
    uint16_t Method;
    uint16_t DosTime;
    uint16_t DosDate;
    uint32_t Crc32;
    uint32_t CompressedSize;
    uint32_t UncompressedSize;
    uint32_t LocalHeaderOffset;
    uint8_t Attributes;                // MS-DOS attribute byte: low byte of the external attributes
};

// What the core calls. Read, OpenMember, Write and CloseMember are required;
// Progress and Pump may be null.
struct ZipReaderCallbacks {
    void* Context;
    uint64_t ArchiveSize;
    // Reads size bytes at offset; *got is how many arrived. False on an I/O
    // error. The core asks only within ArchiveSize and treats a short read
    // as a failure.
    bool (*Read)(void* context, uint64_t offset, uint8_t* buffer, size_t size, size_t* got);
    // Creates (or truncates) the member's file. False when it cannot.
    bool (*OpenMember)(void* context, const ZipMemberInfo& member);
    // Appends size bytes (at most kZipBlockSize) to the open member.
    bool (*Write)(void* context, const uint8_t* data, size_t size);
    // Finishes the open member. Called once after every successful
    // OpenMember, whether the member was written in full or not.
    bool (*CloseMember)(void* context, const ZipMemberInfo& member);
    // The compressed bytes consumed so far, in percent of the sum over all
    // members, or -1 when that sum is 0.
    void (*Progress)(void* context, int32_t percent);
    // Called after every block read or written and after every member.
    void (*Pump)(void* context);
};

// Where and why the reader stopped, for a caller that explains it.
struct ZipFault {
    int32_t Status;   // a ZipStatus
    uint64_t Offset;  // in the archive: of the header, field or data block at fault
    int32_t Member;   // index of the member in directory order; -1 before the directory
};

// Expands every member of the archive. Returns the number of members written
// and verified, or a ZipStatus. Nothing is written unless the whole central
// directory is well formed and every member name is a plain file name; the
// members are then expanded in directory order, and the first failing one
// ends the extraction. A failure is also recorded in *fault when fault is
// not null.
int32_t ExtractZipArchive(const ZipReaderCallbacks& callbacks, ZipFault* fault = nullptr);

// Called by WalkZipDirectory for each member, with the archive offset where
// its data begins.
using ZipMemberVisitor = void (*)(void* context, const ZipMemberInfo& member, uint64_t dataOffset);

// The directory walk without the expansion: the same checks of the directory
// and of every member's local header, method and flags as ExtractZipArchive
// makes before it writes, but no data is read. Only Read (and Pump, when
// set) of the callbacks are used; visit may be null. Returns the number of
// members, or a ZipStatus (the member data's own faults, bad deflate data or
// a wrong CRC-32, are not found).
int32_t WalkZipDirectory(const ZipReaderCallbacks& callbacks, ZipMemberVisitor visit,
                         void* visitContext, ZipFault* fault = nullptr);

}  // namespace sfx
