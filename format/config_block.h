// The configuration block: a resource of type 1024 named "MYRESOURCE" in the
// stub, 404 bytes of block followed by 18 bytes of plain text. Where it sits
// in the installer file: format/installer_format.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

constexpr int32_t kConfigBlockSize = 404;
constexpr int32_t kConfigFormatVersion = 6;
constexpr size_t kConfigResourceSize = 422;
constexpr int kConfigResourceType = 1024;
constexpr char kConfigResourceName[] = "MYRESOURCE";
// The plain text the packer writes behind the block (16 characters and two zero bytes).
constexpr char kConfigTrailer[] = "sfxpack format 6";
constexpr size_t kConfigTrailerSize = kConfigResourceSize - kConfigBlockSize;

// Field offsets and sizes.
constexpr size_t kOffBlockSize = 0;
constexpr size_t kOffFormatVersion = 4;
constexpr size_t kOffPayloadOffset = 8;
constexpr size_t kOffRecordCount = 12;
constexpr size_t kOffExpectedFileSize = 16;
constexpr size_t kOffTotalChunks = 20;
constexpr size_t kOffReserved = 24;
constexpr size_t kOffPassword = 28;
constexpr size_t kOffSetupCommand = 68;
constexpr size_t kOffProductTitle = 196;
constexpr size_t kOffPathPrefix = 276;

constexpr size_t kPasswordSize = 40;
constexpr size_t kSetupCommandSize = 128;
constexpr size_t kProductTitleSize = 80;
constexpr size_t kPathPrefixSize = 128;

// The block as loaded: numbers, and the four text fields descrambled over
// their full size. A field is empty when its first byte is zero; the packer
// always writes a terminator inside the field.
struct ConfigBlock {
    int32_t BlockSize;
    int32_t FormatVersion;
    int32_t PayloadOffset;
    int32_t RecordCount;
    int32_t ExpectedFileSize;
    int32_t TotalChunks;
    char Password[kPasswordSize];
    char SetupCommand[kSetupCommandSize];
    char ProductTitle[kProductTitleSize];
    char PathPrefix[kPathPrefixSize];
    // Not in the block's bytes: the code page of the names and the texts
    // above (format/name_code_page.h), which the stub reads from its own
    // resource; 0 (the system's ANSI code page) when there is none.
    uint32_t NameCodePage;
};

// True when BlockSize and FormatVersion are the ones this stub reads.
bool HasKnownLayout(const uint8_t* block);

// Reads all fields of a 404-byte block and descrambles the text fields.
void DecodeConfigBlock(const uint8_t* block, ConfigBlock* out);

// Writes a whole 422-byte resource: the block with scrambled text fields,
// followed by the plain trailer. BlockSize and FormatVersion are set here:
// formatVersion is 6 for today's records, 7 for the solid payload
// (format/solid_table.h).
void EncodeConfigResource(const ConfigBlock& in, uint8_t* resource,
                          int32_t formatVersion = kConfigFormatVersion);

}  // namespace sfx
