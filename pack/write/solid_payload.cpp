#include "pack/write/solid_payload.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>

#include <zlib.h>

#include "format/le32.h"
#include "format/solid_table.h"
#include "zip/crc32.h"

namespace sfx::pack {

namespace {

constexpr size_t kPiece = 1u << 20;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string Changed(const SolidSource& f) {
    return f.path + " changed while it was packed: pack again";
}

std::string ReadFailed(const SolidSource& f) {
    return "cannot read " + f.path + ": " + std::strerror(errno);
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// What the first pass learns of a file.
struct Facts {
    uint32_t crc = 0;
    bool pe = false;
    bool incompressible = false;
};

// Files at least this large whose first bytes deflate by less than 2 % are
// taken as already compressed (media, archives) and stored.
constexpr uint64_t kStoreFrom = 64u << 10;

bool LooksCompressed(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(size)));
    uLongf n = static_cast<uLongf>(out.size());
    if (compress2(out.data(), &n, data, static_cast<uLong>(size), 1) != Z_OK) return false;
    return n * 100 >= size * 98;
}

bool ScanFile(const SolidSource& f, size_t index, const OpenSourceFn& open,
              std::atomic<uint64_t>* done, Facts* facts, std::string* error) {
    File in(open(index, error));
    if (!in) return false;
    std::vector<uint8_t> buf(kPiece);
    uint64_t total = 0;
    uint32_t crc = 0;
    for (;;) {
        const size_t n = std::fread(buf.data(), 1, buf.size(), in.get());
        if (std::ferror(in.get())) {
            *error = ReadFailed(f);
            return false;
        }
        if (total == 0) {
            facts->pe = IsX86PeImage(buf.data(), n);
            facts->incompressible = !facts->pe && f.size >= kStoreFrom &&
                                    LooksCompressed(buf.data(), std::min<size_t>(n, kStoreFrom));
        }
        crc = Crc32Update(crc, buf.data(), n);
        total += n;
        *done += n;
        if (n < buf.size()) break;
    }
    if (total != f.size) {
        *error = Changed(f);
        return false;
    }
    facts->crc = crc;
    return true;
}

// Whether two files of the same size hold the same bytes.
bool SameBytes(const std::vector<SolidSource>& files, size_t a, size_t b,
               const OpenSourceFn& open, bool* same, std::string* error) {
    File fa(open(a, error));
    if (!fa) return false;
    File fb(open(b, error));
    if (!fb) return false;
    std::vector<uint8_t> ba(kPiece), bb(kPiece);
    for (;;) {
        const size_t na = std::fread(ba.data(), 1, ba.size(), fa.get());
        const size_t nb = std::fread(bb.data(), 1, bb.size(), fb.get());
        if (std::ferror(fa.get()) || std::ferror(fb.get())) {
            *error = ReadFailed(files[std::ferror(fa.get()) ? a : b]);
            return false;
        }
        if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) {
            *same = false;
            return true;
        }
        if (na < ba.size()) {
            *same = true;
            return true;
        }
    }
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The concatenated bytes of a stream's files, in entry order, each checked
// against what the first pass found as it ends.
class StreamReader {
public:
    StreamReader(const std::vector<SolidSource>& files, std::vector<size_t> order,
                 const std::vector<Facts>& facts, const OpenSourceFn& open,
                 std::atomic<uint64_t>* done)
        : files_(files), order_(std::move(order)), facts_(facts), open_(open), done_(done) {}

    bool Read(uint8_t* buffer, size_t capacity, size_t* got, std::string* error) {
        *got = 0;
        while (*got < capacity) {
            if (!in_) {
                if (next_ == order_.size()) return true;
                current_ = order_[next_++];
                in_.reset(open_(current_, error));
                if (!in_) return false;
                read_ = 0;
                crc_ = 0;
            }
            const SolidSource& f = files_[current_];
            const size_t n = std::fread(buffer + *got, 1, capacity - *got, in_.get());
            if (std::ferror(in_.get())) {
                *error = ReadFailed(f);
                return false;
            }
            read_ += n;
            if (read_ > f.size) {
                *error = Changed(f);
                return false;
            }
            crc_ = Crc32Update(crc_, buffer + *got, n);
            *got += n;
            *done_ += n;
            if (n == 0 || std::feof(in_.get())) {
                if (read_ != f.size || crc_ != facts_[current_].crc) {
                    *error = Changed(f);
                    return false;
                }
                in_.reset();
            }
        }
        return true;
    }

private:
    const std::vector<SolidSource>& files_;
    const std::vector<size_t> order_;
    const std::vector<Facts>& facts_;
    const OpenSourceFn& open_;
    std::atomic<uint64_t>* done_;
    size_t next_ = 0;
    size_t current_ = 0;
    File in_;
    uint64_t read_ = 0;
    uint32_t crc_ = 0;
};

}  // namespace

bool IsX86PeImage(const uint8_t* head, size_t size) {
    if (size < 0x40 || head[0] != 'M' || head[1] != 'Z') return false;
    const uint32_t pe = ReadLE32u(head + 0x3C);
    if (pe > size - 6 || std::memcmp(head + pe, "PE\0\0", 4) != 0) return false;
    const uint16_t machine = Le16(head + pe + 4);
    return machine == 0x014C || machine == 0x8664;
}

std::vector<size_t> SolidEntryOrder(const std::vector<std::string>& names,
                                    const std::vector<uint8_t>& kinds,
                                    const std::vector<uint32_t>& original) {
    struct Key {
        uint8_t kind;
        std::string extension, file, name;
        size_t index;
    };
    std::vector<Key> keys;
    std::vector<std::vector<size_t>> copies(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (original[i] != kSolidNoOriginal) {
            copies[original[i]].push_back(i);
            continue;
        }
        const std::string& n = names[i];
        const size_t slash = n.find_last_of('\\');
        const std::string file = slash == std::string::npos ? n : n.substr(slash + 1);
        const size_t dot = file.find_last_of('.');
        const std::string extension = dot == std::string::npos ? "" : file.substr(dot + 1);
        keys.push_back({kinds[i], Lower(extension), Lower(file), n, i});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.kind, a.extension, a.file, a.name, a.index) <
               std::tie(b.kind, b.extension, b.file, b.name, b.index);
    });
    std::vector<size_t> order;
    for (const Key& k : keys) {
        order.push_back(k.index);
        for (size_t c : copies[k.index]) order.push_back(c);
    }
    return order;
}

bool WriteSolidPayload(const std::vector<SolidSource>& files, const SolidPackSettings& settings,
                       const OpenSourceFn& open, const PayloadWriteFn& write, uint64_t maxPayload,
                       const std::function<void(uint64_t done, uint64_t total)>& progress,
                       SolidPayloadSummary* summary, std::string* error) {
    *summary = SolidPayloadSummary();
    uint64_t inputBytes = 0;
    for (const SolidSource& f : files) inputBytes += f.size;
    const uint64_t progressTotal = 2 * inputBytes;
    std::atomic<uint64_t> done{0};

    // First pass: CRC-32 and kind of every file.
    std::vector<Facts> facts(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!ScanFile(files[i], i, open, &done, &facts[i], error)) return false;
        if (progress) progress(done, progressTotal);
    }

    // Identical files: same size and CRC-32, then compared byte for byte.
    std::vector<uint32_t> original(files.size(), kSolidNoOriginal);
    std::map<std::pair<uint64_t, uint32_t>, std::vector<size_t>> seen;
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].size == 0) continue;
        std::vector<size_t>& same = seen[{files[i].size, facts[i].crc}];
        for (size_t j : same) {
            bool equal = false;
            if (!SameBytes(files, j, i, open, &equal, error)) return false;
            if (equal) {
                original[i] = static_cast<uint32_t>(j);
                ++summary->duplicates;
                break;
            }
        }
        if (original[i] == kSolidNoOriginal) same.push_back(i);
    }

    std::vector<std::string> names;
    std::vector<uint8_t> kinds;
    for (size_t i = 0; i < files.size(); ++i) {
        names.push_back(files[i].name);
        const size_t o = original[i] == kSolidNoOriginal ? i : original[i];
        kinds.push_back(facts[o].pe ? 0 : facts[o].incompressible ? 2 : 1);
    }
    // Stored files go last in their stream, behind the compressed ones.
    const std::vector<size_t> order = SolidEntryOrder(names, kinds, original);
    for (uint8_t& k : kinds) k = k == 0 ? kSolidPeStream : kSolidOtherStream;
    std::vector<size_t> position(files.size());
    for (size_t e = 0; e < order.size(); ++e) position[order[e]] = e;

    // The table, in entry order.
    SolidHead head = {};
    head.EntryCount = static_cast<uint32_t>(files.size());
    std::vector<uint8_t> table(files.size() * kSolidEntrySize);
    std::vector<uint8_t> names_area;
    std::vector<size_t> streamFiles[kSolidStreamCount];
    std::vector<size_t> storedFiles;  // stream 1's tail
    uint64_t chunks = 0;
    for (size_t e = 0; e < order.size(); ++e) {
        const size_t i = order[e];
        const SolidSource& f = files[i];
        SolidEntry entry = {};
        entry.Size = f.size;
        entry.Crc32 = facts[i].crc;
        entry.DosDateTime = f.dosDateTime;
        entry.Original = original[i] == kSolidNoOriginal
                             ? kSolidNoOriginal
                             : static_cast<uint32_t>(position[original[i]]);
        entry.NameOffset = static_cast<uint32_t>(names_area.size());
        entry.NameLength = static_cast<int32_t>(f.name.size());
        entry.Stream = kinds[i];
        entry.Attributes = f.attributes;
        EncodeSolidEntry(entry, table.data() + e * kSolidEntrySize);
        names_area.resize(names_area.size() + f.name.size());
        ScrambleSolidName(f.name.data(), entry.NameLength, names_area.data() + entry.NameOffset);
        if (entry.Original == kSolidNoOriginal) {
            (facts[i].incompressible ? storedFiles : streamFiles[entry.Stream]).push_back(i);
            head.Streams[entry.Stream].UnpackedSize += f.size;
        }
        chunks += SolidChunkCount(f.size);
    }
    if (chunks > 0x7FFFFFFF || table.size() + names_area.size() > kSolidMaxTableSize) {
        *error = "the payload has too many files or too long names for one installer";
        return false;
    }
    table.insert(table.end(), names_area.begin(), names_area.end());
    head.NamesSize = static_cast<uint32_t>(names_area.size());

    // Both streams at once; the bytes of each depend on its files only.
    std::vector<SolidStreamJob> jobs(kSolidStreamCount);
    std::vector<std::unique_ptr<StreamReader>> readers;
    for (int s = 0; s < kSolidStreamCount; ++s) {
        SolidStream& stream = head.Streams[s];
        stream.Filter = s == kSolidPeStream ? kSolidFilterX86 : kSolidFilterNone;
        stream.DictByte = Lzma2DictionaryByteFor(stream.UnpackedSize);
        jobs[s].settings.x86 = stream.Filter == kSolidFilterX86;
        jobs[s].settings.dictByte = stream.DictByte;
        jobs[s].settings.preset = settings.preset;
        jobs[s].settings.niceLength = settings.niceLength;
        jobs[s].settings.depth = settings.depth;
        auto readerOf = [&](const std::vector<size_t>& list) -> StreamReadFn {
            if (list.empty()) return {};
            readers.push_back(std::make_unique<StreamReader>(files, list, facts, open, &done));
            StreamReader* reader = readers.back().get();
            return [reader](uint8_t* b, size_t c, size_t* got, std::string* e) {
                return reader->Read(b, c, got, e);
            };
        };
        jobs[s].read = readerOf(streamFiles[s]);
        if (s == kSolidOtherStream) jobs[s].storedRead = readerOf(storedFiles);
    }
    // Empty streams have no bytes at all, not even an end mark.
    std::vector<SolidStreamJob> busy;
    std::vector<int> busyStream;
    for (int s = 0; s < kSolidStreamCount; ++s) {
        if (head.Streams[s].UnpackedSize != 0) {
            busy.push_back(std::move(jobs[s]));
            busyStream.push_back(s);
        }
    }
    bool encoded = false;
    std::string encodeError;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        try {
            encoded = EncodeSolidStreams(&busy, settings.threads, &encodeError);
        } catch (const std::exception& e) {
            encodeError = std::string("compressing failed: ") + e.what();
        }
        finished = true;
    });
    while (!finished) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (progress) progress(done, progressTotal);
    }
    worker.join();
    if (!encoded) {
        *error = encodeError;
        return false;
    }
    std::vector<uint8_t>* packed[kSolidStreamCount] = {nullptr, nullptr};
    for (size_t k = 0; k < busy.size(); ++k) {
        const int s = busyStream[k];
        head.Streams[s].PackedSize = busy[k].packed.size();
        packed[s] = &busy[k].packed;
    }

    const uint64_t payloadSize = kSolidHeadSize + table.size() + head.Streams[0].PackedSize +
                                 head.Streams[1].PackedSize;
    if (payloadSize > maxPayload) {
        *error = "the compressed payload (" + std::to_string(payloadSize) +
                 " bytes) does not fit the installer's size limit";
        return false;
    }
    std::vector<uint8_t> headBytes(kSolidHeadSize);
    EncodeSolidHead(head, headBytes.data());
    uint32_t crc = Crc32Update(0, headBytes.data() + kSolidCrcFrom, kSolidHeadSize - kSolidCrcFrom);
    crc = Crc32Update(crc, table.data(), table.size());
    WriteLE32(headBytes.data() + 4, crc);
    if (!write(headBytes.data(), headBytes.size(), error) ||
        !write(table.data(), table.size(), error)) {
        return false;
    }
    for (int s = 0; s < kSolidStreamCount; ++s) {
        if (packed[s] != nullptr && !write(packed[s]->data(), packed[s]->size(), error)) return false;
        summary->packed[s] = head.Streams[s].PackedSize;
        summary->unpacked[s] = head.Streams[s].UnpackedSize;
    }
    summary->payloadSize = payloadSize;
    summary->chunks = static_cast<int32_t>(chunks);
    if (progress) progress(progressTotal, progressTotal);
    return true;
}

}  // namespace sfx::pack
