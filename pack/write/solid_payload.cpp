/*
 * Builds a solid payload: a head, a table of entries with names, and two LZMA2 streams, one for
 * x86 PE files and one for the rest. A first pass takes each file's CRC-32 and kind; identical
 * files are then stored once, the entries are sorted, and the streams are laid out and perhaps one
 * of them cut. The second pass reads the files again through StreamReader, on the compressing
 * threads, and fails if a file no longer matches the first pass. The packed streams stay in memory
 * until their sizes are known, because the head goes out first. Worker threads share one atomic
 * byte counter, which the calling thread reports as progress.
 */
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

// Size of the buffers for reading, comparing and skipping file contents.
constexpr size_t kPiece = 1u << 20;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string Changed(const SolidSource& f) {
    return f.path + " changed while it was packed: pack again";
}

// Uses errno, so it has to be called right after the failed read, before another library call can
// change it.
std::string ReadFailed(const SolidSource& f) {
    return "cannot read " + f.path + ": " + std::strerror(errno);
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// What the first pass learns of a file.
struct Facts {
    // Over the whole file. It helps to find duplicates, goes into the table and is what the second
    // pass compares with.
    uint32_t crc = 0;
    bool pe = false;
    // Never set together with pe: PE files go to the filtered stream, which takes no stored
    // chunks.
    bool incompressible = false;
};

// Files at least this large whose first bytes deflate by less than 2 % are
// taken as already compressed (media, archives) and stored.
constexpr uint64_t kStoreFrom = 64u << 10;

bool LooksCompressed(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(size)));
    uLongf n = static_cast<uLongf>(out.size());
    // Level 1 is enough for an estimate. If zlib fails, the file counts as compressible and takes
    // the normal way.
    if (compress2(out.data(), &n, data, static_cast<uLong>(size), 1) != Z_OK) return false;
    // Integer form of "at least 98 %": for 65536 bytes, a result of 64226 or more counts as
    // already compressed, 64225 does not.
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
        // The kind is decided from the first block alone. An empty file gets here with n = 0 and
        // is neither PE nor incompressible.
        if (total == 0) {
            facts->pe = IsX86PeImage(buf.data(), n);
            facts->incompressible = !facts->pe && f.size >= kStoreFrom &&
                                    LooksCompressed(buf.data(), std::min<size_t>(n, kStoreFrom));
        }
        crc = Crc32Update(crc, buf.data(), n);
        total += n;
        *done += n;
        // With read errors ruled out above, a short block is the end of the file. A file of
        // exactly 1 MiB takes a second, empty read to get here.
        if (n < buf.size()) break;
    }
    // Later steps compute stream positions from the listed size, so a file that grew or shrank
    // since it was listed is refused.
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
        // Both handles are checked before the contents, so a read error is not taken for a
        // difference.
        if (std::ferror(fa.get()) || std::ferror(fb.get())) {
            *error = ReadFailed(files[std::ferror(fa.get()) ? a : b]);
            return false;
        }
        // The lengths are compared first, so memcmp stays within what was read from both files.
        if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) {
            *same = false;
            return true;
        }
        // Both blocks are equal and short, so both files end here.
        if (na < ba.size()) {
            *same = true;
            return true;
        }
    }
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 0x7F may become.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A stream's files in entry order with where each starts in the stream.
struct StreamLayout {
    std::vector<size_t> files;
    std::vector<uint64_t> starts;  // one more: the stream's size
};

// Sizes 10, 0 and 5 give the starts 0, 10, 10 and 15, so an empty file shares its start with the
// next one. Without files, starts is just {0}.
StreamLayout LayOut(const std::vector<SolidSource>& files, std::vector<size_t> order) {
    StreamLayout layout;
    layout.files = std::move(order);
    uint64_t at = 0;
    for (size_t i : layout.files) {
        layout.starts.push_back(at);
        at += files[i].size;
    }
    layout.starts.push_back(at);
    return layout;
}

// The bytes [begin, end) of a stream. Every file it touches is read whole
// and checked against what the first pass found (the bytes before begin and
// after end of the first and last are read for that and not handed out), so
// what a piece compresses is checked even when another piece holds the rest
// of a file. An empty file belongs to the piece its place falls in, one at
// the stream's end to the last piece. With cleanX86End, the piece's last
// five bytes must still allow the cut there (else a file changed).
class StreamReader {
public:
    // Keeps references to files, layout, facts and open and a pointer to done, so all of them must
    // outlive the reader.
    StreamReader(const std::vector<SolidSource>& files, const StreamLayout& layout,
                 const std::vector<Facts>& facts, const OpenSourceFn& open,
                 std::atomic<uint64_t>* done, uint64_t begin, uint64_t end, bool cleanX86End)
        : files_(files),
          layout_(layout),
          facts_(facts),
          open_(open),
          done_(done),
          end_(end),
          cleanX86End_(cleanX86End) {
        const bool last = end == layout.starts.back();
        const size_t count = layout.files.size();
        // A file that spans a cut touches both pieces, so each reads and checks it whole. With
        // starts 0, 10, 10, 15 and a cut at 10, the empty file belongs to the second piece only.
        auto touches = [&](size_t k) {
            const uint64_t a = layout.starts[k], b = layout.starts[k + 1];
            return a == b ? a >= begin && (a < end || (last && a == end)) : a < end && b > begin;
        };
        next_ = 0;
        while (next_ < count && !touches(next_)) ++next_;
        // Starts never decrease, so the files touched are one run, from next_ up to but not
        // including stop_.
        stop_ = next_;
        while (stop_ < count && touches(stop_)) ++stop_;
        // May lie before begin: reading starts at the first file's own beginning so that its
        // CRC-32 covers all of it.
        pos_ = next_ < count ? layout.starts[next_] : end;
        begin_ = begin;
    }

    // Fills the buffer across file borders. The caller must go on until *got is 0: a call returns
    // as soon as the buffer is full, and the last file's check may still be due in the next call.
    bool Read(uint8_t* buffer, size_t capacity, size_t* got, std::string* error) {
        *got = 0;
        while (*got < capacity) {
            if (!in_) {
                // Reached only when the last touched file has been read to its end and checked.
                if (next_ == stop_) return true;
                current_ = layout_.files[next_++];
                in_.reset(open_(current_, error));
                if (!in_) return false;
                read_ = 0;
                crc_ = 0;
            }
            const SolidSource& f = files_[current_];
            if (read_ == f.size) {
                // At its listed size the file must end, with the bytes first read.
                if (std::fgetc(in_.get()) != EOF || crc_ != facts_[current_].crc) {
                    *error = Changed(f);
                    return false;
                }
                // fgetc returns EOF for a read error too, so the two are told apart here.
                if (std::ferror(in_.get())) {
                    *error = ReadFailed(f);
                    return false;
                }
                in_.reset();
                continue;
            }
            // Bytes outside [begin, end) are read for the check only.
            const bool outside = pos_ < begin_ || pos_ >= end_;
            uint64_t want = f.size - read_;
            // One read never crosses begin_ or end_, so its bytes are either all handed out or all
            // skipped. If a file starts 2.5 MiB before begin_, blocks of 1, 1 and 0.5 MiB are
            // dropped first.
            if (pos_ < begin_) want = std::min<uint64_t>(want, begin_ - pos_);
            if (outside) {
                // Allocated on first need, as many readers skip nothing.
                if (skip_.empty()) skip_.resize(kPiece);
                want = std::min<uint64_t>(want, skip_.size());
            } else {
                want = std::min<uint64_t>({want, end_ - pos_, capacity - *got});
            }
            uint8_t* to = outside ? skip_.data() : buffer + *got;
            const size_t n = std::fread(to, 1, static_cast<size_t>(want), in_.get());
            if (std::ferror(in_.get())) {
                *error = ReadFailed(f);
                return false;
            }
            if (n == 0) {
                *error = Changed(f);  // shorter than listed
                return false;
            }
            // Skipped bytes count as well, since the first pass took its CRC-32 over the whole
            // file.
            crc_ = Crc32Update(crc_, to, n);
            read_ += n;
            pos_ += n;
            // Only bytes handed out count as progress, so a file read by two pieces is not counted
            // twice.
            if (!outside) {
                *got += n;
                *done_ += n;
                // Shifts in at most the last five bytes of this read. After a read of 2 bytes,
                // three older ones remain, so the window is right across short reads and file
                // borders.
                for (size_t i = n > 5 ? n - 5 : 0; i < n; ++i) {
                    std::memmove(last_, last_ + 1, 4);
                    last_[4] = to[i];
                }
                // The cut was chosen from an earlier read of these files. If the bytes before it
                // now hold an E8 or E9, the separately filtered pieces might no longer fit
                // together.
                if (cleanX86End_ && pos_ == end_ && !IsCleanX86Cut(last_)) {
                    *error = Changed(f);
                    return false;
                }
            }
        }
        return true;
    }

private:
    const std::vector<SolidSource>& files_;
    const StreamLayout& layout_;
    const std::vector<Facts>& facts_;
    const OpenSourceFn& open_;
    std::atomic<uint64_t>* done_;
    uint64_t end_;
    bool cleanX86End_;
    uint8_t last_[5] = {0, 0, 0, 0, 0};  // the last five bytes handed out
    uint64_t begin_ = 0;
    uint64_t pos_ = 0;  // the stream's byte the next read gives
    size_t next_ = 0;
    size_t stop_ = 0;
    size_t current_ = 0;
    File in_;
    uint64_t read_ = 0;
    uint32_t crc_ = 0;
    std::vector<uint8_t> skip_;
};

// Reads size bytes of a stream at offset (to choose where to cut it); false
// with *error set when a file cannot be read or is shorter than listed.
bool ReadStreamBytes(const std::vector<SolidSource>& files, const StreamLayout& layout,
                     const OpenSourceFn& open, uint64_t offset, uint8_t* out, size_t size,
                     std::string* error) {
    // Finds the last file that starts at or before offset, which must lie below the stream's size.
    // With starts 0, 10, 10, 15, offset 10 gives k = 2 and passes over the empty file.
    size_t k = static_cast<size_t>(
        std::upper_bound(layout.starts.begin(), layout.starts.end() - 1, offset) -
        layout.starts.begin()) - 1;
    std::vector<uint8_t> skip;
    for (; size > 0; ++k) {
        if (k >= layout.files.size()) {
            *error = "the stream ends before its size";
            return false;
        }
        const SolidSource& f = files[layout.files[k]];
        // Not zero for the first file at most: afterwards offset stands exactly at the next file's
        // start.
        uint64_t before = offset - layout.starts[k];  // read past, without a seek
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size, f.size - before));
        if (n == 0) continue;
        File in(open(layout.files[k], error));
        if (!in) return false;
        bool ok = true;
        while (ok && before > 0) {
            skip.resize(kPiece);
            const size_t step = static_cast<size_t>(std::min<uint64_t>(before, skip.size()));
            ok = std::fread(skip.data(), 1, step, in.get()) == step;
            before -= step;
        }
        // A short read without an error flag means the file is shorter than listed.
        if (!ok || std::fread(out, 1, n, in.get()) != n) {
            *error = std::ferror(in.get()) ? ReadFailed(f) : Changed(f);
            return false;
        }
        out += n;
        offset += n;
        size -= n;
    }
    return true;
}

// The first place at or after at where the x86 stream may be cut, within
// kCutSearch bytes and before its end; 0 when there is none.
constexpr size_t kCutSearch = 1u << 16;

// Returns true with *cut 0 when no place is found; false means that reading failed.
bool FindX86Cut(const std::vector<SolidSource>& files, const StreamLayout& layout,
                const OpenSourceFn& open, uint64_t at, uint64_t* cut, std::string* error) {
    *cut = 0;
    const uint64_t size = layout.starts.back();
    // A cut needs five bytes before it and at least one byte after it.
    if (at < 5 || at >= size) return true;
    // Starts five bytes before at, so that at itself is the first candidate.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kCutSearch + 5, size - (at - 5)));
    std::vector<uint8_t> bytes(n);
    if (!ReadStreamBytes(files, layout, open, at - 5, bytes.data(), n, error)) return false;
    // Bytes i to i + 4 are the five before the cut at + i. With at = 100 and a lone E8 at 97, the
    // windows from 95, 96 and 97 fail and the one from 98 gives 103. The strict bound keeps the
    // cut below the stream's end.
    for (size_t i = 0; i + 5 < n; ++i) {
        if (IsCleanX86Cut(bytes.data() + i)) {
            *cut = at + i;
            return true;
        }
    }
    return true;
}

}  // namespace

bool IsX86PeImage(const uint8_t* head, size_t size) {
    // The minimum size makes the field at 0x3C readable and keeps size - 6 below from wrapping.
    if (size < 0x40 || head[0] != 'M' || head[1] != 'Z') return false;
    const uint32_t pe = ReadLE32u(head + 0x3C);
    // Leaves room for the four signature bytes and the two of the machine field. A PE header
    // beyond the bytes passed in counts as no PE image.
    if (pe > size - 6 || std::memcmp(head + pe, "PE\0\0", 4) != 0) return false;
    const uint16_t machine = Le16(head + pe + 4);
    // The PE machine values of 32-bit x86 and x64; images for other processors go to the
    // unfiltered stream.
    return machine == 0x014C || machine == 0x8664;
}

// The three vectors run parallel. An index in original must name a file that is not itself a copy,
// or the copy would be missing from the order.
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
        // Files of like type and name end up side by side, where the dictionary can use what they
        // share. bin\A.DLL sorts under "dll", then "a.dll", then its full name as given.
        keys.push_back({kinds[i], Lower(extension), Lower(file), n, i});
    }
    // The index as last key leaves no ties, so the order does not depend on how std::sort treats
    // equal elements.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.kind, a.extension, a.file, a.name, a.index) <
               std::tie(b.kind, b.extension, b.file, b.name, b.index);
    });
    std::vector<size_t> order;
    for (const Key& k : keys) {
        order.push_back(k.index);
        // Copies directly follow their original, so an entry only refers back to an earlier one.
        for (size_t c : copies[k.index]) order.push_back(c);
    }
    return order;
}

SolidCut PlanSolidCut(const uint64_t coded[2], const SolidPackSettings& settings) {
    // Zero is raised to 1 because the percentage is a divisor below.
    const uint64_t percent[2] = {settings.x86Work == 0 ? 1 : settings.x86Work, 100};
    const uint64_t work[2] = {coded[0] * percent[0], coded[1] * percent[1]};
    const uint64_t total = work[0] + work[1];
    const int big = work[0] >= work[1] ? 0 : 1;
    SolidCut cut;
    // At 55 % or less the two streams are balanced well enough to run side by side uncut. This
    // also covers two empty streams.
    if (work[big] * 100 <= total * 55) return cut;
    if (big == kSolidPeStream && coded[big] < settings.x86CutFrom) return cut;
    // The first piece gets half the work; the rest goes with the other stream.
    const uint64_t first = total / 2 / percent[big];
    // The larger stream has over 55 % of the work and the first piece at most half, so the
    // subtraction cannot go below zero.
    if (first < settings.minPiece || coded[big] - first < settings.minPiece) return cut;
    cut.stream = big;
    cut.at = first;
    return cut;
}

bool WriteSolidPayload(const std::vector<SolidSource>& files, const SolidPackSettings& settings,
                       const OpenSourceFn& open, const PayloadWriteFn& write, uint64_t maxPayload,
                       const std::function<void(uint64_t done, uint64_t total)>& progress,
                       SolidPayloadSummary* summary, std::string* error) {
    *summary = SolidPayloadSummary();
    uint64_t inputBytes = 0;
    for (const SolidSource& f : files) inputBytes += f.size;
    // Each byte counts once for scanning and once for compressing. Comparing duplicates and
    // looking for a cut are not counted.
    const uint64_t progressTotal = 2 * inputBytes;
    // Atomic because the readers add to it from the compressing threads while this thread reports
    // it.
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
        // Empty files have no bytes to share, so each stays an original.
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
        // Only originals enter the list, so original never points to a copy, as SolidEntryOrder
        // needs. Files that differ in spite of equal size and CRC-32 are all kept as candidates.
        if (original[i] == kSolidNoOriginal) same.push_back(i);
    }

    std::vector<std::string> names;
    std::vector<uint8_t> kinds;
    for (size_t i = 0; i < files.size(); ++i) {
        names.push_back(files[i].name);
        // A copy takes the kind of its original, so its entry names the stream that holds the
        // bytes.
        const size_t o = original[i] == kSolidNoOriginal ? i : original[i];
        kinds.push_back(facts[o].pe ? 0 : facts[o].incompressible ? 2 : 1);
    }
    // Stored files go last in their stream, behind the compressed ones.
    const std::vector<size_t> order = SolidEntryOrder(names, kinds, original);
    // Kinds 1 and 2 differ only for sorting; both now become the other stream.
    for (uint8_t& k : kinds) k = k == 0 ? kSolidPeStream : kSolidOtherStream;
    std::vector<size_t> position(files.size());
    // Inverts order: {2, 0, 1} gives position[2] = 0, position[0] = 1 and position[1] = 2.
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
        // The table refers to entries, so the original's file index is translated into its place
        // in the table.
        entry.Original = original[i] == kSolidNoOriginal
                             ? kSolidNoOriginal
                             : static_cast<uint32_t>(position[original[i]]);
        entry.NameOffset = static_cast<uint32_t>(names_area.size());
        entry.NameLength = static_cast<int32_t>(f.name.size());
        entry.Stream = kinds[i];
        entry.Attributes = f.attributes;
        EncodeSolidEntry(entry, table.data() + e * kSolidEntrySize);
        // The offset was taken before this resize, and the pointer below is taken after it,
        // because growing may move the area.
        names_area.resize(names_area.size() + f.name.size());
        ScrambleSolidName(f.name.data(), entry.NameLength, names_area.data() + entry.NameOffset);
        // Only originals put bytes into a stream. They are added in entry order, so the position
        // of a file's data follows from the sizes of the entries before it.
        if (entry.Original == kSolidNoOriginal) {
            (facts[i].incompressible ? storedFiles : streamFiles[entry.Stream]).push_back(i);
            head.Streams[entry.Stream].UnpackedSize += f.size;
        }
        // Copies count too, although their bytes are stored once.
        chunks += SolidChunkCount(f.size);
    }
    // The first limit lets the total fit the summary's 32-bit signed field.
    if (chunks > 0x7FFFFFFF || table.size() + names_area.size() > kSolidMaxTableSize) {
        *error = "the payload has too many files or too long names for one installer";
        return false;
    }
    table.insert(table.end(), names_area.begin(), names_area.end());
    head.NamesSize = static_cast<uint32_t>(names_area.size());

    // The streams in pieces (each whole, or one cut where it evens out two
    // lanes of work), the longest piece first; the bytes of each piece depend
    // on its files only.
    const StreamLayout layouts[kSolidStreamCount] = {LayOut(files, streamFiles[0]),
                                                     LayOut(files, streamFiles[1])};
    const StreamLayout storedLayout = LayOut(files, storedFiles);
    // Stored files are left out, as copying them is hardly any work to balance.
    const uint64_t coded[kSolidStreamCount] = {layouts[0].starts.back(),
                                               layouts[1].starts.back()};
    const SolidCut plan = PlanSolidCut(coded, settings);
    std::vector<uint64_t> bounds[kSolidStreamCount];
    for (int s = 0; s < kSolidStreamCount; ++s) {
        bounds[s].push_back(0);
        if (plan.at != 0 && plan.stream == s) {
            uint64_t cut = plan.at;
            // Moves the planned cut forward to a place the x86 filter allows. The other stream has
            // no filter and is cut exactly where planned.
            if (s == kSolidPeStream && !FindX86Cut(files, layouts[s], open, plan.at, &cut, error)) {
                return false;
            }
            // Without a usable place the stream stays whole, with bounds {0, size} instead of {0,
            // cut, size}.
            if (cut != 0) bounds[s].push_back(cut);
        }
        bounds[s].push_back(coded[s]);
    }
    struct Piece {
        int stream;
        size_t index;       // in its stream
        uint64_t work;      // estimated, for the order
        SolidStreamJob job;
    };
    std::vector<Piece> pieces;
    // Held by pointer so that a reader keeps its address when the vector grows: the callbacks
    // carry raw pointers, and the vector must live until the worker is joined.
    std::vector<std::unique_ptr<StreamReader>> readers;
    auto readerOf = [&](const StreamLayout& layout, uint64_t begin, uint64_t end,
                        bool cleanX86End) -> StreamReadFn {
        readers.push_back(std::make_unique<StreamReader>(files, layout, facts, open, &done, begin,
                                                         end, cleanX86End));
        StreamReader* reader = readers.back().get();
        return [reader](uint8_t* b, size_t c, size_t* got, std::string* e) {
            return reader->Read(b, c, got, e);
        };
    };
    for (int s = 0; s < kSolidStreamCount; ++s) {
        SolidStream& stream = head.Streams[s];
        stream.Filter = s == kSolidPeStream ? kSolidFilterX86 : kSolidFilterNone;
        // Chosen from the stream's full size, stored files included.
        stream.DictByte = Lzma2DictionaryByteFor(stream.UnpackedSize);
        // Empty streams have no bytes at all, not even an end mark.
        if (stream.UnpackedSize == 0) continue;
        const bool x86 = stream.Filter == kSolidFilterX86;
        const size_t count = bounds[s].size() - 1;
        for (size_t k = 0; k < count; ++k) {
            const uint64_t begin = bounds[s][k], end = bounds[s][k + 1];
            Piece piece{s, k, (end - begin) * (x86 ? settings.x86Work : 100), {}};
            SolidStreamSettings& c = piece.job.settings;
            c.x86 = x86;
            // No more dictionary than the piece fills, never more than the head says.
            c.dictByte = std::min(stream.DictByte, Lzma2DictionaryByteFor(end - begin));
            c.preset = settings.preset;
            c.niceLength = x86 ? settings.x86NiceLength : settings.niceLength;
            c.depth = x86 ? settings.x86Depth : settings.depth;
            c.x86Start = static_cast<uint32_t>(begin);  // the filter counts modulo 2^32
            // A stream of stored files only has one empty piece and needs no reader here. The cut
            // is checked only at a piece that has another one behind it.
            if (end > begin) piece.job.read = readerOf(layouts[s], begin, end, x86 && k + 1 < count);
            // Only the last piece gets the stored files, which puts them behind all compressed
            // bytes.
            if (s == kSolidOtherStream && k + 1 == count && !storedFiles.empty()) {
                piece.job.storedRead = readerOf(storedLayout, 0, storedLayout.starts.back(), false);
            }
            pieces.push_back(std::move(piece));
        }
    }
    // The jobs are taken in list order, so a long piece started last would run on alone. Pieces of
    // equal work keep their stream order.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.work > b.work; });
    std::vector<SolidStreamJob> busy;
    // busy[j] is the job of pieces[j] from here on, so neither list may be reordered afterwards.
    for (Piece& p : pieces) busy.push_back(std::move(p.job));
    bool encoded = false;
    std::string encodeError;
    std::atomic<bool> finished{false};
    // Compressing runs on its own thread so that this one is free to report progress; the callback
    // is thus called from the caller's thread only.
    std::thread worker([&] {
        try {
            encoded = EncodeSolidStreams(&busy, settings.threads, &encodeError);
        } catch (const std::exception& e) {
            encodeError = std::string("compressing failed: ") + e.what();
        }
        // Also set after an exception, or the loop below would never end.
        finished = true;
    });
    while (!finished) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (progress) progress(done, progressTotal);
    }
    // encoded and encodeError are plain variables written by the worker, so they are read only
    // after this join.
    worker.join();
    if (!encoded) {
        *error = encodeError;
        return false;
    }
    // Each stream's pieces joined in their order.
    std::vector<uint8_t> packed[kSolidStreamCount];
    for (int s = 0; s < kSolidStreamCount; ++s) {
        for (size_t k = 0; k + 1 < bounds[s].size(); ++k) {
            for (size_t j = 0; j < pieces.size(); ++j) {
                // The pieces were sorted by work, so the right one is looked up by stream and
                // index.
                if (pieces[j].stream != s || pieces[j].index != k) continue;
                if (!AppendSolidPiece(busy[j].packed, &packed[s], error)) return false;
                // Swapping with an empty vector gives the memory back at once, which clear() would
                // not do. Otherwise the packed bytes would be held twice.
                std::vector<uint8_t>().swap(busy[j].packed);
            }
        }
        head.Streams[s].PackedSize = packed[s].size();
    }

    const uint64_t payloadSize = kSolidHeadSize + table.size() + head.Streams[0].PackedSize +
                                 head.Streams[1].PackedSize;
    // Checked before the first write, so a payload that is too large leaves the output untouched.
    if (payloadSize > maxPayload) {
        *error = "the compressed payload (" + std::to_string(payloadSize) +
                 " bytes) does not fit the installer's size limit";
        return false;
    }
    std::vector<uint8_t> headBytes(kSolidHeadSize);
    EncodeSolidHead(head, headBytes.data());
    // Covers the head from kSolidCrcFrom on and the whole table, but not the streams. It is taken
    // once the packed sizes are in the head, and then put into the encoded head at byte 4.
    uint32_t crc = Crc32Update(0, headBytes.data() + kSolidCrcFrom, kSolidHeadSize - kSolidCrcFrom);
    crc = Crc32Update(crc, table.data(), table.size());
    WriteLE32(headBytes.data() + 4, crc);
    if (!write(headBytes.data(), headBytes.size(), error) ||
        !write(table.data(), table.size(), error)) {
        return false;
    }
    for (int s = 0; s < kSolidStreamCount; ++s) {
        // An empty stream makes no write call. If a write fails, what was written before it stays
        // in the output.
        if (!packed[s].empty() && !write(packed[s].data(), packed[s].size(), error)) return false;
        summary->packed[s] = head.Streams[s].PackedSize;
        summary->unpacked[s] = head.Streams[s].UnpackedSize;
        // Three bounds mean one cut, and the middle one is its place; 0 stands for an uncut
        // stream.
        summary->cuts[s] = bounds[s].size() > 2 ? bounds[s][1] : 0;
    }
    summary->payloadSize = payloadSize;
    summary->chunks = static_cast<int32_t>(chunks);
    // Copies are scanned but not compressed, so the counter can stop short of the total; this call
    // completes the bar.
    if (progress) progress(progressTotal, progressTotal);
    return true;
}

}  // namespace sfx::pack
