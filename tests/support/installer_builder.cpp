#include "support/installer_builder.h"

#include <gtest/gtest.h>

#include "format/payload_record.h"
#include "pack/pe_resource.h"
#include "support/build_paths.h"
#include "support/files.h"

namespace sfx::test {

namespace {

std::vector<uint8_t> Assemble(const std::vector<uint8_t>& stub,
                              const pack::InstallerSettings& settings,
                              const std::vector<pack::RecordSpec>& records) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(pack::AssembleInstaller(stub, settings, records, &out, &error)) << error;
    return out;
}

}  // namespace

pack::RecordSpec FileRecord(const std::string& name, const std::string& content,
                            uint16_t dosDate, uint16_t dosTime, bool store) {
    pack::RecordSpec r;
    r.name = name;
    r.dosDateTime = MakeRecordDosDateTime(dosDate, dosTime);
    const size_t slash = name.rfind('\\');
    const std::string member = slash == std::string::npos ? name : name.substr(slash + 1);
    pack::ArchiveOptions options;
    options.store = store;
    r.archive = pack::MakeMemberArchive(member, reinterpret_cast<const uint8_t*>(content.data()),
                                        content.size(), dosDate, dosTime, options);
    return r;
}

pack::RecordSpec MakeRecord(const std::string& name, const std::vector<uint8_t>& content) {
    return FileRecord(name, std::string(content.begin(), content.end()), MakeDosDate(2024, 5, 17),
                      MakeDosTime(13, 45, 30));
}

BuiltInstaller BuildInstaller(const pack::InstallerSettings& settings,
                              const std::vector<pack::RecordSpec>& records) {
    BuiltInstaller built;
    built.bytes = Assemble(MakeFakeStub(), settings, records);
    pack::ResourceLocation location;
    std::string error;
    EXPECT_TRUE(pack::FindConfigResource(built.bytes.data(), built.bytes.size(), &location, &error))
        << error;
    built.blockOffset = location.fileOffset;
    return built;
}

const std::vector<uint8_t>& StubImage() {
    static std::vector<uint8_t> image;
    if (image.empty()) {
        std::string error;
        if (!pack::LoadStub(StubPath(), &image, &error)) ADD_FAILURE() << error;
    }
    return image;
}

std::vector<uint8_t> InstallerBytes(const pack::InstallerSettings& settings,
                                    const std::vector<pack::RecordSpec>& records) {
    return Assemble(StubImage(), settings, records);
}

void WriteInstaller(const std::string& path, const pack::InstallerSettings& settings,
                    const std::vector<pack::RecordSpec>& records) {
    WriteBytes(path, InstallerBytes(settings, records));
}

void SetConfigBlock(std::vector<uint8_t>* image, const ConfigBlock& block) {
    std::string error;
    EXPECT_TRUE(pack::WriteConfigBlock(image, block, &error)) << error;
}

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
