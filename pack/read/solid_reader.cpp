/*
 * Opens and decodes the solid payload, in which files lie end to end in shared LZMA streams. Open
 * reads the head and the table, checks them and splits each entry's name, leaving the file list
 * that Expand depends on; it must therefore succeed first. Expand decodes one stream after the
 * other in bounded pieces, cuts the output at the entries' sizes and passes it to the caller's
 * callbacks, comparing each file's CRC-32 before reporting it done. The installer's file handle is
 * borrowed from Open's caller and has to stay open until Expand returns.
 */
#include "pack/read/solid_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "lzma/stream_decoder.h"
#include "pack/sys/file.h"
#include "pack/text/codepage.h"
#include "zip/crc32.h"

namespace sfx::pack {

namespace {

// Each text finishes a sentence that Open begins with "is refused: ", so a new status needs
// wording that fits there.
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

// A short read counts as a failure, so callers get the full size or false.
bool ReadAt(std::FILE* f, int64_t offset, void* buffer, size_t size) {
    return SeekFile(f, offset) && std::fread(buffer, 1, size, f) == size;
}

constexpr size_t kInputPiece = 64 * 1024;

// A stream's packed bytes, read from the installer in pieces.
class FileSource : public lzma::Source {
public:
    void Reset(std::FILE* file, int64_t offset, uint64_t size) {
        file_ = file;
        offset_ = offset;
        left_ = size;
        readFailed_ = false;
    }
    // Returns false both at the end of the packed bytes and after a failed read; ReadFailed tells
    // the two apart. A stream of 150000 bytes comes as 65536, 65536 and 18928. The piece lies in
    // buffer_ and is overwritten by the next call.
    bool NextPiece(const uint8_t** data, size_t* size) override {
        if (left_ == 0) return false;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left_, sizeof(buffer_)));
        // Seeks anew for each piece, so a callback that moves the file position in between does no
        // harm.
        if (!ReadAt(file_, offset_, buffer_, n)) {
            readFailed_ = true;
            // Makes later calls return false as well instead of trying the read again.
            left_ = 0;
            return false;
        }
        offset_ += static_cast<int64_t>(n);
        left_ -= n;
        *data = buffer_;
        *size = n;
        return true;
    }
    bool ReadFailed() const { return readFailed_; }

private:
    std::FILE* file_ = nullptr;
    int64_t offset_ = 0;
    uint64_t left_ = 0;
    bool readFailed_ = false;
    uint8_t buffer_[kInputPiece];
};

// The decoder with its buffers, on the heap (its models are large); the
// dictionary grows to the largest stream's.
struct DecodeWork {
    lzma::StreamDecoder decoder;
    FileSource source;
    uint8_t output[256 * 1024];
    // Sized in Expand, once a stream's dictionary size is known.
    std::vector<uint8_t> ring;
};

}  // namespace

std::string DescribeSolidEntry(const SolidFileInfo& f) {
    // The index counts from 0 but messages count from 1, in step with the numbers that the listing
    // shows.
    return "entry " + std::to_string(f.index + 1) + " (" + PrintableName(Cp1252ToUtf8(f.entry.Name)) + ")";
}

bool SolidPayloadReader::Open(std::FILE* file, const ConfigBlock& block, int64_t fileSize,
                              SplitPathFn split, std::string* error) {
    file_ = file;
    payloadOffset_ = block.PayloadOffset;
    // The payload has to fit both the real file and the size the block states, so the smaller one
    // is the bound.
    const int64_t limit = std::min<int64_t>(fileSize, block.ExpectedFileSize);
    uint8_t headBytes[kSolidHeadSize];
    // The subtraction is signed: a payload offset behind the limit gives a negative number and is
    // refused here, before the cast to an unsigned size below could turn it into a huge one.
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
    // The allocation follows the head's check, so the table's size comes from counts already found
    // to be in range.
    std::vector<uint8_t> table(SolidTableSize(head_));
    if (!ReadAt(file, payloadOffset_ + static_cast<int64_t>(kSolidHeadSize), table.data(),
                table.size())) {
        *error = "the solid payload's table is cut short";
        return false;
    }
    // One running CRC-32 over the head from kSolidCrcFrom on and then the table. The head's bytes
    // before that point are not covered.
    uint32_t crc = Crc32Update(0, headBytes + kSolidCrcFrom, kSolidHeadSize - kSolidCrcFrom);
    crc = Crc32Update(crc, table.data(), table.size());
    s = CheckSolidTable(head_, table.data(), crc, block.TotalChunks);
    if (s != SolidStatus::Ok) {
        *error = std::string("the solid payload's table is refused: ") + StatusText(s);
        return false;
    }
    // PathPrefix must end in a zero within its field, or strlen would run past it.
    const size_t prefixLength = std::strlen(block.PathPrefix);
    files_.clear();
    for (uint32_t i = 0; i < head_.EntryCount; ++i) {
        SolidFileInfo f;
        f.index = i;
        ReadSolidEntry(table.data(), head_.EntryCount, i, &f.entry);
        // SplitRecordName fills these two from the full name: the folder below the path prefix,
        // and the file name. They are used only when the status is Ok.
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
        // A split can succeed and still leave no file name, which would give nothing to create.
        if (name[0] == '\0') {
            *error = DescribeSolidEntry(f) + ": the name has no file part";
            return false;
        }
        f.relativeDir = dir;
        f.fileName = name;
        // Entries are added in table order with none left out, so files_[i].index == i. Expand
        // relies on this when it uses an index to look up files_.
        files_.push_back(f);
    }
    // Asking for the offset of the stream after the last one gives the end of the last one.
    payloadEnd_ = payloadOffset_ + static_cast<int64_t>(SolidStreamOffset(head_, kSolidStreamCount));
    return true;
}

// Copies of earlier entries are not passed to the callbacks, so a caller that writes files has to
// produce them itself. A callback that returns false stops the work, and its error text is kept.
bool SolidPayloadReader::Expand(const DataFn& data, const DoneFn& done, std::string* error) {
    auto work = std::make_unique<DecodeWork>();
    for (int s = 0; s < kSolidStreamCount; ++s) {
        const SolidStream& stream = head_.Streams[s];
        std::vector<uint32_t> entries;
        for (const SolidFileInfo& f : files_) {
            // Leaves this stream's stored entries in table order, the order in which their bytes
            // follow each other.
            if (f.entry.Original == kSolidNoOriginal && f.entry.Stream == s) entries.push_back(f.index);
        }
        size_t at = 0;         // the entry being filled
        uint64_t filled = 0;   // bytes of it so far
        uint32_t crc = 0;
        // Finishes the entries that are complete: empty ones before the
        // first byte and between files, and the one just filled.
        auto finishComplete = [&]() -> bool {
            // A loop, because empty entries can follow a finished one. With sizes 5, 0 and 7,
            // reaching filled == 5 finishes the first, resets filled to 0 and so finishes the
            // empty one too, then stops at the third. An empty entry passes only with a stored
            // CRC-32 of 0.
            while (at < entries.size() && files_[entries[at]].entry.Size == filled) {
                const SolidFileInfo& f = files_[entries[at]];
                if (crc != f.entry.Crc32) {
                    *error = DescribeSolidEntry(f) + ": the CRC-32 of its bytes does not match";
                    return false;
                }
                if (!done(f.index, error)) return false;
                ++at;
                filled = 0;
                crc = 0;
            }
            return true;
        };
        // Handles empty entries at the front, and has to precede the check for an empty stream:
        // there they would otherwise not be reported done.
        if (!finishComplete()) return false;
        if (stream.PackedSize == 0) {
            // An empty stream (the table's check saw that it holds nothing).
            continue;
        }
        const std::string where = "stream " + std::to_string(s);
        const size_t ringSize = lzma::DictionarySize(stream.DictByte);
        // The ring only grows, and the decoder is given this stream's own size, so a larger ring
        // left from an earlier stream is fine. Resizing can move the memory, so its address is
        // taken afterwards.
        if (work->ring.size() < ringSize) work->ring.resize(ringSize);
        work->source.Reset(file_, payloadOffset_ + static_cast<int64_t>(SolidStreamOffset(head_, s)),
                           stream.PackedSize);
        work->decoder.Start(&work->source, work->ring.data(), ringSize,
                            stream.Filter == kSolidFilterX86);
        uint64_t produced = 0;
        for (;;) {
            size_t got = 0;
            const lzma::Status status = work->decoder.Read(work->output, sizeof(work->output), &got);
            // Named before the new bytes are handed out, so a fault is reported against the entry
            // that was being filled.
            const std::string current = at < entries.size()
                                            ? DescribeSolidEntry(files_[entries[at]])
                                            : std::string("behind its last file");
            // Tested before the decoder's status: to the decoder a failed read looks like the end
            // of its input, and the message would blame the stream.
            if (work->source.ReadFailed()) {
                *error = where + " (" + current + ") cannot be read: the file ends early or a read failed";
                return false;
            }
            if (status == lzma::Status::End) break;
            if (status != lzma::Status::Ok) {
                *error = where + " (" + current + "): " +
                         (status == lzma::Status::Truncated ? "the stream is cut short"
                                                             : "the stream is damaged");
                return false;
            }
            // Since produced stays at or below UnpackedSize, the subtraction cannot wrap. With
            // 300000 expected and 262144 produced, up to 37856 more are accepted. Checking before
            // the bytes are used also keeps the loop below from running past the last entry.
            if (got > stream.UnpackedSize - produced) {
                *error = where + ": the stream holds more than its " +
                         std::to_string(stream.UnpackedSize) + " bytes";
                return false;
            }
            produced += got;
            const uint8_t* p = work->output;
            size_t n = got;
            while (n > 0) {
                // Sizes add up to UnpackedSize (the table's check), so an
                // entry is there for every byte up to it.
                const SolidFileInfo& f = files_[entries[at]];
                // Takes what is left of the block or of the entry, whichever is smaller, so a
                // block can span several files and a file several blocks.
                const size_t take = static_cast<size_t>(std::min<uint64_t>(n, f.entry.Size - filled));
                crc = Crc32Update(crc, p, take);
                if (!data(f.index, p, take, error)) return false;
                filled += take;
                p += take;
                n -= take;
                // Has to run after each piece: without moving on from a full entry, the next take
                // would be 0 and the loop would not end.
                if (!finishComplete()) return false;
            }
        }
        // The stream ended in good order but too early. As the sizes add up to UnpackedSize, some
        // entry is still unfinished, so the lookup by at is in range.
        if (produced != stream.UnpackedSize) {
            *error = where + " ends after " + std::to_string(produced) + " of its " +
                     std::to_string(stream.UnpackedSize) + " bytes, inside " +
                     DescribeSolidEntry(files_[entries[at]]);
            return false;
        }
    }
    return true;
}

}  // namespace sfx::pack
