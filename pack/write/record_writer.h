// Writing the records behind the stub into a sink, and the configuration
// block and checksum once the totals are known. The one writer of
// installers: sfxpack writes through it into the output file, the tests into
// memory.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "format/payload_record.h"
#include "pack/installer/settings.h"
#include "pack/pe/pe_resource.h"
#include "pack/write/member.h"
#include "pack/write/sink.h"
#include "zip/crc32.h"
#include "zip/zip_format.h"

namespace sfx::pack {

constexpr size_t kStreamPiece = 1u << 20;  // read and deflated at a time

// The pieces of a large file as the member's data holds them: unchanged
// (method 0) or deflated (method 8).
class PieceEncoder {
public:
    PieceEncoder(uint16_t method, int level) : method_(method), deflater_(level) {}

    bool ok() const { return deflater_.ok(); }

    // *data and *size: what piece becomes, valid until the next call.
    bool Encode(const uint8_t* piece, size_t n, bool last, const uint8_t** data, size_t* size) {
        if (method_ == kZipMethodStored) {
            *data = piece;
            *size = n;
            return true;
        }
        packed_.clear();
        if (!deflater_.Feed(piece, n, last, &packed_)) return false;
        *data = packed_.data();
        *size = packed_.size();
        return true;
    }

private:
    const uint16_t method_;
    StreamDeflater deflater_;
    std::vector<uint8_t> packed_;
};


// Writes the records behind the stub and keeps the totals of the block.
class RecordWriter {
public:
    RecordWriter(Sink* out, int64_t offset, const ArchiveOptions& archive, PackProgress* progress,
                 std::function<void(const PackProgress&)> report = {})
        : out_(out), offset_(offset), archive_(archive), progress_(progress),
          report_(std::move(report)) {}

    int64_t offset() const { return offset_; }
    int64_t chunks() const { return chunks_; }

    // Writes a member compressed whole: the record head, then the member's
    // archive around its data.
    bool Write(const Item& item, const Compressed& c, std::string* error) {
        const std::vector<uint8_t> local = LocalHeader(c.header);
        const std::vector<uint8_t> central = CentralDirectory(c.header);
        return WriteRecord(item, {{local.data(), local.size()},
                                  {c.data.data(), c.data.size()},
                                  {central.data(), central.size()}},
                           error);
    }

    // Writes a record whose Data is the pieces in order (the tests write
    // archives of their own making through it).
    struct Piece {
        const uint8_t* data;
        size_t size;
    };
    bool WriteRecord(const Item& item, std::initializer_list<Piece> data, std::string* error) {
        uint64_t dataSize = 0;
        for (const Piece& p : data) dataSize += p.size;
        std::vector<uint8_t> head;
        if (!Head(item, dataSize, &head, error) || !out_->Write(head.data(), head.size(), error)) {
            return false;
        }
        for (const Piece& p : data) {
            if (!out_->Write(p.data, p.size, error)) return false;
        }
        Count(dataSize, head.size());
        return true;
    }

    // Deflates a large file piece by piece straight into the installer, then
    // writes the sizes and CRC into the headers in front of it. When
    // deflating does not make it smaller, the record is written again stored.
    bool WriteStreamed(const Item& item, std::string* error) {
        const int64_t start = offset_;
        MemberHeader header;
        header.name = item.member;
        header.dosDate = item.dosDate;
        header.dosTime = item.dosTime;
        header.method = archive_.store ? kZipMethodStored : kZipMethodDeflated;
        header.size = static_cast<uint32_t>(item.file->size);
        const uint64_t baseDone = progress_->bytesDone;
        if (header.method == kZipMethodDeflated) {
            bool notSmaller = false;
            if (!StreamPass(item, &header, start, baseDone, &notSmaller, error)) return false;
            if (notSmaller) header.method = kZipMethodStored;
        }
        if (header.method == kZipMethodStored) {
            if (!out_->Seek(start, error)) return false;
            progress_->bytesDone = baseDone;
            bool unused = false;
            if (!StreamPass(item, &header, start, baseDone, &unused, error)) return false;
        }
        const std::vector<uint8_t> central = CentralDirectory(header);
        if (!out_->Write(central.data(), central.size(), error)) return false;
        const uint64_t dataSize = kZipLocalHeaderSize + header.name.size() + header.packedSize + central.size();
        if (!FillInHeads(item, header, start, dataSize, error)) return false;
        Count(dataSize, RecordHeadSize(item));
        return true;
    }

private:
    // What a pass over a large file has read and written so far.
    struct PassTotals {
        uint32_t crc = 0;
        uint64_t read = 0;
        uint64_t written = 0;
    };

    static size_t RecordHeadSize(const Item& item) {
        return kRecordLengthFieldSize + item.name.size() + kRecordTailFieldsSize;
    }

    bool Head(const Item& item, uint64_t dataSize, std::vector<uint8_t>* head, std::string* error) {
        const size_t headSize = RecordHeadSize(item);
        if (static_cast<uint64_t>(offset_) + headSize + dataSize >
            static_cast<uint64_t>(kMaxInstallerSize)) {
            *error = PastTheSizeLimit(*item.file);
            return false;
        }
        head->resize(headSize);
        EncodeRecordHead(item.name.data(), static_cast<int32_t>(item.name.size()),
                         MakeRecordDosDateTime(item.dosDate, item.dosTime),
                         static_cast<int32_t>(dataSize), head->data());
        return true;
    }

    void Count(uint64_t dataSize, size_t headSize) {
        offset_ += static_cast<int64_t>(headSize + dataSize);
        chunks_ += ChunkCount(static_cast<int32_t>(dataSize));
    }

    // Writes the record head and the local header over the placeholder in
    // front of a streamed file's data, and returns to the end.
    bool FillInHeads(const Item& item, const MemberHeader& header, int64_t start,
                     uint64_t dataSize, std::string* error) {
        std::vector<uint8_t> head;
        if (!Head(item, dataSize, &head, error)) return false;
        const std::vector<uint8_t> local = LocalHeader(header);
        const int64_t end = out_->Tell();
        return out_->WriteAt(start, head.data(), head.size(), error) &&
               out_->WriteAt(start + static_cast<int64_t>(head.size()), local.data(), local.size(),
                             error) &&
               out_->Seek(end, error);
    }

    // Writes a placeholder head and local header, then the file's data as
    // header.method says; fills in the CRC and the packed size. A deflate
    // pass gives up with *notSmaller set as soon as its output is as large as
    // the file: storing is smaller then.
    bool StreamPass(const Item& item, MemberHeader* header, int64_t start, uint64_t baseDone,
                    bool* notSmaller, std::string* error) {
        const std::vector<uint8_t> placeholder(RecordHeadSize(item) + kZipLocalHeaderSize + item.member.size(), 0);
        if (!out_->Write(placeholder.data(), placeholder.size(), error)) return false;
        UniqueFile in;
        if (!OpenSourceFile(*item.file, &in, error)) return false;
        const uint64_t limit = static_cast<uint64_t>(kMaxInstallerSize) -
                               static_cast<uint64_t>(start) - placeholder.size();
        PassTotals totals;
        if (!CopyPieces(item, header->method, in.get(), limit, baseDone, &totals, notSmaller,
                        error)) {
            return false;
        }
        if (*notSmaller) return true;
        return FinishPass(item, totals, header, error);
    }

    // Reads the file piece by piece and writes each piece as it is stored
    // (method 0) or deflated (method 8), reporting progress as it goes.
    bool CopyPieces(const Item& item, uint16_t method, std::FILE* in, uint64_t limit,
                    uint64_t baseDone, PassTotals* totals, bool* notSmaller, std::string* error) {
        const SourceFile& file = *item.file;
        PieceEncoder encoder(method, archive_.level);
        if (!encoder.ok()) {
            *error = "deflate failed on " + file.path;
            return false;
        }
        std::vector<uint8_t> piece(kStreamPiece);
        for (;;) {
            const size_t n = std::fread(piece.data(), 1, piece.size(), in);
            if (std::ferror(in)) {
                *error = "cannot read " + file.path + ": " + SystemReason();
                return false;
            }
            totals->read += n;
            if (totals->read > file.size) return true;  // grown: FinishPass says so
            totals->crc = Crc32Update(totals->crc, piece.data(), n);
            const bool last = n < piece.size();
            const uint8_t* data = nullptr;
            size_t size = 0;
            if (!encoder.Encode(piece.data(), n, last, &data, &size)) {
                *error = "deflate failed on " + file.path;
                return false;
            }
            totals->written += size;
            if (method == kZipMethodDeflated && totals->written >= file.size) {
                *notSmaller = true;
                return true;
            }
            if (totals->written > limit) {
                *error = PastTheSizeLimit(file);
                return false;
            }
            if (!out_->Write(data, size, error)) return false;
            progress_->bytesDone = baseDone + totals->read;
            if (report_) report_(*progress_);
            if (last) return true;
        }
    }

    // Checks that the file was read as listed (and, on the stored pass after
    // a deflate pass, as read then) and fills in the CRC and packed size.
    static bool FinishPass(const Item& item, const PassTotals& totals, MemberHeader* header,
                           std::string* error) {
        const bool grownOrShrunk = totals.read != item.file->size;
        const bool otherContent =
            header->method == kZipMethodStored && header->crc != 0 && totals.crc != header->crc;
        if (grownOrShrunk || otherContent) {
            *error = ChangedWhilePacked(*item.file);
            return false;
        }
        header->crc = totals.crc;
        header->packedSize = static_cast<uint32_t>(totals.written);
        return true;
    }

    Sink* out_;
    int64_t offset_;
    int64_t chunks_ = 0;
    const ArchiveOptions archive_;
    PackProgress* progress_;
    const std::function<void(const PackProgress&)> report_;
};



// Writes the configuration block, now that the totals are known, over the
// stub's placeholder at block.
bool WriteBlock(const InstallerSettings& settings, const ResourceLocation& block, int64_t stubSize,
                int64_t recordCount, const RecordWriter& writer, Sink* out, std::string* error);
// The same from the totals themselves, for either format version (6 for
// records, 7 for the solid payload).
bool WriteBlockFromTotals(const InstallerSettings& settings, const ResourceLocation& block,
                          int64_t stubSize, int64_t recordCount, int64_t fileSize,
                          int64_t totalChunks, int32_t formatVersion, Sink* out,
                          std::string* error);

// Reads the finished installer back (size bytes) and writes its PE checksum
// into the field at checksumOffset.
bool WritePeChecksum(Sink* out, int64_t size, size_t checksumOffset, std::string* error);

}  // namespace sfx::pack
