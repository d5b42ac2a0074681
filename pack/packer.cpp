#include "pack/packer.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "format/payload_record.h"
#include "pack/output_file.h"
#include "pack/pe_checksum.h"
#include "pack/pe_resource.h"
#include "pack/source_tree.h"
#include "zip/crc32.h"

namespace sfx::pack {

namespace {

constexpr uint64_t kMaxSourceSize = 0x80000000ull;  // 2 GiB: not representable
constexpr size_t kStreamPiece = 1u << 20;

// One file as it becomes a record.
struct Item {
    const SourceFile* file = nullptr;
    std::string name;      // record name: path prefix and relative name, in the code page
    std::string relative;  // the relative name alone, in the code page
    std::string member;    // member name: the name's last part
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
    bool streamed = false;  // deflated while it is written, not by a worker
};

// A member compressed by a worker, waiting to be written.
struct Compressed {
    bool done = false;
    std::string error;  // empty on success
    MemberHeader header;
    std::vector<uint8_t> data;  // the member's data as stored
};

bool OpenSourceFile(const SourceFile& f, UniqueFile* in, std::string* error) {
    in->reset(OpenUtf8(f.path, "rb"));
    if (*in == nullptr) {
        *error = "cannot open " + f.path + ": " + SystemReason();
        return false;
    }
    return true;
}

std::string ChangedWhilePacked(const SourceFile& f) {
    return f.path + " changed while it was being packed";
}

std::string PastTheSizeLimit(const SourceFile& f) {
    return "the installer would pass 2 GiB - 1 bytes at " + f.path +
           ": the format's offsets are signed 32-bit numbers; pack fewer files";
}

bool ReadSourceFile(const SourceFile& f, std::vector<uint8_t>* content, std::string* error) {
    UniqueFile in;
    if (!OpenSourceFile(f, &in, error)) return false;
    // One byte more than listed shows a file that grew since it was listed.
    content->resize(static_cast<size_t>(f.size) + 1);
    const size_t n = std::fread(content->data(), 1, content->size(), in.get());
    if (std::ferror(in.get()) != 0) {
        *error = "cannot read " + f.path + ": " + SystemReason();
        return false;
    }
    if (n != f.size) {
        *error = ChangedWhilePacked(f);
        return false;
    }
    content->resize(n);
    return true;
}

Compressed CompressItem(const Item& item, const ArchiveOptions& options) {
    Compressed c;
    std::vector<uint8_t> content;
    if (!ReadSourceFile(*item.file, &content, &c.error)) return c;
    c.header.name = item.member;
    c.header.crc = Crc32Update(0, content.data(), content.size());
    c.header.size = static_cast<uint32_t>(content.size());
    c.header.dosDate = item.dosDate;
    c.header.dosTime = item.dosTime;
    if (!options.store &&
        DeflateIfSmaller(options.engine, content.data(), content.size(), options.level, &c.data)) {
        c.header.method = 8;
    } else {
        c.header.method = 0;
        c.data = std::move(content);
    }
    c.header.packedSize = static_cast<uint32_t>(c.data.size());
    return c;
}

// Worker threads compress the items ahead of the writer, in order, keeping
// at most windowFiles items and windowBytes source bytes in memory. The file
// window is wide so that a large file does not hold the other workers up
// while the writer waits for it; the byte window bounds the memory.
class CompressPool {
public:
    CompressPool(const std::vector<Item>& items, const ArchiveOptions& options, unsigned threads,
                 uint64_t windowBytes)
        : items_(items), options_(options), results_(items.size()),
          windowFiles_(std::max<size_t>(64, 32 * static_cast<size_t>(threads))),
          windowBytes_(windowBytes) {
        for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
    }

    ~CompressPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        workCv_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    CompressPool(const CompressPool&) = delete;
    CompressPool& operator=(const CompressPool&) = delete;

    // Waits for item i (the items are taken in order) and hands it over.
    Compressed Take(size_t i) {
        Compressed c;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            doneCv_.wait(lock, [&] { return results_[i].done; });
            c = std::move(results_[i]);
            results_[i] = Compressed();
            taken_ = i + 1;
            if (!items_[i].streamed) inFlightBytes_ -= items_[i].file->size;
        }
        workCv_.notify_all();
        return c;
    }

private:
    bool CanStart() const {
        if (next_ - taken_ >= windowFiles_) return false;
        const Item& item = items_[next_];
        return item.streamed || inFlightBytes_ == 0 ||
               inFlightBytes_ + item.file->size <= windowBytes_;
    }

    void Work() {
        for (;;) {
            size_t i = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                workCv_.wait(lock, [&] { return stop_ || next_ >= items_.size() || CanStart(); });
                if (stop_ || next_ >= items_.size()) return;
                i = next_++;
                if (!items_[i].streamed) inFlightBytes_ += items_[i].file->size;
            }
            Compressed c;
            // An exception (out of memory) ends this item, not the program.
            try {
                if (!items_[i].streamed) c = CompressItem(items_[i], options_);
            } catch (const std::exception& e) {
                c = Compressed();
                c.error = "cannot pack " + items_[i].file->path + ": " + e.what();
            }
            c.done = true;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                results_[i] = std::move(c);
            }
            doneCv_.notify_all();
            workCv_.notify_all();
        }
    }

    const std::vector<Item>& items_;
    const ArchiveOptions options_;
    std::vector<Compressed> results_;
    const size_t windowFiles_;
    const uint64_t windowBytes_;
    std::mutex mutex_;
    std::condition_variable workCv_;
    std::condition_variable doneCv_;
    size_t next_ = 0;   // the next item a worker starts
    size_t taken_ = 0;  // the next item the writer takes
    uint64_t inFlightBytes_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

// The pieces of a large file as the member's data holds them: unchanged
// (method 0) or deflated (method 8).
class PieceEncoder {
public:
    PieceEncoder(uint16_t method, int level) : method_(method), deflater_(level) {}

    bool ok() const { return deflater_.ok(); }

    // *data and *size: what piece becomes, valid until the next call.
    bool Encode(const uint8_t* piece, size_t n, bool last, const uint8_t** data, size_t* size) {
        if (method_ == 0) {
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
    RecordWriter(OutputFile* out, int64_t offset, const PackOptions& options, PackProgress* progress)
        : out_(out), offset_(offset), options_(options), progress_(progress) {}

    int64_t offset() const { return offset_; }
    int64_t chunks() const { return chunks_; }

    bool Write(const Item& item, const Compressed& c, std::string* error) {
        const std::vector<uint8_t> local = LocalHeader(c.header);
        const std::vector<uint8_t> central = CentralDirectory(c.header);
        const uint64_t dataSize = local.size() + c.data.size() + central.size();
        std::vector<uint8_t> head;
        if (!Head(item, dataSize, &head, error) || !out_->Write(head.data(), head.size(), error) ||
            !out_->Write(local.data(), local.size(), error) ||
            !out_->Write(c.data.data(), c.data.size(), error) ||
            !out_->Write(central.data(), central.size(), error)) {
            return false;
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
        header.method = options_.archive.store ? 0 : 8;
        header.size = static_cast<uint32_t>(item.file->size);
        const uint64_t baseDone = progress_->bytesDone;
        if (header.method == 8) {
            bool notSmaller = false;
            if (!StreamPass(item, &header, start, baseDone, &notSmaller, error)) return false;
            if (notSmaller) header.method = 0;
        }
        if (header.method == 0) {
            if (!out_->Seek(start, error)) return false;
            progress_->bytesDone = baseDone;
            bool unused = false;
            if (!StreamPass(item, &header, start, baseDone, &unused, error)) return false;
        }
        const std::vector<uint8_t> central = CentralDirectory(header);
        if (!out_->Write(central.data(), central.size(), error)) return false;
        const uint64_t dataSize = 30 + header.name.size() + header.packedSize + central.size();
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
        const std::vector<uint8_t> placeholder(RecordHeadSize(item) + 30 + item.member.size(), 0);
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
        PieceEncoder encoder(method, options_.archive.level);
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
            if (method == 8 && totals->written >= file.size) {
                *notSmaller = true;
                return true;
            }
            if (totals->written > limit) {
                *error = PastTheSizeLimit(file);
                return false;
            }
            if (!out_->Write(data, size, error)) return false;
            progress_->bytesDone = baseDone + totals->read;
            if (options_.progress) options_.progress(*progress_);
            if (last) return true;
        }
    }

    // Checks that the file was read as listed (and, on the stored pass after
    // a deflate pass, as read then) and fills in the CRC and packed size.
    static bool FinishPass(const Item& item, const PassTotals& totals, MemberHeader* header,
                           std::string* error) {
        const bool grownOrShrunk = totals.read != item.file->size;
        const bool otherContent =
            header->method == 0 && header->crc != 0 && totals.crc != header->crc;
        if (grownOrShrunk || otherContent) {
            *error = ChangedWhilePacked(*item.file);
            return false;
        }
        header->crc = totals.crc;
        header->packedSize = static_cast<uint32_t>(totals.written);
        return true;
    }

    OutputFile* out_;
    int64_t offset_;
    int64_t chunks_ = 0;
    const PackOptions& options_;
    PackProgress* progress_;
};

std::string Shown(const std::string& bytes) { return PrintableName(Cp1252ToUtf8(bytes)); }

// The checks of the options that need no files.
bool CheckOptions(const PackOptions& options, std::string* error) {
    if (!CheckSettings(options.settings, error)) return false;
    const std::string& prefix = options.settings.pathPrefix;
    if (!prefix.empty() && prefix.back() != '\\') {
        *error = "the path prefix must end with a backslash (the installer drops its length from "
                 "each folder part, so a file at the top would otherwise lose part of its name)";
        return false;
    }
    return true;
}

// The stub with the identity written into its resources, where its
// configuration block lies then, and its header facts. A signed stub is
// refused: the records behind it and the block break the signature.
bool LoadStubAndBlock(const std::string& stubPath, const std::string& wantedArchitecture,
                      const IdentitySettings& identity, std::vector<uint8_t>* stub,
                      ResourceLocation* block, PeFacts* facts, std::string* error) {
    // LoadStub has found and checked the block's placeholder already.
    if (!LoadStub(stubPath, stub, error)) return false;
    if (!ReadPeFacts(stub->data(), stub->size(), facts, error)) {
        *error = "cannot use the stub " + stubPath + ": " + *error;
        return false;
    }
    const std::string architecture = MachineName(facts->machine);
    if (!wantedArchitecture.empty() && architecture != wantedArchitecture) {
        *error = "the stub " + stubPath + " is for " + architecture + ", not for --arch " +
                 wantedArchitecture;
        return false;
    }
    if (facts->certificateSize != 0) {
        *error = "the stub " + stubPath +
                 " is signed; packing would break its signature: pack with the unsigned stub "
                 "and sign the installer after packing";
        return false;
    }
    if (!ApplyIdentity(stub, identity, error)) {
        *error = "cannot give the stub " + stubPath + " the installer's identity: " + *error;
        return false;
    }
    // The identity may have moved the resources: the block is found anew.
    return FindConfigResource(stub->data(), stub->size(), block, error);
}

// Where the installer may not go: inside the folder being packed (it would
// be packed into itself or replace a file being packed), or over anything
// but a regular file.
bool CheckOutputPlace(const std::string& dir, const std::string& outPath, std::string* error) {
    if (IsInsideFolder(outPath, dir)) {
        *error = "the installer " + outPath + " would be written inside the folder being packed (" +
                 dir + "): write it elsewhere";
        return false;
    }
    return CheckOutputPath(outPath, error);
}

// The files below dir; the installer being written must not be one of them
// (a link or hard link to it).
bool ListFilesToPack(const std::string& dir, const std::string& outPath,
                     SourceSelection* selection, std::vector<SourceFile>* files,
                     std::string* error) {
    if (!ListSourceFiles(dir, selection, files, error)) return false;
    for (const SourceFile& f : *files) {
        if (SameFile(f.path, outPath)) {
            *error = "the installer " + outPath + " is the packed file " + f.path +
                     ": write it elsewhere";
            return false;
        }
    }
    if (files->empty()) {
        *error = "there is nothing to pack: " + dir + " holds no files" +
                 (selection->excludes.empty() ? "" : " that are not excluded");
        return false;
    }
    return true;
}

// The record a file becomes, refused when the format or Windows cannot hold
// its size or name.
bool MakeItem(const SourceFile& f, const PackOptions& options, Item* item, std::string* error) {
    if (f.size >= kMaxSourceSize) {
        *error = f.path + " is 2 GiB or larger; the format holds files up to 2 GiB - 1 bytes";
        return false;
    }
    std::string converted;
    const std::string shown = "the name " + PrintableName(f.relativeName);
    if (!Utf8ToCodePage(f.relativeName, options.codePage, shown, &converted, error) ||
        !CheckWindowsName(converted, error)) {
        return false;
    }
    item->file = &f;
    item->name = options.settings.pathPrefix + converted;
    if (item->name.size() > static_cast<size_t>(kMaxRecordNameLength)) {
        *error = shown + " is " + std::to_string(item->name.size()) +
                 " bytes long with the path prefix; a record name holds at most 260";
        return false;
    }
    const size_t slash = converted.rfind('\\');
    item->member = slash == std::string::npos ? converted : converted.substr(slash + 1);
    item->relative = std::move(converted);
    item->dosDate = options.fixedTime ? options.dosDate : f.dosDate;
    item->dosTime = options.fixedTime ? options.dosTime : f.dosTime;
    item->streamed = f.size >= options.streamThreshold;
    return true;
}

bool MakeItems(const std::vector<SourceFile>& files, const PackOptions& options,
               std::vector<Item>* items, std::string* error) {
    items->resize(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!MakeItem(files[i], options, &(*items)[i], error)) return false;
    }
    return true;
}

// Compresses the items on worker threads and writes them in order.
bool WriteRecords(const std::vector<Item>& items, const PackOptions& options,
                  RecordWriter* writer, PackProgress* progress, std::string* error) {
    unsigned threads = options.threads != 0 ? options.threads : std::thread::hardware_concurrency();
    threads = std::max(1u, threads);
    CompressPool pool(items, options.archive, threads, options.windowBytes);
    for (size_t i = 0; i < items.size(); ++i) {
        const Compressed c = pool.Take(i);
        if (!c.error.empty()) {
            *error = c.error;
            return false;
        }
        const bool written = items[i].streamed ? writer->WriteStreamed(items[i], error)
                                               : writer->Write(items[i], c, error);
        if (!written) return false;
        progress->filesDone = i + 1;
        progress->bytesDone += items[i].streamed ? 0 : items[i].file->size;
        if (options.progress) options.progress(*progress);
    }
    return true;
}

// Writes the configuration block, now that the totals are known, over the
// stub's placeholder.
bool WriteBlock(const PackOptions& options, const ResourceLocation& block, int64_t stubSize,
                int64_t recordCount, const RecordWriter& writer, OutputFile* out,
                std::string* error) {
    ConfigBlock config;
    if (!MakeConfigBlockFromTotals(options.settings, stubSize, recordCount, writer.offset(),
                                   writer.chunks(), &config, error)) {
        return false;
    }
    uint8_t resource[kConfigResourceSize];
    EncodeConfigResource(config, resource);
    return out->WriteAt(static_cast<int64_t>(block.fileOffset), resource, sizeof(resource), error);
}

}  // namespace

std::vector<std::string> CheckPayloadNames(const InstallerSettings& settings,
                                           const std::vector<std::string>& relativeNames) {
    std::vector<std::string> warnings;
    std::map<std::string, const std::string*> seen;
    for (const std::string& name : relativeNames) {
        auto inserted = seen.emplace(FoldCase1252(name), &name);
        if (!inserted.second && *inserted.first->second != name) {
            warnings.push_back(Shown(*inserted.first->second) + " and " + Shown(name) +
                               " differ only in letter case: on Windows the second replaces "
                               "the first");
        }
    }
    if (!settings.setupCommand.empty()) {
        const std::string program = settings.setupCommand.substr(0, settings.setupCommand.find(' '));
        if (seen.find(FoldCase1252(program)) == seen.end()) {
            warnings.push_back("the setup command starts " + Shown(program) +
                               ", which is not among the packed files (the part up to the first "
                               "blank names the program, relative to the extraction folder)");
        }
    }
    return warnings;
}

bool PackDirectory(const std::string& stubPath, const std::string& dir,
                   const PackOptions& options, const std::string& outPath, std::string* error) {
    PackSummary summary;
    return PackDirectory(stubPath, dir, options, outPath, &summary, error);
}

bool PackDirectory(const std::string& stubPath, const std::string& dir,
                   const PackOptions& options, const std::string& outPath, PackSummary* summary,
                   std::string* error) {
    *summary = PackSummary();
    std::vector<uint8_t> stub;
    ResourceLocation block;
    PeFacts facts;
    SourceSelection selection;
    selection.excludes = options.excludes;
    std::vector<SourceFile> files;
    std::vector<Item> items;
    if (!CheckOptions(options, error) ||
        !LoadStubAndBlock(stubPath, options.architecture, options.identity, &stub, &block,
                          &facts, error) ||
        !CheckOutputPlace(dir, outPath, error)) {
        return false;
    }
    summary->stubArchitecture = MachineName(facts.machine);
    const bool listed = ListFilesToPack(dir, outPath, &selection, &files, error);
    summary->warnings = selection.skipped;
    if (!listed || !MakeItems(files, options, &items, error)) return false;
    std::vector<std::string> relativeNames;
    PackProgress progress;
    progress.filesTotal = items.size();
    for (const Item& item : items) {
        relativeNames.push_back(item.relative);
        progress.bytesTotal += item.file->size;
    }
    for (std::string& w : CheckPayloadNames(options.settings, relativeNames)) {
        summary->warnings.push_back(std::move(w));
    }
    if (options.strict && !summary->warnings.empty()) {
        *error = "--strict: the warnings above are failures; nothing was written";
        return false;
    }

    const auto stubSize = static_cast<int64_t>(stub.size());
    OutputFile out;
    RecordWriter writer(&out, stubSize, options, &progress);
    if (!out.Create(outPath, error) || !out.Write(stub.data(), stub.size(), error) ||
        !WriteRecords(items, options, &writer, &progress, error) ||
        !WriteBlock(options, block, stubSize, static_cast<int64_t>(items.size()), writer, &out,
                    error) ||
        !WritePeChecksum(&out, writer.offset(), facts.checksumOffset, error) ||
        !out.Commit(error)) {
        return false;
    }
    summary->files = items.size();
    summary->inputBytes = progress.bytesTotal;
    summary->installerSize = writer.offset();
    summary->stubSize = stubSize;
    return true;
}

}  // namespace sfx::pack
