#include "pack/packer.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "format/payload_record.h"
#include "pack/output_file.h"
#include "pack/pe_resource.h"
#include "pack/source_tree.h"
#include "zip/crc32.h"

namespace fs = std::filesystem;

namespace sfx::pack {

namespace {

constexpr uint64_t kMaxSourceSize = 0x80000000ull;  // 2 GiB: not representable
constexpr size_t kStreamPiece = 1u << 20;

// One file as it becomes a record.
struct Item {
    const SourceFile* file = nullptr;
    std::string name;    // record name: path prefix and relative name, in the code page
    std::string member;  // member name: the name's last part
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

bool ReadSourceFile(const SourceFile& f, std::vector<uint8_t>* content, std::string* error) {
    std::FILE* in = OpenUtf8(f.path, "rb");
    if (in == nullptr) {
        *error = "cannot open " + f.path;
        return false;
    }
    // One byte more than listed shows a file that grew since it was listed.
    content->resize(static_cast<size_t>(f.size) + 1);
    const size_t n = std::fread(content->data(), 1, content->size(), in);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        *error = "cannot read " + f.path;
        return false;
    }
    if (n != f.size) {
        *error = f.path + " changed while it was being packed";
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
            if (!items_[i].streamed) c = CompressItem(items_[i], options_);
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
        if (!Head(item, dataSize, &head, error)) return false;
        if (!out_->Write(head.data(), head.size()) || !out_->Write(local.data(), local.size()) ||
            !out_->Write(c.data.data(), c.data.size()) ||
            !out_->Write(central.data(), central.size())) {
            *error = out_->Error();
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
            if (!out_->Seek(start)) {
                *error = out_->Error();
                return false;
            }
            progress_->bytesDone = baseDone;
            bool unused = false;
            if (!StreamPass(item, &header, start, baseDone, &unused, error)) return false;
        }
        const std::vector<uint8_t> central = CentralDirectory(header);
        if (!out_->Write(central.data(), central.size())) {
            *error = out_->Error();
            return false;
        }
        const uint64_t dataSize = 30 + header.name.size() + header.packedSize + central.size();
        std::vector<uint8_t> head;
        if (!Head(item, dataSize, &head, error)) return false;
        const std::vector<uint8_t> local = LocalHeader(header);
        const int64_t end = out_->Tell();
        if (!out_->WriteAt(start, head.data(), head.size()) ||
            !out_->WriteAt(start + static_cast<int64_t>(head.size()), local.data(), local.size()) ||
            !out_->Seek(end)) {
            *error = out_->Error();
            return false;
        }
        Count(dataSize, head.size());
        return true;
    }

private:
    bool Head(const Item& item, uint64_t dataSize, std::vector<uint8_t>* head, std::string* error) {
        const size_t headSize = kRecordLengthFieldSize + item.name.size() + kRecordTailFieldsSize;
        if (static_cast<uint64_t>(offset_) + headSize + dataSize >
            static_cast<uint64_t>(kMaxInstallerSize)) {
            *error = "the installer would pass 2 GiB - 1 bytes at " + item.file->path +
                     ": the format's offsets are signed 32-bit numbers; pack fewer files";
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

    // Writes a placeholder head and local header, then the file's data as
    // header.method says; fills in the CRC and the packed size. A deflate
    // pass gives up with *notSmaller set as soon as its output is as large as
    // the file: storing is smaller then.
    bool StreamPass(const Item& item, MemberHeader* header, int64_t start, uint64_t baseDone,
                    bool* notSmaller, std::string* error) {
        const size_t headSize = kRecordLengthFieldSize + item.name.size() + kRecordTailFieldsSize;
        const std::vector<uint8_t> placeholder(headSize + 30 + item.member.size(), 0);
        if (!out_->Write(placeholder.data(), placeholder.size())) {
            *error = out_->Error();
            return false;
        }
        std::FILE* in = OpenUtf8(item.file->path, "rb");
        if (in == nullptr) {
            *error = "cannot open " + item.file->path;
            return false;
        }
        StreamDeflater deflater(options_.archive.level);
        std::vector<uint8_t> piece(kStreamPiece);
        std::vector<uint8_t> packed;
        uint32_t crc = 0;
        uint64_t total = 0;
        uint64_t written = 0;
        bool ok = deflater.ok();
        const uint64_t limit = static_cast<uint64_t>(kMaxInstallerSize) -
                               static_cast<uint64_t>(start) - placeholder.size();
        while (ok) {
            const size_t n = std::fread(piece.data(), 1, piece.size(), in);
            if (std::ferror(in)) {
                *error = "cannot read " + item.file->path;
                ok = false;
                break;
            }
            total += n;
            if (total > item.file->size) break;
            crc = Crc32Update(crc, piece.data(), n);
            const bool last = n < piece.size();
            const uint8_t* data = piece.data();
            size_t size = n;
            if (header->method == 8) {
                packed.clear();
                if (!deflater.Feed(piece.data(), n, last, &packed)) {
                    *error = "deflate failed on " + item.file->path;
                    ok = false;
                    break;
                }
                data = packed.data();
                size = packed.size();
            }
            written += size;
            if (header->method == 8 && written >= item.file->size) {
                *notSmaller = true;
                break;
            }
            if (written > limit) {
                *error = "the installer would pass 2 GiB - 1 bytes at " + item.file->path +
                         ": the format's offsets are signed 32-bit numbers; pack fewer files";
                ok = false;
                break;
            }
            if (!out_->Write(data, size)) {
                *error = out_->Error();
                ok = false;
                break;
            }
            progress_->bytesDone = baseDone + total;
            if (options_.progress) options_.progress(*progress_);
            if (last) break;
        }
        std::fclose(in);
        if (!ok) return false;
        if (*notSmaller) return true;
        if (total != item.file->size) {
            *error = item.file->path + " changed while it was being packed";
            return false;
        }
        if (header->method == 0 && header->crc != 0 && crc != header->crc) {
            *error = item.file->path + " changed while it was being packed";
            return false;
        }
        header->crc = crc;
        header->packedSize = static_cast<uint32_t>(written);
        return true;
    }

    OutputFile* out_;
    int64_t offset_;
    int64_t chunks_ = 0;
    const PackOptions& options_;
    PackProgress* progress_;
};

std::string Shown(const std::string& bytes) { return PrintableName(Cp1252ToUtf8(bytes)); }

bool SamePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(fs::u8path(a), fs::u8path(b), ec) && !ec;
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
    if (!CheckSettings(options.settings, error)) return false;
    const std::string& prefix = options.settings.pathPrefix;
    if (!prefix.empty() && prefix.back() != '\\') {
        *error = "the path prefix must end with a backslash (the installer drops its length from "
                 "each folder part, so a file at the top would otherwise lose part of its name)";
        return false;
    }
    std::vector<uint8_t> stub;
    if (!LoadStub(stubPath, &stub, error)) return false;
    ResourceLocation block;
    if (!FindConfigResource(stub.data(), stub.size(), &block, error)) return false;
    std::vector<SourceFile> files;
    if (!ListSourceFiles(dir, &files, error)) return false;
    // A previous installer inside the folder is not packed into the next one.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const SourceFile& f) { return SamePath(f.path, outPath); }),
                files.end());
    if (files.empty()) {
        *error = "there is nothing to pack: " + dir + " holds no files";
        return false;
    }

    std::vector<Item> items(files.size());
    std::vector<std::string> relativeNames;
    PackProgress progress;
    progress.filesTotal = files.size();
    for (size_t i = 0; i < files.size(); ++i) {
        const SourceFile& f = files[i];
        Item& item = items[i];
        item.file = &f;
        if (f.size >= kMaxSourceSize) {
            *error = f.path + " is 2 GiB or larger; the format holds files up to 2 GiB - 1 bytes";
            return false;
        }
        std::string converted;
        std::string why;
        if (!Utf8ToCodePage(f.relativeName, options.codePage, &converted, &why)) {
            *error = "the name " + PrintableName(f.relativeName) + " " + why;
            return false;
        }
        why = WindowsNameProblem(converted);
        if (!why.empty()) {
            *error = "the name " + PrintableName(f.relativeName) + " cannot be created on Windows: " + why;
            return false;
        }
        item.name = prefix + converted;
        if (item.name.size() > static_cast<size_t>(kMaxRecordNameLength)) {
            *error = "the name " + PrintableName(f.relativeName) + " is " +
                     std::to_string(item.name.size()) +
                     " bytes long with the path prefix; a record name holds at most 260";
            return false;
        }
        const size_t slash = converted.rfind('\\');
        item.member = slash == std::string::npos ? converted : converted.substr(slash + 1);
        item.dosDate = options.fixedTime ? options.dosDate : f.dosDate;
        item.dosTime = options.fixedTime ? options.dosTime : f.dosTime;
        item.streamed = f.size >= options.streamThreshold;
        relativeNames.push_back(converted);
        progress.bytesTotal += f.size;
    }
    summary->warnings = CheckPayloadNames(options.settings, relativeNames);

    OutputFile out;
    if (!out.Create(outPath, error)) return false;
    if (!out.Write(stub.data(), stub.size())) {
        *error = out.Error();
        return false;
    }
    unsigned threads = options.threads != 0 ? options.threads : std::thread::hardware_concurrency();
    threads = std::max(1u, threads);
    RecordWriter writer(&out, static_cast<int64_t>(stub.size()), options, &progress);
    {
        CompressPool pool(items, options.archive, threads, options.windowBytes);
        for (size_t i = 0; i < items.size(); ++i) {
            const Compressed c = pool.Take(i);
            bool ok = true;
            if (!c.error.empty()) {
                *error = c.error;
                ok = false;
            } else if (items[i].streamed) {
                ok = writer.WriteStreamed(items[i], error);
            } else {
                ok = writer.Write(items[i], c, error);
            }
            if (!ok) return false;
            progress.filesDone = i + 1;
            progress.bytesDone += items[i].streamed ? 0 : items[i].file->size;
            if (options.progress) options.progress(progress);
        }
    }

    ConfigBlock config;
    if (!MakeConfigBlockFromTotals(options.settings, static_cast<int64_t>(stub.size()),
                                   static_cast<int64_t>(items.size()), writer.offset(),
                                   writer.chunks(), &config, error)) {
        return false;
    }
    uint8_t resource[kConfigResourceSize];
    EncodeConfigResource(config, resource);
    if (!out.WriteAt(static_cast<int64_t>(block.fileOffset), resource, sizeof(resource)) ||
        !out.Commit(error)) {
        if (error->empty()) *error = out.Error();
        return false;
    }
    summary->files = items.size();
    summary->inputBytes = progress.bytesTotal;
    summary->installerSize = writer.offset();
    summary->stubSize = static_cast<int64_t>(stub.size());
    return true;
}

}  // namespace sfx::pack
