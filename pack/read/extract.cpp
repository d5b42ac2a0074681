#include "pack/read/extract.h"

#include <memory>
#include <string>
#include <vector>

#include "pack/read/installer_reader.h"
#include "pack/sys/extract_folder.h"
#include "pack/text/codepage.h"
#include "pack/text/dos_time.h"

namespace sfx::pack {

namespace {

// The parts of a relative folder, split at backslashes and slashes (both
// separate folders on Windows); empty and "." parts name no folder.
std::vector<std::string> FolderParts(const std::string& relativeDir) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : relativeDir + "\\") {
        if (c == '\\' || c == '/') {
            if (!part.empty() && part != ".") parts.push_back(Cp1252ToUtf8(part));
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

// Creates the file of a solid entry where the stub would put it.
bool NewSolidFile(const std::string& dir, const SolidFileInfo& f, ExtractFolder* folder,
                  std::string* error) {
    if (!folder->OpenRoot(dir, error)) return false;
    for (const std::string& part : FolderParts(f.relativeDir)) {
        if (!folder->Enter(part, error)) return false;
    }
    return folder->NewFile(Cp1252ToUtf8(f.fileName), error);
}

bool CloseSolidFile(const SolidFileInfo& f, bool keep, ExtractFolder* folder, std::string* error) {
    std::tm local;
    const bool timed = FromDosDateTime(RecordDosDate(f.entry.DosDateTime),
                                       RecordDosTime(f.entry.DosDateTime), &local);
    return folder->CloseFile(keep, timed ? &local : nullptr, error);
}

// The most of an original's bytes held in memory for its copies; the copies
// of a larger one are written alongside it instead, all open at once.
constexpr uint64_t kHeldOriginalBytes = 16u << 20;

// The solid payload: every name is checked when it is opened, before
// anything is written; then the streams are decoded once, straight into the
// files in table order. A copy (a duplicate entry) is written with its
// original: from the original's bytes held in memory when it is small,
// alongside it otherwise, so that memory stays bounded whatever the sizes.
bool ExtractSolid(InstallerReader* reader, const std::string& dir, ExtractSummary* summary,
                  std::string* error) {
    SolidPayloadReader solid;
    if (!reader->OpenSolid(&solid, error)) return false;
    const std::vector<SolidFileInfo>& files = solid.files();
    std::vector<std::vector<uint32_t>> copies(files.size());
    for (const SolidFileInfo& f : files) {
        if (f.entry.Original != kSolidNoOriginal) copies[f.entry.Original].push_back(f.index);
    }
    ExtractFolder folder;
    bool open = false;
    std::vector<uint8_t> held;  // the bytes of a small original with copies
    std::vector<std::unique_ptr<ExtractFolder>> alongside;  // the copies of a large one
    const auto written = [&](const SolidFileInfo& f) {
        ++summary->files;
        summary->bytes += f.entry.Size;
    };
    const auto start = [&](uint32_t index, std::string* e) {
        if (!NewSolidFile(dir, files[index], &folder, e)) return false;
        open = true;
        held.clear();
        if (files[index].entry.Size <= kHeldOriginalBytes) return true;
        for (uint32_t c : copies[index]) {
            alongside.push_back(std::make_unique<ExtractFolder>());
            if (!NewSolidFile(dir, files[c], alongside.back().get(), e)) return false;
        }
        return true;
    };
    const auto data = [&](uint32_t index, const uint8_t* bytes, size_t size, std::string* e) {
        if (!open && !start(index, e)) return false;
        if (alongside.empty() && !copies[index].empty()) held.insert(held.end(), bytes, bytes + size);
        for (const std::unique_ptr<ExtractFolder>& copy : alongside) {
            if (!copy->Write(bytes, size, e)) return false;
        }
        return folder.Write(bytes, size, e);
    };
    const auto done = [&](uint32_t index, std::string* e) {
        // An empty file has no bytes: it is created here.
        if (!open && !start(index, e)) return false;
        open = false;
        if (!CloseSolidFile(files[index], true, &folder, e)) return false;
        written(files[index]);
        for (size_t k = 0; k < copies[index].size(); ++k) {
            const SolidFileInfo& c = files[copies[index][k]];
            if (alongside.empty()) {
                ExtractFolder copy;
                std::string ignored;
                if (!NewSolidFile(dir, c, &copy, e)) return false;
                if (!copy.Write(held.data(), held.size(), e)) {
                    CloseSolidFile(c, false, &copy, &ignored);
                    return false;
                }
                if (!CloseSolidFile(c, true, &copy, e)) return false;
            } else if (!CloseSolidFile(c, true, alongside[k].get(), e)) {
                return false;
            }
            written(c);
        }
        held.clear();
        alongside.clear();
        return true;
    };
    if (solid.Expand(data, done, error)) return true;
    // The files being written when the stream failed are not kept (the
    // copies written alongside go with their folders' destructors).
    std::string ignored;
    if (open) CloseSolidFile(files[0], false, &folder, &ignored);
    return false;
}

}  // namespace

bool ExtractInstaller(const std::string& path, const std::string& dir, ExtractSummary* summary,
                      std::string* error) {
    *summary = ExtractSummary();
    InstallerReader reader;
    if (!reader.Open(path, error) || !reader.CheckBlock(error)) return false;
    if (reader.IsSolid()) return ExtractSolid(&reader, dir, summary, error);

    // Every record is checked before anything is written.
    // Grown record by record: RecordCount is the file's word only.
    std::vector<RecordInfo> records;
    RecordTotals totals;
    if (!reader.WalkRecords(
            [&records](const RecordInfo& r) {
                records.push_back(r);
                return true;
            },
            &totals, error) ||
        !reader.CheckTotalChunks(totals, error)) {
        return false;
    }

    for (const RecordInfo& r : records) {
        ExtractFolder folder;
        if (!folder.OpenRoot(dir, error)) return false;
        for (const std::string& part : FolderParts(r.relativeDir)) {
            if (!folder.Enter(part, error)) return false;
        }
        const std::string name = Cp1252ToUtf8(r.member.name);
        if (!folder.NewFile(name, error)) return false;
        std::string why;
        const bool expanded = reader.ExpandMember(
            r, [&](const uint8_t* data, size_t size) { return folder.Write(data, size, &why); },
            error);
        std::tm local;
        const bool timed = FromDosDateTime(RecordDosDate(r.head.DosDateTime),
                                           RecordDosTime(r.head.DosDateTime), &local);
        std::string closing;
        const bool closed = folder.CloseFile(expanded, timed ? &local : nullptr, &closing);
        if (!expanded) {
            if (!why.empty()) *error = why;
            return false;
        }
        if (!closed) {
            *error = closing;
            return false;
        }
        if (FoldCase1252(r.member.name) != FoldCase1252(r.fileName)) {
            summary->warnings.push_back(DescribeRecord(r) + ": written under its member's name " +
                                        PrintableName(name));
        }
        ++summary->files;
        summary->bytes += r.member.size;
    }
    return true;
}

}  // namespace sfx::pack
