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

#include "format/config_block.h"
#include "format/payload_record.h"
#include "pack/pe_resource.h"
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

class InstallerReader {
public:
    InstallerReader() = default;
    ~InstallerReader();
    InstallerReader(const InstallerReader&) = delete;
    InstallerReader& operator=(const InstallerReader&) = delete;

    // Opens the file and reads the configuration block from the stub's
    // resource (type 1024, "MYRESOURCE"). Fails when there is none.
    bool Open(const std::string& path, std::string* error);
    // The stub's checks of the block and of the file's length, in its order:
    // BlockSize 404 and FormatVersion 6, RecordCount >= 1, text fields
    // terminated, TotalChunks >= 1, length >= PayloadOffset and
    // >= ExpectedFileSize.
    bool CheckBlock(std::string* error) const;

    bool HasKnownLayout() const { return knownLayout_; }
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

    // The PE header facts of the stub part: its machine and whether the
    // file carries a certificate table (a signature), and where.
    bool ReadHeaderFacts(PeFacts* facts, std::string* error);

private:
    bool ReadAt(int64_t offset, void* buffer, size_t size);
    // The archive reader's view of the record's Data.
    ZipReaderCallbacks ArchiveCallbacks(const RecordInfo& record, void* context);
    bool WalkArchive(RecordInfo* record, std::string* error);

    std::FILE* file_ = nullptr;
    int64_t fileSize_ = 0;
    int64_t position_ = -1;  // of file_, when known
    ResourceLocation resource_;
    bool knownLayout_ = false;
    ConfigBlock block_ = {};
    bool terminated_[4] = {};
};

// "record 3 (BIN\A.DLL)": how faults name a record.
std::string DescribeRecord(const RecordInfo& record);

// "its archive has no end record (...)": a fault of the archive reader in
// words, from its one table of texts.
std::string DescribeZipFault(const ZipFault& fault);

// "YYYY-MM-DD HH:MM:SS" of an MS-DOS date and time; "invalid (0xDDDD 0xTTTT)"
// when the fields hold no valid date or time.
std::string FormatDosDateTime(uint16_t dosDate, uint16_t dosTime);
bool IsValidDosDateTime(uint16_t dosDate, uint16_t dosTime);

}  // namespace sfx::pack
