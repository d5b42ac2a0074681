// Reading a packed installer the way the stub reads itself: the
// configuration block from its resource, then the records one by one, each
// with its one-member ZIP archive. The record heads, their paths and the
// archives go through the stub's own decoders and ZIP reader; this file
// only words their faults, naming the record and field each lies in.
// Nothing is run and nothing is trusted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "format/config_block.h"
#include "format/payload_record.h"
#include "format/solid_table.h"
#include "pack/installer/stub.h"
#include "pack/pe/pe_resource.h"
#include "pack/read/solid_reader.h"
#include "pack/text/dos_time.h"
#include "zip/zip_reader.h"

namespace sfx::pack {

// The member of a record's archive, from its central header.
struct MemberInfo {
    std::string name;
    uint16_t centralFlags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    uint32_t packedSize = 0;
    uint32_t size = 0;
    uint8_t attributes = 0;
    int64_t dataOffset = 0;  // in the installer file
};

struct RecordInfo {
    int index = 0;          // from 1
    int64_t offset = 0;     // of NameLength in the file
    RecordHead head = {};   // Name descrambled
    int64_t dataOffset = 0; // of Data in the file
    int64_t end = 0;        // just behind Data
    std::string relativeDir;  // directory part less the path prefix: empty or ending in '\'
    std::string fileName;     // the name's part behind its last backslash
    MemberInfo member;
};

// Where a fault lies: the record it is in (from 1; 0 when it lies in none)
// with the record's name once read, and its byte offset in the installer
// (the field or byte found wrong; where the file ends when it ends early;
// -1 when not known).
struct FaultPlace {
    int record = 0;
    std::string name;  // UTF-8
    int64_t offset = -1;
};

// The place of a fault in record at offset (-1: not known).
FaultPlace PlaceInRecord(const RecordInfo& record, int64_t offset);

// What a walk over the records found.
struct RecordTotals {
    int records = 0;     // read and visited
    int64_t chunks = 0;  // the sum of their chunk counts
    int64_t end = 0;     // just behind the last record read
};

class InstallerReader {
public:
    InstallerReader() = default;
    ~InstallerReader();
    InstallerReader(const InstallerReader&) = delete;
    InstallerReader& operator=(const InstallerReader&) = delete;

    // Opens the file, reads the stub part (its headers and sections, once)
    // and the configuration block from the stub's resource (type 1024,
    // "MYRESOURCE"). Fails when there is none.
    bool Open(const std::string& path, std::string* error);
    // The stub's checks of the block and of the file's length, in its order:
    // BlockSize 404 and FormatVersion 6 (or 7, the solid payload), RecordCount >= 1, text fields
    // terminated, TotalChunks >= 1, length >= PayloadOffset and
    // >= ExpectedFileSize.
    bool CheckBlock(std::string* error) const;

    bool HasKnownLayout() const { return knownLayout_; }
    // FormatVersion 7: the payload is the solid one (format/solid_table.h),
    // read through OpenSolid instead of the record walk.
    bool IsSolid() const { return block_.FormatVersion == kSolidFormatVersion; }
    // Reads and checks the solid payload's head, table and names (after
    // CheckBlock) into solid, which reads from this reader's file.
    bool OpenSolid(SolidPayloadReader* solid, std::string* error);
    const ConfigBlock& block() const { return block_; }
    const ResourceLocation& resource() const { return resource_; }
    int64_t fileSize() const { return fileSize_; }

    // Reads the record whose NameLength is at offset, with the checks the
    // stub makes (field ranges, short reads, safe names after the path
    // prefix) and the directory walk of its archive reader (exactly one
    // member, method 0 or 8, not encrypted, a plain member name), all
    // without expanding the data.
    bool ReadRecord(int index, int64_t offset, RecordInfo* record, std::string* error);

    // Expands the record's member with the stub's archive reader, handing
    // the bytes to sink (which may be empty; it returns false to stop), and
    // checks that exactly the recorded number of bytes comes out with the
    // recorded CRC-32.
    bool ExpandMember(const RecordInfo& record,
                      const std::function<bool(const uint8_t*, size_t)>& sink,
                      std::string* error);

    // Reads the records from PayloadOffset, RecordCount of them, one after
    // the other, handing each to visit (which returns false to stop).
    bool WalkRecords(const std::function<bool(const RecordInfo&)>& visit, RecordTotals* totals,
                     std::string* error);
    // Whether TotalChunks is the sum the records walked take.
    bool CheckTotalChunks(const RecordTotals& totals, std::string* error) const;

    // Where the last fault of the calls above lies.
    const FaultPlace& faultPlace() const { return place_; }

    // The PE header facts of the stub part: its machine and whether the
    // file carries a certificate table (a signature), and where.
    bool ReadHeaderFacts(PeFacts* facts, std::string* error) const;

    // The stub part as read by Open, up to PayloadOffset (at most
    // kMaxStubImageSize bytes): where its resources are read from.
    std::vector<uint8_t> StubPart() const;

private:
    bool ReadAt(int64_t offset, void* buffer, size_t size);
    // The archive reader's view of the record's Data.
    ZipReaderCallbacks ArchiveCallbacks(const RecordInfo& record, void* context);
    bool WalkArchive(RecordInfo* record, std::string* error);
    // Records where a fault lies; returns false for the caller to pass on.
    bool FaultAt(int64_t offset) const;
    bool FaultAt(const RecordInfo& record, int64_t offset) const;
    int64_t BlockField(size_t fieldOffset) const;

    std::FILE* file_ = nullptr;
    std::vector<uint8_t> stub_;  // the file's first bytes, the stub's sections at least
    int64_t fileSize_ = 0;
    int64_t position_ = -1;  // of file_, when known
    ResourceLocation resource_;
    bool knownLayout_ = false;
    ConfigBlock block_ = {};
    bool terminated_[4] = {};
    mutable FaultPlace place_;
};

// "record 3 (BIN\A.DLL)": how faults name a record.
std::string DescribeRecord(const RecordInfo& record);

// "its archive has no end record (...)": a fault of the archive reader in
// words, from its one table of texts.
std::string DescribeZipFault(const ZipFault& fault);

// How an installer's signature lies: "not signed", or where the certificate
// table is and whether the payload ends before it, as it must for the
// signature to cover the payload.
std::string DescribeSignature(const PeFacts& pe, int64_t payloadEnd);

}  // namespace sfx::pack
