/*
 * Builds whole installers in memory from a stub image, settings and one-member ZIP records, and
 * reads or rewrites the configuration block inside such an image. FileRecord makes the archives,
 * and AssembleInstaller writes stub, records, block and checksum in that order through one sink.
 * AssembleInstaller and WriteConfigBlock hand a refusal back as false with an error text, while
 * the wrappers around them record it as a non-fatal test failure and carry on.
 */
#include "support/installer_builder.h"

#include <gtest/gtest.h>

#include "format/payload_record.h"
#include "pack/installer/stub.h"
#include "pack/pe/pe_resource.h"
#include "pack/write/member.h"
#include "pack/write/record_writer.h"
#include "pack/write/sink.h"
#include "support/build_paths.h"
#include "support/files.h"

namespace sfx::test {

namespace {

// The record writer's view of a record: its name, time and a stand-in for
// the source file that messages name.
struct RecordItem {
    pack::SourceFile file;
    pack::Item item;

    explicit RecordItem(const RecordSpec& r) {
        file.path = r.name;
        // This is the size of the finished archive, not of the content packed in it.
        file.size = r.archive.size();
        // The item points at the member beside it, so a copied RecordItem would still point into
        // the object it was copied from.
        item.file = &file;
        item.name = r.name;
        item.dosDate = RecordDosDate(r.dosDateTime);
        item.dosTime = RecordDosTime(r.dosDateTime);
    }
};

// After a refusal the result is empty, because AssembleInstaller fills out only as its last step;
// EXPECT_TRUE does not stop the test.
std::vector<uint8_t> Assemble(const std::vector<uint8_t>& stub,
                              const pack::InstallerSettings& settings,
                              const std::vector<RecordSpec>& records) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(AssembleInstaller(stub, settings, records, &out, &error)) << error;
    return out;
}

}  // namespace

std::vector<uint8_t> MakeMemberArchive(const std::string& memberName, const uint8_t* content,
                                       size_t size, uint16_t dosDate, uint16_t dosTime,
                                       const pack::ArchiveOptions& options) {
    const pack::Compressed c = pack::CompressContent(
        memberName, dosDate, dosTime, std::vector<uint8_t>(content, content + size), options);
    // The local header and the central directory both come from c.header, so they describe the
    // member alike.
    std::vector<uint8_t> archive = pack::LocalHeader(c.header);
    archive.insert(archive.end(), c.data.begin(), c.data.end());
    const std::vector<uint8_t> central = pack::CentralDirectory(c.header);
    archive.insert(archive.end(), central.begin(), central.end());
    return archive;
}

RecordSpec FileRecord(const std::string& name, const std::string& content, uint16_t dosDate,
                      uint16_t dosTime, bool store) {
    RecordSpec r;
    r.name = name;
    r.dosDateTime = MakeRecordDosDateTime(dosDate, dosTime);
    // The record keeps the full name, but the member is named by what follows the last backslash:
    // SUB\B.TXT holds a member B.TXT, and A.TXT keeps its name.
    const size_t slash = name.rfind('\\');
    const std::string member = slash == std::string::npos ? name : name.substr(slash + 1);
    pack::ArchiveOptions options;
    options.store = store;
    r.archive = MakeMemberArchive(member, reinterpret_cast<const uint8_t*>(content.data()),
                                  content.size(), dosDate, dosTime, options);
    return r;
}

RecordSpec MakeRecord(const std::string& name, const std::vector<uint8_t>& content) {
    // The bytes pass through a string built by length, so zero bytes in the content survive.
    return FileRecord(name, std::string(content.begin(), content.end()), MakeDosDate(2024, 5, 17),
                      MakeDosTime(13, 45, 30));
}

std::vector<RecordSpec> SmallPayload() {
    return {FileRecord("A.TXT", "alpha\r\n"), FileRecord("SUB\\B.TXT", "beta\r\n")};
}

// Settings, resource and PE facts are checked before anything is written, and out is left
// untouched on every failure.
bool AssembleInstaller(const std::vector<uint8_t>& stub, const pack::InstallerSettings& settings,
                       const std::vector<RecordSpec>& records, std::vector<uint8_t>* out,
                       std::string* error) {
    pack::ResourceLocation block;
    pack::PeFacts facts;
    if (!pack::CheckSettings(settings, error) ||
        !pack::FindConfigResource(stub.data(), stub.size(), &block, error) ||
        !pack::ReadPeFacts(stub.data(), stub.size(), &facts, error)) {
        return false;
    }
    // The records start right behind the stub, so its size is also the writer's first offset.
    const auto stubSize = static_cast<int64_t>(stub.size());
    pack::MemorySink sink;
    pack::PackProgress progress;
    pack::RecordWriter writer(&sink, stubSize, pack::ArchiveOptions(), &progress);
    // The stub must go in first: the writer counts from stubSize, and the offsets found in the
    // stub hold for the finished image only while the stub lies at its start.
    if (!sink.Write(stub.data(), stub.size(), error)) return false;
    for (const RecordSpec& r : records) {
        const RecordItem record(r);
        if (!writer.WriteRecord(record.item, {{r.archive.data(), r.archive.size()}}, error)) {
            return false;
        }
    }
    // The block comes after the records because it takes their totals from the writer. The
    // checksum comes last because it covers the image with the block in place.
    if (!pack::WriteBlock(settings, block, stubSize, static_cast<int64_t>(records.size()), writer,
                          &sink, error) ||
        !pack::WritePeChecksum(&sink, writer.offset(), facts.checksumOffset, error)) {
        return false;
    }
    *out = sink.Take();
    return true;
}

BuiltInstaller BuildInstaller(const pack::InstallerSettings& settings,
                              const std::vector<RecordSpec>& records) {
    BuiltInstaller built;
    built.bytes = Assemble(MakeFakeStub(), settings, records);
    pack::ResourceLocation location;
    std::string error;
    EXPECT_TRUE(pack::FindConfigResource(built.bytes.data(), built.bytes.size(), &location, &error))
        << error;
    built.blockOffset = location.fileOffset;
    return built;
}

// The stub is loaded once and shared by reference; while the image is still empty, the next call
// tries again. Callers that change it work on a copy.
const std::vector<uint8_t>& StubImage() {
    static std::vector<uint8_t> image;
    if (image.empty()) {
        std::string error;
        if (!pack::LoadStub(StubPath(), &image, &error)) ADD_FAILURE() << error;
    }
    return image;
}

std::vector<uint8_t> InstallerBytes(const pack::InstallerSettings& settings,
                                    const std::vector<RecordSpec>& records) {
    return Assemble(StubImage(), settings, records);
}

void WriteInstaller(const std::string& path, const pack::InstallerSettings& settings,
                    const std::vector<RecordSpec>& records) {
    WriteBytes(path, InstallerBytes(settings, records));
}

// Works out the totals from the records alone, without writing an installer, so that a test can
// have the block by itself.
bool MakeConfigBlock(const pack::InstallerSettings& settings, size_t stubSize,
                     const std::vector<RecordSpec>& records, ConfigBlock* block,
                     std::string* error) {
    // This counts up to the end of the installer, not just the payload, hence the start at
    // stubSize.
    int64_t size = static_cast<int64_t>(stubSize);
    int64_t chunks = 0;
    for (const RecordSpec& r : records) {
        // A 9-byte name with a 120-byte archive adds 129 bytes plus the two fixed field sizes.
        size += static_cast<int64_t>(kRecordLengthFieldSize + r.name.size() +
                                     kRecordTailFieldsSize + r.archive.size());
        chunks += ChunkCount(static_cast<int32_t>(r.archive.size()));
    }
    return pack::MakeConfigBlockFromTotals(settings, static_cast<int64_t>(stubSize),
                                           static_cast<int64_t>(records.size()), size, chunks,
                                           block, error);
}

bool WriteConfigBlock(std::vector<uint8_t>* image, const ConfigBlock& block, std::string* error) {
    pack::ResourceLocation location;
    if (!pack::FindConfigResource(image->data(), image->size(), &location, error)) return false;
    // The encoder gets only a pointer and no length, so the size is checked first; on a mismatch
    // the image stays as it was.
    if (location.size != kConfigResourceSize) {
        *error = "the configuration block resource is " + std::to_string(location.size) +
                 " bytes, not " + std::to_string(kConfigResourceSize);
        return false;
    }
    EncodeConfigResource(block, image->data() + location.fileOffset);
    return true;
}

void SetConfigBlock(std::vector<uint8_t>* image, const ConfigBlock& block) {
    std::string error;
    EXPECT_TRUE(WriteConfigBlock(image, block, &error)) << error;
}

// Without a configuration resource the test fails and the caller gets a zeroed block.
ConfigBlock GetConfigBlock(const std::vector<uint8_t>& image) {
    ConfigBlock block = {};
    pack::ResourceLocation location;
    std::string error;
    if (!pack::FindConfigResource(image.data(), image.size(), &location, &error)) {
        ADD_FAILURE() << error;
        return block;
    }
    DecodeConfigBlock(image.data() + location.fileOffset, &block);
    return block;
}

}  // namespace sfx::test
