#include "payload/solid_extract.h"

#include <cstring>
#include <new>

#include "format/payload_record.h"
#include "lzma/stream_decoder.h"
#include "payload/solid_payload.h"
#include "res/resource_ids.h"
#include "ui/progress_update.h"
#include "win32/relative_file.h"
#include "win32/virtual_buffer.h"
#include "win32/wide_path.h"
#include "workarea/held_chain.h"
#include "zip/crc32.h"

namespace sfx {

namespace {

constexpr DWORD kPumpIntervalMs = 30;
constexpr size_t kOutputSize = 256 * 1024;
constexpr DWORD kInputSize = 64 * 1024;
constexpr uint8_t kEntryAttributeMask = kSolidAttributeMask;

// A stream's packed bytes, read from the executable in pieces.
class PayloadSource : public lzma::Source {
public:
    void Reset(ReadStream* self, uint8_t* buffer, uint64_t size) {
        self_ = self;
        buffer_ = buffer;
        left_ = size;
        readFailed_ = false;
    }
    bool NextPiece(const uint8_t** data, size_t* size) override {
        if (left_ == 0) return false;
        const DWORD n = left_ < kInputSize ? static_cast<DWORD>(left_) : kInputSize;
        if (!self_->Read(buffer_, n)) {
            readFailed_ = true;
            left_ = 0;
            return false;
        }
        left_ -= n;
        *data = buffer_;
        *size = n;
        return true;
    }
    bool ReadFailed() const { return readFailed_; }

private:
    ReadStream* self_ = nullptr;
    uint8_t* buffer_ = nullptr;
    uint64_t left_ = 0;
    bool readFailed_ = false;
};

// What the run holds in one allocation: the decoder (its models), the input
// and output buffers, the folders held; the dictionary follows.
struct Work {
    explicit Work(HANDLE root) : chain(root) {}
    HeldChain chain;
    lzma::StreamDecoder decoder;
    PayloadSource source;
    uint8_t input[kInputSize];
    uint8_t output[kOutputSize];
};

// The state of a run over the entries.
class SolidRun {
public:
    SolidRun(ReadStream& self, const SolidPayload& payload, const NameCoding& names, const char* WorkDir,
             HANDLE hold, ProgressWindowState& window, Failure* failure)
        : self_(self), payload_(payload), names_(names), workDir_(WorkDir), hold_(hold), window_(window),
          failure_(failure) {}
    ~SolidRun() {
        if (work_ != nullptr) work_->~Work();
    }
    SolidRun(const SolidRun&) = delete;
    SolidRun& operator=(const SolidRun&) = delete;

    bool Allocate();
    OutcomeCode Entry(const SolidEntry& entry, const RecordPaths& paths);
    // Every stream not yet ended must end now (an empty one has no bytes).
    OutcomeCode FinishStreams(const RecordPaths& lastPaths);
    void Pump(bool always);

private:
    OutcomeCode StartStream(int stream, const RecordPaths& paths);
    OutcomeCode EndStream(const RecordPaths& paths);
    OutcomeCode DecodeInto(HANDLE file, const SolidEntry& entry, const RecordPaths& paths, uint32_t* crc);
    OutcomeCode CopyOriginal(HANDLE file, const SolidEntry& entry, const RecordPaths& paths, uint32_t* crc);
    OutcomeCode FileFailed(const RecordPaths& paths) {
        return Fail(failure_, kOutcomeExpansionFailed, 0, paths.FinalFile);
    }
    void Advance(uint64_t doneInFile, uint64_t chunksOfFile);

    ReadStream& self_;
    const SolidPayload& payload_;
    const NameCoding names_;
    const char* const workDir_;
    const HANDLE hold_;  // the working folder; every file is made below it
    ProgressWindowState& window_;
    Failure* failure_;
    VirtualBuffer memory_;
    Work* work_ = nullptr;
    uint8_t* ring_ = nullptr;
    size_t ringSize_ = 0;
    int stream_ = -1;  // the stream being decoded, -1 for none
    bool ended_[kSolidStreamCount] = {};
    int32_t chunksBefore_ = 0;  // progress steps of the files before this one
    DWORD lastPump_ = 0;
};

bool SolidRun::Allocate() {
    for (int s = 0; s < kSolidStreamCount; ++s) {
        const SolidStream& stream = payload_.Head.Streams[s];
        if (stream.PackedSize == 0) continue;
        const size_t size = lzma::DictionarySize(stream.DictByte);
        if (size > ringSize_) ringSize_ = size;
    }
    if (!memory_.Allocate(sizeof(Work) + ringSize_)) return false;
    work_ = new (memory_.get()) Work(hold_);
    ring_ = memory_.get() + sizeof(Work);
    lastPump_ = GetTickCount();
    return true;
}

// The window on a time basis: often enough to stay responsive, seldom
// enough to cost nothing next to the decoding.
void SolidRun::Pump(bool always) {
    const DWORD now = GetTickCount();
    if (!always && now - lastPump_ < kPumpIntervalMs) return;
    lastPump_ = now;
    BeginRecordSpan(window_.Progress, 0);
    UpdateProgress(window_, 0);
}

// The bar counts 8 KiB steps of file bytes written, duplicates included.
void SolidRun::Advance(uint64_t doneInFile, uint64_t chunksOfFile) {
    uint64_t steps = doneInFile / kSolidChunkSize;
    if (steps > chunksOfFile) steps = chunksOfFile;
    window_.Progress->ChunksDone = chunksBefore_ + static_cast<int32_t>(steps);
    Pump(false);
}

OutcomeCode SolidRun::StartStream(int stream, const RecordPaths& paths) {
    // The streams lie one after the other: those before must be read to
    // their end first.
    for (int s = 0; s < stream; ++s) {
        if (ended_[s]) continue;
        if (stream_ != s) {
            const OutcomeCode started = StartStream(s, paths);
            if (started != kOutcomeSuccess) return started;
        }
        const OutcomeCode ended = EndStream(paths);
        if (ended != kOutcomeSuccess) return ended;
    }
    const SolidStream& info = payload_.Head.Streams[stream];
    work_->source.Reset(&self_, work_->input, info.PackedSize);
    if (info.PackedSize != 0) {
        work_->decoder.Start(&work_->source, ring_, lzma::DictionarySize(info.DictByte),
                             info.Filter == kSolidFilterX86);
    }
    stream_ = stream;
    return kOutcomeSuccess;
}

// The stream must end here, exactly at its packed size.
OutcomeCode SolidRun::EndStream(const RecordPaths& paths) {
    const int s = stream_;
    stream_ = -1;
    ended_[s] = true;
    if (payload_.Head.Streams[s].PackedSize == 0) return kOutcomeSuccess;
    size_t got = 0;
    const lzma::Status status = work_->decoder.Read(work_->output, kOutputSize, &got);
    if (work_->source.ReadFailed()) return kOutcomeChunkReadFailed;
    if (status != lzma::Status::End) return FileFailed(paths);
    return kOutcomeSuccess;
}

OutcomeCode SolidRun::FinishStreams(const RecordPaths& lastPaths) {
    for (int s = 0; s < kSolidStreamCount; ++s) {
        if (ended_[s]) continue;
        if (stream_ != s) {
            const OutcomeCode started = StartStream(s, lastPaths);
            if (started != kOutcomeSuccess) return started;
        }
        const OutcomeCode ended = EndStream(lastPaths);
        if (ended != kOutcomeSuccess) return ended;
    }
    return kOutcomeSuccess;
}

OutcomeCode SolidRun::DecodeInto(HANDLE file, const SolidEntry& entry, const RecordPaths& paths,
                                 uint32_t* crc) {
    if (entry.Size == 0) return kOutcomeSuccess;
    if (stream_ != entry.Stream) {
        if (ended_[entry.Stream]) return FileFailed(paths);
        const OutcomeCode started = StartStream(entry.Stream, paths);
        if (started != kOutcomeSuccess) return started;
    }
    if (payload_.Head.Streams[entry.Stream].PackedSize == 0) return FileFailed(paths);
    const uint64_t chunks = SolidChunkCount(entry.Size);
    uint64_t done = 0;
    while (done < entry.Size) {
        const uint64_t left = entry.Size - done;
        const size_t want = left < kOutputSize ? static_cast<size_t>(left) : kOutputSize;
        size_t got = 0;
        const lzma::Status status = work_->decoder.Read(work_->output, want, &got);
        if (work_->source.ReadFailed()) return kOutcomeChunkReadFailed;
        if (status != lzma::Status::Ok) return FileFailed(paths);
        DWORD written = 0;
        if (!WriteFile(file, work_->output, static_cast<DWORD>(got), &written, nullptr) || written != got) {
            return FileFailed(paths);
        }
        *crc = Crc32Update(*crc, work_->output, got);
        done += got;
        Advance(done, chunks);
    }
    return kOutcomeSuccess;
}

// A duplicate's bytes come from its original, written earlier in this run.
// The CRC-32 check after the copy catches an original changed since.
OutcomeCode SolidRun::CopyOriginal(HANDLE file, const SolidEntry& entry, const RecordPaths& paths,
                                   uint32_t* crc) {
    SolidEntry original;
    RecordPaths originalPaths;
    if (!SolidEntryAt(payload_, entry.Original, names_, workDir_, &original, &originalPaths)) {
        return FileFailed(paths);
    }
    // Opened below the held working folder, by the path the original was
    // written to.
    const WidePath relative(originalPaths.FinalFile + lstrlenA(workDir_));
    FileHandle source(OpenFileIn(hold_, relative.get(), lstrlenW(relative.get())));
    if (!source.valid()) return FileFailed(paths);
    const uint64_t chunks = SolidChunkCount(entry.Size);
    uint64_t done = 0;
    while (done < entry.Size) {
        const uint64_t left = entry.Size - done;
        const DWORD want = left < kOutputSize ? static_cast<DWORD>(left) : static_cast<DWORD>(kOutputSize);
        if (!source.ReadExact(work_->output, want)) return FileFailed(paths);
        DWORD written = 0;
        if (!WriteFile(file, work_->output, want, &written, nullptr) || written != want) {
            return FileFailed(paths);
        }
        *crc = Crc32Update(*crc, work_->output, want);
        done += want;
        Advance(done, chunks);
    }
    return kOutcomeSuccess;
}

// Creation, access and write time from the entry's local date and time; a
// date the system rejects is all zeros, which sets none.
FILETIME EntryTime(uint32_t dosDateTime) {
    FILETIME local;
    FILETIME utc = {};
    if (!DosDateTimeToFileTime(RecordDosDate(dosDateTime), RecordDosTime(dosDateTime), &local) ||
        !LocalFileTimeToFileTime(&local, &utc)) {
        utc = FILETIME();
    }
    return utc;
}

OutcomeCode SolidRun::Entry(const SolidEntry& entry, const RecordPaths& paths) {
    HeldChain& chain = work_->chain;
    if (!chain.Enter(workDir_, paths.RelativeDir, failure_)) return failure_->Outcome;
    // Made in the held folder; a read-only file of that name stays as it
    // was, and a link there is never written through.
    const WidePath name(paths.FileName);
    const size_t nameLength = static_cast<size_t>(lstrlenW(name.get()));
    if (nameLength == 0 || chain.Folder() == INVALID_HANDLE_VALUE) return FileFailed(paths);
    FileHandle file(CreateFileIn(chain.Folder(), name.get(), nameLength));
    if (!file.valid()) return FileFailed(paths);

    uint32_t crc = 0;
    const OutcomeCode written = entry.Original == kSolidNoOriginal
                                    ? DecodeInto(file.get(), entry, paths, &crc)
                                    : CopyOriginal(file.get(), entry, paths, &crc);
    if (written != kOutcomeSuccess) return written;
    if (crc != entry.Crc32) return FileFailed(paths);
    DWORD attributes = entry.Attributes & kEntryAttributeMask;
    if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
    SetTimesAndAttributes(file.get(), EntryTime(entry.DosDateTime), attributes);
    if (!file.Close()) return FileFailed(paths);

    chunksBefore_ += static_cast<int32_t>(SolidChunkCount(entry.Size));
    window_.Progress->ChunksDone = chunksBefore_;
    Pump(false);
    return kOutcomeSuccess;
}

}  // namespace

OutcomeCode ExtractSolid(ReadStream& self, const ConfigBlock& block, const char* WorkDir,
                         const FileHandle& hold, ProgressWindowState& window, Failure* failure) {
    window.Progress->ChunksDone = 0;
    SolidPayload payload;
    const OutcomeCode loaded = LoadSolidPayload(self, block, &payload);
    if (loaded != kOutcomeSuccess) return loaded;
    const NameCoding names = NameCodingOf(block);
    const uint32_t count = payload.Head.EntryCount;

    // Every name is checked before anything is written.
    SolidEntry entry;
    RecordPaths paths;
    for (uint32_t i = 0; i < count; ++i) {
        if (!SolidEntryAt(payload, i, names, WorkDir, &entry, &paths)) return kOutcomeBadRecordField;
    }

    // Every file is made below the held working folder, never by its path.
    if (!hold.valid()) return Fail(failure, kOutcomeDirChainFailed, IDS_CANNOT_CREATE_DIR, WorkDir);
    SolidRun run(self, payload, names, WorkDir, hold.get(), window, failure);
    if (!run.Allocate()) {
        SolidEntryAt(payload, 0, names, WorkDir, &entry, &paths);
        return Fail(failure, kOutcomeExpansionFailed, 0, paths.FinalFile);
    }
    for (uint32_t i = 0; i < count; ++i) {
        SolidEntryAt(payload, i, names, WorkDir, &entry, &paths);
        const OutcomeCode outcome = run.Entry(entry, paths);
        if (outcome != kOutcomeSuccess) return outcome;
    }
    // Bytes left in a stream after its last file are damage too.
    const OutcomeCode finished = run.FinishStreams(paths);
    if (finished != kOutcomeSuccess) return finished;
    run.Pump(true);
    return kOutcomeSuccess;
}

}  // namespace sfx
