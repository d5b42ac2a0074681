/*
 * Finishes an installer whose stub and payload are already in the sink, by overwriting fields
 * inside the stub. WriteBlock takes the totals from a RecordWriter and passes them to
 * WriteBlockFromTotals, which the solid path calls directly with its own totals and format
 * version. WritePeChecksum has to run last, because it sums the bytes as they stand and a later
 * change would make the sum wrong.
 */
#include "pack/write/record_writer.h"

#include <algorithm>

#include "format/le32.h"
#include "format/payload_record.h"
#include "pack/pe/pe_checksum.h"

namespace sfx::pack {

bool WriteBlock(const InstallerSettings& settings, const ResourceLocation& block, int64_t stubSize,
                int64_t recordCount, const RecordWriter& writer, Sink* out, std::string* error) {
    return WriteBlockFromTotals(settings, block, stubSize, recordCount, writer.offset(),
                                writer.chunks(), kConfigFormatVersion, out, error);
}

bool WriteBlockFromTotals(const InstallerSettings& settings, const ResourceLocation& block,
                          int64_t stubSize, int64_t recordCount, int64_t fileSize,
                          int64_t totalChunks, int32_t formatVersion, Sink* out,
                          std::string* error) {
    ConfigBlock config;
    if (!MakeConfigBlockFromTotals(settings, stubSize, recordCount, fileSize, totalChunks, &config,
                                   error)) {
        return false;
    }
    uint8_t resource[kConfigResourceSize];
    EncodeConfigResource(config, resource, formatVersion);
    return out->WriteAt(static_cast<int64_t>(block.fileOffset), resource, sizeof(resource), error);
}

bool WritePeChecksum(Sink* out, int64_t size, size_t checksumOffset, std::string* error) {
    PeChecksum checksum(checksumOffset);
    std::vector<uint8_t> piece(1u << 20);
    for (int64_t at = 0; at < size;) {
        // The last piece may be short: 2.5 MiB is read as 1, 1 and 0.5 MiB.
        const size_t n = static_cast<size_t>(std::min<int64_t>(size - at, piece.size()));
        if (!out->ReadAt(at, piece.data(), n, error)) return false;
        checksum.Add(piece.data(), n);
        at += static_cast<int64_t>(n);
    }
    uint8_t field[4];
    WriteLE32(field, checksum.Value());
    // The final Seek leaves the sink positioned at the end of the installer, not behind the
    // patched field.
    return out->WriteAt(static_cast<int64_t>(checksumOffset), field, sizeof(field), error) &&
           out->Seek(size, error);
}

}  // namespace sfx::pack
