/*
 * Turns one source file into a zip member held whole in memory: a header plus the data as stored.
 * CompressItem reads the bytes with ReadSourceFile and passes them to CompressContent, which
 * chooses the method and fills in the header. A failed read travels in the result's error, not in
 * a return value, so whoever takes the result must look there first.
 */
#include "pack/write/member.h"

#include <cstdio>

#include "zip/crc32.h"
#include "zip/zip_format.h"

namespace sfx::pack {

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
    // A file listed at 100 bytes is asked for 101: n is 101 when it grew and below 100 when it
    // shrank, and either fails the comparison with f.size.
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

Compressed CompressContent(const std::string& member, uint16_t dosDate, uint16_t dosTime,
                           std::vector<uint8_t> content, const ArchiveOptions& options) {
    Compressed c;
    c.header.name = member;
    // The CRC and size describe the uncompressed bytes, so both are taken before content can be
    // moved away below.
    c.header.crc = Crc32Update(0, content.data(), content.size());
    c.header.size = static_cast<uint32_t>(content.size());
    c.header.dosDate = dosDate;
    c.header.dosTime = dosTime;
    if (!options.store &&
        DeflateIfSmaller(options.engine, content.data(), content.size(), options.level, &c.data)) {
        c.header.method = kZipMethodDeflated;
    } else {
        c.header.method = kZipMethodStored;
        // A refused attempt leaves c.data unspecified, so it is replaced whole. An empty file ends
        // here too, as nothing is smaller than zero bytes.
        c.data = std::move(content);
    }
    c.header.packedSize = static_cast<uint32_t>(c.data.size());
    return c;
}

Compressed CompressItem(const Item& item, const ArchiveOptions& options) {
    std::vector<uint8_t> content;
    std::string error;
    if (!ReadSourceFile(*item.file, &content, &error)) {
        Compressed failed;
        failed.error = error;
        return failed;
    }
    return CompressContent(item.member, item.dosDate, item.dosTime, std::move(content), options);
}

}  // namespace sfx::pack
