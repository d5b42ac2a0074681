/*
 * Turns listed source files into the items that the writers work from, refusing a file whose size
 * or name the installer cannot hold. MakeItems keeps the order of the list and stops at the first
 * refusal, so item i belongs to file i. Each item keeps a pointer into the caller's list, which
 * must outlive the items and must not be reallocated meanwhile.
 */
#include "pack/write/pack_plan.h"

#include "format/payload_record.h"
#include "pack/text/windows_name.h"

namespace sfx::pack {

namespace {

constexpr uint64_t kMaxSourceSize = 0x80000000ull;  // 2 GiB: not representable

}  // namespace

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
    // For "docs\a.txt" the member is "a.txt"; a name without a backslash is its own member name.
    const size_t slash = converted.rfind('\\');
    item->member = slash == std::string::npos ? converted : converted.substr(slash + 1);
    // Moved only now, because the record name and the member name are both built from converted.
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

}  // namespace sfx::pack
