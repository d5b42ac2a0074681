#include "pack/read/extract.h"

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

}  // namespace

bool ExtractInstaller(const std::string& path, const std::string& dir, ExtractSummary* summary,
                      std::string* error) {
    *summary = ExtractSummary();
    InstallerReader reader;
    if (!reader.Open(path, error) || !reader.CheckBlock(error)) return false;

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
