/*
 * Builds an installer image in memory: a copy of the stub, its configuration resource overwritten
 * in place, then the encoded records one after another. AssembleInstaller computes and checks the
 * whole block before it copies the stub, so settings or totals that do not fit leave the output
 * untouched. The stub's length becomes PayloadOffset, which is why the configuration write must
 * not change the image's size. Functions that can fail return false and leave the reason in
 * *error.
 */
#include "pack/installer.h"

#include <cstdio>
#include <cstring>

#include "format/payload_record.h"
#include "pack/host.h"
#include "pack/pe_resource.h"

namespace sfx::pack {

namespace {

// One byte of the field is kept back for a terminating zero, hence >= and not >. With a 40-byte
// field, a 39-byte value passes and a 40-byte one is refused with "at most 39 fit".
bool CheckText(const std::string& value, size_t fieldSize, const char* what, std::string* error) {
    if (value.size() >= fieldSize) {
        *error = std::string(what) + " is " + std::to_string(value.size()) +
                 " bytes long; at most " + std::to_string(fieldSize - 1) + " fit";
        return false;
    }
    // CopyText pads with zeros, so a zero inside the value could not be told from the end of the
    // text.
    if (value.find('\0') != std::string::npos) {
        *error = std::string(what) + " contains a zero byte";
        return false;
    }
    return true;
}

bool ReadStubFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    const UniqueFile in(OpenUtf8(path, "rb"));
    if (in == nullptr) {
        *error = "cannot open the stub " + path + ": " + SystemReason();
        return false;
    }
    bytes->clear();
    uint8_t buffer[1 << 16];
    size_t n = 0;
    // fread returns 0 both at the end of the file and on an error, so the loop stops alike for
    // both; the ferror test after it tells them apart. On an error the bytes read so far stay in
    // *bytes.
    while ((n = std::fread(buffer, 1, sizeof(buffer), in.get())) != 0) {
        bytes->insert(bytes->end(), buffer, buffer + n);
    }
    if (std::ferror(in.get()) != 0) {
        *error = "cannot read the stub " + path + ": " + SystemReason();
        return false;
    }
    return true;
}

// Does no length check of its own: value must already have passed CheckText for the same size, or
// the memcpy runs past the field. The memset first means the bytes after the text, at least one,
// are zero.
void CopyText(const std::string& value, char* field, size_t size) {
    std::memset(field, 0, size);
    std::memcpy(field, value.data(), value.size());
}

}  // namespace

bool CheckSettings(const InstallerSettings& s, std::string* error) {
    // Stops at the first text that fails, so *error describes that one.
    return CheckText(s.password, kPasswordSize, "the password", error) &&
           CheckText(s.setupCommand, kSetupCommandSize, "the setup command", error) &&
           CheckText(s.productTitle, kProductTitleSize, "the product title", error) &&
           CheckText(s.pathPrefix, kPathPrefixSize, "the path prefix", error);
}

std::vector<uint8_t> EncodeRecord(const RecordSpec& record) {
    const auto nameLength = static_cast<int32_t>(record.name.size());
    // Sized for everything but the archive, because EncodeRecordHead writes through a bare pointer
    // and cannot grow the vector. MakeConfigBlock adds up the same three terms plus the archive;
    // the two must stay in step or ExpectedFileSize no longer matches the bytes written.
    std::vector<uint8_t> out(kRecordLengthFieldSize + record.name.size() + kRecordTailFieldsSize);
    EncodeRecordHead(record.name.data(), nameLength, record.dosDateTime,
                     static_cast<int32_t>(record.archive.size()), out.data());
    out.insert(out.end(), record.archive.begin(), record.archive.end());
    return out;
}

bool WriteConfigBlock(std::vector<uint8_t>* image, const ConfigBlock& block, std::string* error) {
    ResourceLocation location;
    if (!FindConfigResource(image->data(), image->size(), &location, error)) return false;
    // EncodeConfigResource receives only a pointer, so the room behind it has to be confirmed
    // here, before anything is written.
    if (location.size != kConfigResourceSize) {
        *error = "the configuration block resource is " + std::to_string(location.size) +
                 " bytes, not " + std::to_string(kConfigResourceSize);
        return false;
    }
    EncodeConfigResource(block, image->data() + location.fileOffset);
    return true;
}

bool LoadStub(const std::string& path, std::vector<uint8_t>* stub, std::string* error) {
    if (!ReadStubFile(path, stub, error)) return false;
    ResourceLocation location;
    if (!FindConfigResource(stub->data(), stub->size(), &location, error)) {
        *error = "cannot use the stub " + path + ": " + *error;
        return false;
    }
    if (location.size != kConfigResourceSize) {
        *error = "cannot use the stub " + path +
                 ": the configuration block placeholder has the wrong size";
        return false;
    }
    // A single non-zero byte is enough to refuse the stub. *stub keeps the bytes that were read
    // even when this fails.
    for (size_t i = 0; i < location.size; ++i) {
        if ((*stub)[location.fileOffset + i] != 0) {
            *error = "cannot use the stub " + path +
                     ": the configuration block is already written (is it a packed installer?)";
            return false;
        }
    }
    return true;
}

bool MakeConfigBlock(const InstallerSettings& settings, size_t stubSize,
                     const std::vector<RecordSpec>& records, ConfigBlock* block,
                     std::string* error) {
    if (!CheckSettings(settings, error)) return false;
    if (records.empty()) {
        *error = "there is nothing to pack: the folder holds no files";
        return false;
    }
    int64_t size = static_cast<int64_t>(stubSize);
    int64_t chunks = 0;
    for (const RecordSpec& r : records) {
        if (r.name.empty() || r.name.size() > static_cast<size_t>(kMaxRecordNameLength)) {
            *error = "the name " + r.name + " is longer than 260 bytes";
            return false;
        }
        // These bounds also let the sizes be narrowed to int32_t without loss, here for ChunkCount
        // and later in EncodeRecord, which does not check them itself.
        if (r.archive.empty() || r.archive.size() > static_cast<size_t>(kMaxInstallerSize)) {
            *error = "the archive of " + r.name + " is too large";
            return false;
        }
        size += static_cast<int64_t>(kRecordLengthFieldSize + r.name.size() +
                                     kRecordTailFieldsSize + r.archive.size());
        chunks += ChunkCount(static_cast<int32_t>(r.archive.size()));
        // Tested after each record, so the 64-bit sum stops growing soon after it passes the
        // limit. A stub of 1000 bytes with records that encode to 300 and 200 bytes gives 1500
        // here, with a payload offset of 1000.
        if (size > kMaxInstallerSize) {
            *error = "the installer would be larger than 2 GiB - 1 bytes";
            return false;
        }
    }
    return MakeConfigBlockFromTotals(settings, static_cast<int64_t>(stubSize),
                                     static_cast<int64_t>(records.size()), size, chunks, block,
                                     error);
}

bool MakeConfigBlockFromTotals(const InstallerSettings& settings, int64_t stubSize,
                               int64_t recordCount, int64_t fileSize, int64_t totalChunks,
                               ConfigBlock* block, std::string* error) {
    // Repeated although MakeConfigBlock has done it, since callers that know only the totals come
    // straight here and CopyText below depends on it.
    if (!CheckSettings(settings, error)) return false;
    if (recordCount < 1) {
        *error = "there is nothing to pack: the folder holds no files";
        return false;
    }
    // The totals are 64-bit so that they can exceed the limit and be caught here; past this point
    // the int32_t casts lose nothing.
    if (fileSize > kMaxInstallerSize || stubSize > fileSize || recordCount > kMaxInstallerSize ||
        totalChunks > kMaxInstallerSize) {
        *error = "the installer would be larger than 2 GiB - 1 bytes";
        return false;
    }
    std::memset(block, 0, sizeof(*block));
    block->PayloadOffset = static_cast<int32_t>(stubSize);
    block->RecordCount = static_cast<int32_t>(recordCount);
    block->ExpectedFileSize = static_cast<int32_t>(fileSize);
    block->TotalChunks = static_cast<int32_t>(totalChunks);
    CopyText(settings.password, block->Password, kPasswordSize);
    CopyText(settings.setupCommand, block->SetupCommand, kSetupCommandSize);
    CopyText(settings.productTitle, block->ProductTitle, kProductTitleSize);
    CopyText(settings.pathPrefix, block->PathPrefix, kPathPrefixSize);
    return true;
}

bool AssembleInstaller(const std::vector<uint8_t>& stub, const InstallerSettings& settings,
                       const std::vector<RecordSpec>& records, std::vector<uint8_t>* out,
                       std::string* error) {
    ConfigBlock block;
    if (!MakeConfigBlock(settings, stub.size(), records, &block, error)) return false;
    *out = stub;
    if (!WriteConfigBlock(out, block, error)) return false;
    // Records go out in the order given and directly behind one another, the first at
    // PayloadOffset.
    for (const RecordSpec& r : records) {
        const std::vector<uint8_t> bytes = EncodeRecord(r);
        out->insert(out->end(), bytes.begin(), bytes.end());
    }
    return true;
}

}  // namespace sfx::pack
