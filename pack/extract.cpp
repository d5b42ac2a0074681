/*
 * Unpacks an installer's files into a folder. The reader first checks the settings block and walks
 * through the records, and only when all of them hold does the writing start. Each file then goes
 * through its own ExtractFolder, with the expanded data passed on piece by piece. A failure during
 * writing ends the run and leaves the files finished before it in place.
 */
#include "pack/extract.h"

#include <string>
#include <vector>

#include "pack/codepage.h"
#include "pack/host.h"
#include "pack/installer_reader.h"
#include "pack/source_tree.h"

namespace sfx::pack {

namespace {

// The parts of a relative folder, split at backslashes and slashes (both
// separate folders on Windows); empty and "." parts name no folder.
std::vector<std::string> FolderParts(const std::string& relativeDir) {
    std::vector<std::string> parts;
    std::string part;
    // The added backslash ends the last part, so "bin\de" gives bin and de with no extra step
    // after the loop.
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
    const ConfigBlock& block = reader.block();

    // Every record is checked before anything is written.
    // Grown record by record: RecordCount is the file's word only.
    std::vector<RecordInfo> records;
    int64_t offset = block.PayloadOffset;
    int64_t chunks = 0;
    for (int i = 1; i <= block.RecordCount; ++i) {
        records.emplace_back();
        if (!reader.ReadRecord(i, offset, &records.back(), error)) return false;
        // Records lie one behind the other: the end of this one is where the next is read.
        offset = records.back().end;
        chunks += ChunkCount(records.back().head.DataSize);
    }
    // Records that take 3 and 2 chunks need a TotalChunks of 5.
    if (chunks != block.TotalChunks) {
        *error = "TotalChunks is " + std::to_string(block.TotalChunks) + "; the records take " +
                 std::to_string(chunks);
        return false;
    }

    for (const RecordInfo& r : records) {
        // Opened anew for each record, because the path of the one before may have led into
        // another folder.
        ExtractFolder folder;
        if (!folder.OpenRoot(dir, error)) return false;
        for (const std::string& part : FolderParts(r.relativeDir)) {
            if (!folder.Enter(part, error)) return false;
        }
        const std::string name = Cp1252ToUtf8(r.member.name);
        if (!folder.NewFile(name, error)) return false;
        std::string why;
        const bool expanded = reader.ExpandMember(
            r,
            [&](const uint8_t* data, size_t size) {
                if (folder.Write(data, size)) return true;
                why = "cannot write " + folder.Describe(name);
                return false;
            },
            error);
        const bool closed = folder.CloseFile(expanded, RecordDosDate(r.head.DosDateTime),
                                             RecordDosTime(r.head.DosDateTime));
        if (!expanded) {
            // A failed write makes the callback return false and so stops the expansion; its own
            // reason then replaces the reader's message.
            if (!why.empty()) *error = why;
            return false;
        }
        if (!closed) {
            *error = "cannot write " + folder.Describe(name);
            return false;
        }
        // Names that differ only in case count as equal and give no warning.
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
