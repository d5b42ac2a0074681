#include "pack/packer.h"

#include <fstream>
#include <iterator>

#include "format/payload_record.h"
#include "pack/source_tree.h"

namespace sfx::pack {

namespace {

constexpr uint64_t kMaxFileSize = 0x7FFFFFFF;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *error = "cannot read " + path;
        return false;
    }
    return true;
}

}  // namespace

bool PackDirectory(const std::string& stubPath, const std::string& dir,
                   const PackOptions& options, const std::string& outPath, std::string* error) {
    if (!CheckSettings(options.settings, error)) return false;
    std::vector<uint8_t> stub;
    if (!LoadStub(stubPath, &stub, error)) return false;
    std::vector<SourceFile> files;
    if (!ListSourceFiles(dir, &files, error)) return false;

    std::vector<RecordSpec> records;
    records.reserve(files.size());
    for (const SourceFile& f : files) {
        if (f.size >= kMaxFileSize) {
            *error = f.path + " is 2 GiB or larger";
            return false;
        }
        const std::string name = options.settings.pathPrefix + f.relativeName;
        if (name.size() > static_cast<size_t>(kMaxRecordNameLength)) {
            *error = "the name " + name + " is longer than 260 bytes";
            return false;
        }
        std::vector<uint8_t> content;
        if (!ReadWholeFile(f.path, &content, error)) return false;
        const size_t slash = f.relativeName.rfind('\\');
        const std::string member =
            slash == std::string::npos ? f.relativeName : f.relativeName.substr(slash + 1);
        RecordSpec r;
        r.name = name;
        r.dosDateTime = MakeRecordDosDateTime(f.dosDate, f.dosTime);
        r.archive = MakeMemberArchive(member, content.data(), content.size(), f.dosDate,
                                      f.dosTime, options.archive);
        records.push_back(std::move(r));
    }

    std::vector<uint8_t> installer;
    if (!AssembleInstaller(stub, options.settings, records, &installer, error)) return false;
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        *error = "cannot create " + outPath;
        return false;
    }
    out.write(reinterpret_cast<const char*>(installer.data()),
              static_cast<std::streamsize>(installer.size()));
    out.close();
    if (!out) {
        *error = "cannot write " + outPath;
        return false;
    }
    return true;
}

}  // namespace sfx::pack
