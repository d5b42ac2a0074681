// Decoding the configuration block from arbitrary bytes. Decoding must read
// every field as stored, and encoding what was decoded must give the same
// bytes back: the descrambling is a bijection on every text field. The
// names' code page resource that goes with the block is read from the same
// bytes: what it accepts encodes back to them.
#include <cstdint>
#include <cstring>

#include "format/config_block.h"
#include "format/le32.h"
#include "format/name_code_page.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t codePage = 0;
    if (sfx::ParseNameCodePage(data, size, &codePage)) {
        uint8_t again[sfx::kNameCodePageResourceSize];
        sfx::EncodeNameCodePage(codePage, again);
        FUZZ_CHECK(size == sizeof(again) && std::memcmp(again, data, size) == 0);
        FUZZ_CHECK(codePage >= 4 && codePage <= 65535);
    }
    if (size < static_cast<size_t>(sfx::kConfigBlockSize)) return 0;
    const bool known = sfx::HasKnownLayout(data);
    sfx::ConfigBlock block;
    sfx::DecodeConfigBlock(data, &block);
    FUZZ_CHECK(known == (block.BlockSize == sfx::kConfigBlockSize &&
                         block.FormatVersion == sfx::kConfigFormatVersion));
    FUZZ_CHECK(block.PayloadOffset == sfx::ReadLE32(data + sfx::kOffPayloadOffset));
    FUZZ_CHECK(block.RecordCount == sfx::ReadLE32(data + sfx::kOffRecordCount));
    FUZZ_CHECK(block.ExpectedFileSize == sfx::ReadLE32(data + sfx::kOffExpectedFileSize));
    FUZZ_CHECK(block.TotalChunks == sfx::ReadLE32(data + sfx::kOffTotalChunks));

    uint8_t resource[sfx::kConfigResourceSize];
    sfx::EncodeConfigResource(block, resource);
    FUZZ_CHECK(sfx::HasKnownLayout(resource));
    // The numbers behind the layout fields, and all text fields, round-trip.
    FUZZ_CHECK(std::memcmp(resource + sfx::kOffPayloadOffset, data + sfx::kOffPayloadOffset,
                           sfx::kOffReserved - sfx::kOffPayloadOffset) == 0);
    FUZZ_CHECK(std::memcmp(resource + sfx::kOffPassword, data + sfx::kOffPassword,
                           sfx::kConfigBlockSize - sfx::kOffPassword) == 0);
    FUZZ_CHECK(std::memcmp(resource + sfx::kConfigBlockSize, sfx::kConfigTrailer,
                           sizeof(sfx::kConfigTrailer) - 1) == 0);

    sfx::ConfigBlock again;
    sfx::DecodeConfigBlock(resource, &again);
    FUZZ_CHECK(std::memcmp(again.Password, block.Password, sizeof(block.Password)) == 0);
    FUZZ_CHECK(std::memcmp(again.SetupCommand, block.SetupCommand, sizeof(block.SetupCommand)) == 0);
    FUZZ_CHECK(std::memcmp(again.ProductTitle, block.ProductTitle, sizeof(block.ProductTitle)) == 0);
    FUZZ_CHECK(std::memcmp(again.PathPrefix, block.PathPrefix, sizeof(block.PathPrefix)) == 0);
    return 0;
}
