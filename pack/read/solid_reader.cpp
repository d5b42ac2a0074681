#include "pack/read/solid_reader.h"

#include <algorithm>
#include <cstring>

#include "pack/installer/solid_codec.h"
#include "zip/crc32.h"

namespace sfx::pack {

namespace {

const char* StatusText(SolidStatus s) {
    switch (s) {
        case SolidStatus::Ok: return "sound";
        case SolidStatus::BadMagic: return "it does not start with the solid payload's mark";
        case SolidStatus::BadCounts:
            return "its entry count or name area size is out of range or not the block's RecordCount";
        case SolidStatus::BadStream:
            return "a stream has an unknown filter, a dictionary over 16 MiB or sizes that do not agree";
        case SolidStatus::PastEnd: return "its streams reach past ExpectedFileSize";
        case SolidStatus::BadCrc: return "its head or table is damaged (the CRC-32 does not match)";
        case SolidStatus::BadEntry: return "an entry is out of its limits or out of order";
        case SolidStatus::BadTotals:
            return "the entries' sizes do not add up to the streams' or to TotalChunks";
    }
    return "unknown fault";
}

bool ReadAt(std::FILE* f, int64_t offset, void* buffer, size_t size) {
    return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(buffer, 1, size, f) == size;
}

}  // namespace

std::string DescribeSolidEntry(const SolidFileInfo& f) {
    return "entry " + std::to_string(f.index + 1) + " (" + f.entry.Name + ")";
}

bool SolidPayloadReader::Open(std::FILE* file, const ConfigBlock& block, int64_t fileSize,
                              SplitPathFn split, std::string* error) {
    file_ = file;
    payloadOffset_ = block.PayloadOffset;
    const int64_t limit = std::min<int64_t>(fileSize, block.ExpectedFileSize);
    uint8_t headBytes[kSolidHeadSize];
    if (limit - payloadOffset_ < static_cast<int64_t>(kSolidHeadSize) ||
        !ReadAt(file, payloadOffset_, headBytes, sizeof(headBytes))) {
        *error = "the solid payload's head is cut short";
        return false;
    }
    SolidStatus s = DecodeSolidHead(headBytes, block.RecordCount,
                                    static_cast<uint64_t>(limit - payloadOffset_), &head_);
    if (s != SolidStatus::Ok) {
        *error = std::string("the solid payload's head is refused: ") + StatusText(s);
        return false;
    }
    std::vector<uint8_t> table(SolidTableSize(head_));
    if (!ReadAt(file, payloadOffset_ + static_cast<int64_t>(kSolidHeadSize), table.data(),
                table.size())) {
        *error = "the solid payload's table is cut short";
        return false;
    }
    uint32_t crc = Crc32Update(0, headBytes + kSolidCrcFrom, kSolidHeadSize - kSolidCrcFrom);
    crc = Crc32Update(crc, table.data(), table.size());
    s = CheckSolidTable(head_, table.data(), crc, block.TotalChunks);
    if (s != SolidStatus::Ok) {
        *error = std::string("the solid payload's table is refused: ") + StatusText(s);
        return false;
    }
    const size_t prefixLength = std::strlen(block.PathPrefix);
    files_.clear();
    for (uint32_t i = 0; i < head_.EntryCount; ++i) {
        SolidFileInfo f;
        f.index = i;
        ReadSolidEntry(table.data(), head_.EntryCount, i, &f.entry);
        char dir[kPathSize];
        char name[kPathSize];
        switch (SplitRecordName(f.entry.Name, prefixLength, split, dir, name)) {
            case RecordNameStatus::Ok:
                break;
            case RecordNameStatus::TooLong:
                *error = DescribeSolidEntry(f) + ": the name is too long; no path of it fits 259 characters";
                return false;
            case RecordNameStatus::ShorterThanPrefix:
                *error = DescribeSolidEntry(f) + ": its folder part is shorter than the path prefix";
                return false;
            case RecordNameStatus::Unsafe:
                *error = DescribeSolidEntry(f) + ": the name would leave the working folder";
                return false;
        }
        if (name[0] == '\0') {
            *error = DescribeSolidEntry(f) + ": the name has no file part";
            return false;
        }
        f.relativeDir = dir;
        f.fileName = name;
        files_.push_back(f);
    }
    payloadEnd_ = payloadOffset_ + static_cast<int64_t>(SolidStreamOffset(head_, kSolidStreamCount));
    return true;
}

bool SolidPayloadReader::Expand(const DataFn& data, const DoneFn& done, std::string* error) {
    for (int s = 0; s < kSolidStreamCount; ++s) {
        const SolidStream& stream = head_.Streams[s];
        std::vector<uint32_t> entries;
        for (const SolidFileInfo& f : files_) {
            if (f.entry.Original == kSolidNoOriginal && f.entry.Stream == s) entries.push_back(f.index);
        }
        std::vector<uint8_t> packed(stream.PackedSize);
        if (!ReadAt(file_, payloadOffset_ + static_cast<int64_t>(SolidStreamOffset(head_, s)),
                    packed.data(), packed.size())) {
            *error = "stream " + std::to_string(s) + " is cut short";
            return false;
        }
        size_t at = 0;         // the entry being filled
        uint64_t filled = 0;   // bytes of it so far
        uint32_t crc = 0;
        // Entries of size 0 before the first byte and between files.
        // Set by the callbacks: their faults are reported as they are.
        std::string callerError;
        auto finishEmpty = [&]() -> bool {
            while (at < entries.size() && files_[entries[at]].entry.Size == filled) {
                const SolidFileInfo& f = files_[entries[at]];
                if (crc != f.entry.Crc32) {
                    callerError = DescribeSolidEntry(f) + ": the CRC-32 of its bytes does not match";
                    return false;
                }
                if (!done(f.index, &callerError)) return false;
                ++at;
                filled = 0;
                crc = 0;
            }
            return true;
        };
        if (!finishEmpty()) {
            *error = callerError;
            return false;
        }
        SolidStreamSettings settings;
        settings.x86 = stream.Filter == kSolidFilterX86;
        settings.dictByte = stream.DictByte;
        std::string decodeError;
        const bool ok = DecodeSolidStream(
            settings, packed.data(), packed.size(), stream.UnpackedSize,
            [&](const uint8_t* p, size_t n, std::string* e) {
                while (n > 0) {
                    if (at == entries.size()) {
                        *e = "more bytes than its files";  // cannot happen: sizes are checked
                        return false;
                    }
                    const SolidFileInfo& f = files_[entries[at]];
                    const size_t take = static_cast<size_t>(std::min<uint64_t>(n, f.entry.Size - filled));
                    crc = Crc32Update(crc, p, take);
                    if (!data(f.index, p, take, &callerError)) {
                        *e = "";
                        return false;
                    }
                    filled += take;
                    p += take;
                    n -= take;
                    if (!finishEmpty()) {
                        *e = "";
                        return false;
                    }
                }
                return true;
            },
            &decodeError);
        if (!ok) {
            if (!decodeError.empty()) {
                *error = "stream " + std::to_string(s) + " (" +
                         (at < entries.size() ? DescribeSolidEntry(files_[entries[at]])
                                              : std::string("behind its last file")) +
                         "): " + decodeError;
            } else {
                *error = callerError;
            }
            return false;
        }
        if (at != entries.size()) {
            *error = "stream " + std::to_string(s) + " ends before " + DescribeSolidEntry(files_[entries[at]]);
            return false;
        }
    }
    return true;
}

}  // namespace sfx::pack
