/*
 * Converts the configuration block between its little-endian bytes and the ConfigBlock struct.
 * Numbers pass through ReadLE32 and WriteLE32; texts are copied at full field size and then
 * scrambled or descrambled in place at the destination, so the source stays unchanged. Decoding
 * checks nothing itself, so HasKnownLayout has to accept the block first.
 */
#include "format/config_block.h"

#include <cstring>

#include "format/le32.h"
#include "format/scramble.h"

namespace sfx {

namespace {

void CopyDescrambled(const uint8_t* block, size_t offset, char* field, size_t size) {
    std::memcpy(field, block + offset, size);
    Descramble(reinterpret_cast<uint8_t*>(field), static_cast<int32_t>(size));
}

// Bytes behind the terminator are scrambled too, because CopyDescrambled runs over the same full
// size.
void CopyScrambled(const char* field, size_t size, uint8_t* block, size_t offset) {
    std::memcpy(block + offset, field, size);
    Scramble(block + offset, static_cast<int32_t>(size));
}

}  // namespace

// Only version 6 passes: a resource encoded with formatVersion 7 gives false.
bool HasKnownLayout(const uint8_t* block) {
    return ReadLE32(block + kOffBlockSize) == kConfigBlockSize &&
           ReadLE32(block + kOffFormatVersion) == kConfigFormatVersion;
}

void DecodeConfigBlock(const uint8_t* block, ConfigBlock* out) {
    out->BlockSize = ReadLE32(block + kOffBlockSize);
    out->FormatVersion = ReadLE32(block + kOffFormatVersion);
    out->PayloadOffset = ReadLE32(block + kOffPayloadOffset);
    out->RecordCount = ReadLE32(block + kOffRecordCount);
    out->ExpectedFileSize = ReadLE32(block + kOffExpectedFileSize);
    out->TotalChunks = ReadLE32(block + kOffTotalChunks);
    CopyDescrambled(block, kOffPassword, out->Password, kPasswordSize);
    CopyDescrambled(block, kOffSetupCommand, out->SetupCommand, kSetupCommandSize);
    CopyDescrambled(block, kOffProductTitle, out->ProductTitle, kProductTitleSize);
    CopyDescrambled(block, kOffPathPrefix, out->PathPrefix, kPathPrefixSize);
    // Decoding resets this, so a code page read elsewhere must be stored afterwards.
    out->NameCodePage = 0;
}

void EncodeConfigResource(const ConfigBlock& in, uint8_t* resource, int32_t formatVersion) {
    // Nothing below writes the reserved bytes 24 to 27 or the last two of the resource (420 and
    // 421), so their zeros come from here.
    std::memset(resource, 0, kConfigResourceSize);
    WriteLE32(resource + kOffBlockSize, kConfigBlockSize);
    WriteLE32(resource + kOffFormatVersion, static_cast<uint32_t>(formatVersion));
    WriteLE32(resource + kOffPayloadOffset, static_cast<uint32_t>(in.PayloadOffset));
    WriteLE32(resource + kOffRecordCount, static_cast<uint32_t>(in.RecordCount));
    WriteLE32(resource + kOffExpectedFileSize, static_cast<uint32_t>(in.ExpectedFileSize));
    WriteLE32(resource + kOffTotalChunks, static_cast<uint32_t>(in.TotalChunks));
    CopyScrambled(in.Password, kPasswordSize, resource, kOffPassword);
    CopyScrambled(in.SetupCommand, kSetupCommandSize, resource, kOffSetupCommand);
    CopyScrambled(in.ProductTitle, kProductTitleSize, resource, kOffProductTitle);
    CopyScrambled(in.PathPrefix, kPathPrefixSize, resource, kOffPathPrefix);
    std::memcpy(resource + kConfigBlockSize, kConfigTrailer, sizeof(kConfigTrailer) - 1);
}

}  // namespace sfx
