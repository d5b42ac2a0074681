/*
 * Packs a folder into an installer in two phases: checks that write nothing, then one pass that
 * writes the output front to back and patches it. The checks go from the options to the stub, the
 * output path, the folder's files and their names, filling the summary on the way. The writing
 * phase copies the stub, appends the payload as separate records or as solid streams, then
 * overwrites the configuration block and the PE checksum inside the stub. Each step returns false
 * with its sentence in *error, and the chains stop at the first failure.
 */
#include "pack/write/packer.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "format/solid_table.h"
#include "pack/installer/payload_names.h"
#include "pack/installer/stub.h"
#include "pack/pe/pe_resource.h"
#include "pack/sys/file.h"
#include "pack/sys/folder_walk.h"
#include "pack/sys/output_file.h"
#include "pack/write/compress_pool.h"
#include "pack/write/pack_plan.h"
#include "pack/write/record_writer.h"
#include "pack/write/sink.h"
#include "pack/write/solid_pack.h"
#include "pack/write/source_tree.h"

namespace sfx::pack {

namespace {

// The checks of the options that need no files.
bool CheckOptions(const PackOptions& options, std::string* error) {
    if (!CheckSettings(options.settings, error)) return false;
    if (options.method == PayloadMethod::Lzma && !CanWriteSolid()) {
        *error = kNoSolidWriter;
        return false;
    }
    const std::string& prefix = options.settings.pathPrefix;
    // MakeItem joins prefix and name with nothing in between: "App\" and "a.txt" give "App\a.txt",
    // while "App" would give "Appa.txt". An empty prefix is allowed.
    if (!prefix.empty() && prefix.back() != '\\') {
        *error = "the path prefix must end with a backslash (the installer drops its length from "
                 "each folder part, so a file at the top would otherwise lose part of its name)";
        return false;
    }
    return true;
}

// The stub with the identity and the texts written into its resources, where its
// configuration block lies then, and its header facts. A signed stub is
// refused: the records behind it and the block break the signature.
bool LoadStubAndBlock(const std::string& stubPath, const std::string& wantedArchitecture,
                      const IdentitySettings& identity,
                      const std::vector<texts::TextSet>& texts, std::vector<uint8_t>* stub,
                      ResourceLocation* block, PeFacts* facts, PackSummary* summary,
                      std::string* error) {
    // LoadStub has found and checked the block's placeholder already.
    if (!LoadStub(stubPath, stub, error)) return false;
    if (!ReadPeFacts(stub->data(), stub->size(), facts, error)) {
        *error = "cannot use the stub " + stubPath + ": " + *error;
        return false;
    }
    const std::string architecture = MachineName(facts->machine);
    // Recorded before the comparison, so that the summary still tells what the stub is when the
    // architecture is refused.
    summary->stubArchitecture = architecture;
    if (!wantedArchitecture.empty() && architecture != wantedArchitecture) {
        *error = "the stub " + stubPath + " is for " + architecture + ", not for " +
                 wantedArchitecture;
        summary->failure = PackFailure::WrongArchitecture;
        return false;
    }
    if (facts->certificateSize != 0) {
        *error = "the stub " + stubPath +
                 " is signed; packing would break its signature: pack with the unsigned stub "
                 "and sign the installer after packing";
        return false;
    }
    // Identity and texts both edit *stub in place, so its size and the block's position are final
    // only after the two calls. Callers must take stub->size() after this function, not before.
    if (!ApplyIdentity(stub, identity, error)) {
        *error = "cannot give the stub " + stubPath + " the installer's identity: " + *error;
        return false;
    }
    if (!ApplyTexts(stub, texts, error)) {
        *error = "cannot give the stub " + stubPath + " the installer's texts: " + *error;
        return false;
    }
    // The identity may have moved the resources: the block is found anew.
    return FindConfigResource(stub->data(), stub->size(), block, error);
}

// Where the installer may not go: inside the folder being packed (it would
// be packed into itself or replace a file being packed), or over anything
// but a regular file.
bool CheckOutputPlace(const std::string& dir, const std::string& outPath, std::string* error) {
    // The path test comes before the folder is walked; an output outside the folder that is the
    // same file as one inside it is caught later, in ListFilesToPack.
    if (IsInsideFolder(outPath, dir)) {
        *error = "the installer " + outPath + " would be written inside the folder being packed (" +
                 dir + "): write it elsewhere";
        return false;
    }
    return CheckOutputPath(outPath, error);
}

// The files below dir; the installer being written must not be one of them
// (a link or hard link to it).
bool ListFilesToPack(const std::string& dir, const std::string& outPath,
                     SourceSelection* selection, std::vector<SourceFile>* files,
                     std::string* error) {
    if (!ListSourceFiles(dir, selection, files, error)) return false;
    // Compares files rather than paths, since a link below dir can lead to outPath although the
    // two paths look unrelated.
    for (const SourceFile& f : *files) {
        if (SameFile(f.path, outPath)) {
            *error = "the installer " + outPath + " is the packed file " + f.path +
                     ": write it elsewhere";
            return false;
        }
    }
    if (files->empty()) {
        *error = "there is nothing to pack: " + dir + " holds no files" +
                 (selection->excludes.empty() ? "" : " that are not excluded");
        return false;
    }
    return true;
}

// What reading the folder found worth saying: patterns that excluded
// nothing and (when strict) empty folders are warnings; empty folders and
// files' times outside the format's years are notes otherwise.
void AddSelectionMessages(const SourceSelection& selection, const PackOptions& options,
                          const std::string& dir, PackSummary* summary) {
    // The messages are appended, so warnings already in the summary stay in front of them.
    for (const std::string& pattern : selection.unusedExcludes) {
        summary->warnings.push_back("the exclude pattern " + pattern + " matches nothing below " +
                                    dir + " (letters match in either case; a pattern ending in "
                                    "/ matches folders only)");
    }
    for (const std::string& folder : selection.emptyFolders) {
        (options.strict ? summary->warnings : summary->notes)
            .push_back("the folder " + folder + " is empty; the installer holds files only, so "
                       "it will not be created");
    }
    // With a fixed time MakeItem ignores the files' own times, so it does not matter that some
    // were clamped. The return has to stay below the messages about patterns and folders, which
    // apply either way.
    if (options.fixedTime) return;
    const struct {
        size_t count;
        const char* when;
        const char* time;
    } clamped[] = {{selection.timesBefore1980, "before 1980", "1980-01-01 00:00:00"},
                   {selection.timesAfter2107, "after 2107", "2107-12-31 23:59:58"}};
    for (const auto& c : clamped) {
        if (c.count == 0) continue;
        const bool one = c.count == 1;
        // A count of 1 reads "1 file is dated before 1980 ... it gets 1980-01-01 00:00:00"; a
        // count of 3 reads "3 files are ... they get". A count of zero was skipped above.
        summary->notes.push_back(std::to_string(c.count) + (one ? " file is" : " files are") +
                                 " dated " + c.when + ", outside the years an installer can hold: " +
                                 (one ? "it gets " : "they get ") + c.time);
    }
}

// Compresses the items on worker threads and writes them in order.
bool WriteRecords(const std::vector<Item>& items, const PackOptions& options,
                  RecordWriter* writer, PackProgress* progress, std::string* error) {
    // hardware_concurrency may return 0 when the number of cores is unknown; the maximum below
    // then leaves one thread.
    unsigned threads = options.threads != 0 ? options.threads : std::thread::hardware_concurrency();
    threads = std::max(1u, threads);
    CompressPool pool(items, options.archive, threads, options.windowBytes);
    for (size_t i = 0; i < items.size(); ++i) {
        // Results are taken by index, not as they finish, which keeps the records in the order of
        // items whatever the number of threads.
        const Compressed c = pool.Take(i);
        if (!c.error.empty()) {
            *error = c.error;
            return false;
        }
        // A streamed item uses c only for its error; its data is read and written here, on the
        // calling thread.
        const bool written = items[i].streamed ? writer->WriteStreamed(items[i], error)
                                               : writer->Write(items[i], c, error);
        if (!written) return false;
        progress->filesDone = i + 1;
        // WriteStreamed has already moved bytesDone while copying, so adding the size again would
        // count the file twice. From 10 bytes done, a streamed file of 100 leaves 110 before this
        // line and after it.
        progress->bytesDone += items[i].streamed ? 0 : items[i].file->size;
        if (options.progress) options.progress(*progress);
    }
    return true;
}

}  // namespace

// For callers that need only success and *error: the warnings, notes and failure kind are dropped
// with the local summary.
bool PackDirectory(const std::string& stubPath, const std::string& dir,
                   const PackOptions& options, const std::string& outPath, std::string* error) {
    PackSummary summary;
    return PackDirectory(stubPath, dir, options, outPath, &summary, error);
}

// Everything up to the dry-run return only reads and checks; the output file is created after it.
// The items point into files, so that vector must stay unchanged from MakeItems until the last
// record is written.
bool PackDirectory(const std::string& stubPath, const std::string& dir,
                   const PackOptions& options, const std::string& outPath, PackSummary* summary,
                   std::string* error) {
    *summary = PackSummary();
    std::vector<uint8_t> stub;
    ResourceLocation block;
    PeFacts facts;
    SourceSelection selection;
    selection.excludes = options.excludes;
    std::vector<SourceFile> files;
    std::vector<Item> items;
    // Set in advance so that every early return reports a failure. Only the architecture and
    // strict refusals replace it with a kind of their own, and the successful returns reset it to
    // None.
    summary->failure = PackFailure::Other;
    // The stub reads the names in the code page they were converted to; an
    // installer of ASCII names needs none (the same bytes in every one), and
    // stays as it was before the stub could be told.
    IdentitySettings identity = options.identity;
    if (options.codePage == CodePage::Windows1252) identity.nameCodePage = 1252;
    if (!CheckOptions(options, error) ||
        !LoadStubAndBlock(stubPath, options.architecture, identity, options.texts, &stub, &block,
                          &facts, summary, error) ||
        !CheckOutputPlace(dir, outPath, error)) {
        return false;
    }
    // The result is kept instead of returned at once, so that the summary receives the skipped
    // entries, messages and folders even when listing fails.
    const bool listed = ListFilesToPack(dir, outPath, &selection, &files, error);
    // This assignment replaces the list, so it must come before AddSelectionMessages, which
    // appends to it.
    summary->warnings = selection.skipped;
    AddSelectionMessages(selection, options, dir, summary);
    summary->folders = selection.folders;
    for (const SourceFile& f : files) summary->packed.push_back({f.relativeName, f.path, f.size});
    if (!listed || !MakeItems(files, options, &items, error)) return false;
    std::vector<std::string> relativeNames;
    PackProgress progress;
    progress.filesTotal = items.size();
    for (const Item& item : items) {
        // The names go in without the path prefix; CheckPayloadNames gets that through the
        // settings.
        relativeNames.push_back(item.relative);
        progress.bytesTotal += item.file->size;
    }
    for (std::string& w : CheckPayloadNames(options.settings, relativeNames)) {
        summary->warnings.push_back(std::move(w));
    }
    // Stands before the dry-run return, so a strict dry run fails on the same warnings as a real
    // one.
    if (options.strict && !summary->warnings.empty()) {
        *error = "the warnings above are failures when strict; nothing was written";
        summary->failure = PackFailure::WarningsWhenStrict;
        return false;
    }
    summary->stubSize = static_cast<int64_t>(stub.size());
    summary->files = items.size();
    summary->inputBytes = progress.bytesTotal;
    // The counts and stub size are filled in by now; installerSize stays 0, as it is known only
    // after writing.
    if (options.dryRun) {
        summary->failure = PackFailure::None;
        return true;
    }

    const auto stubSize = static_cast<int64_t>(stub.size());
    OutputFile file;
    FileSink out(&file);
    if (options.method == PayloadMethod::Lzma) {
        SolidTotals totals;
        // The order matters: the payload's offsets start at stubSize, so the stub goes first; the
        // block needs the totals of the payload; the checksum reads back the whole file, block
        // included. Commit is last, so an unfinished installer does not take the place of outPath.
        if (!file.Create(outPath, error) || !out.Write(stub.data(), stub.size(), error) ||
            !WriteSolidItems(items, options, &out, stubSize, &progress, &totals, error) ||
            !WriteBlockFromTotals(options.settings, block, stubSize,
                                  static_cast<int64_t>(items.size()), totals.end, totals.chunks,
                                  kSolidFormatVersion, &out, error) ||
            !WritePeChecksum(&out, totals.end, facts.checksumOffset, error) ||
            !file.Commit(error)) {
            return false;
        }
        summary->failure = PackFailure::None;
        summary->installerSize = totals.end;
        return true;
    }
    // The writer starts counting at the end of the stub and shares progress with WriteRecords,
    // which reads and extends the same byte count.
    RecordWriter writer(&out, stubSize, options.archive, &progress, options.progress);
    // The same order as for the solid payload, with the totals kept by writer instead of
    // SolidTotals.
    if (!file.Create(outPath, error) || !out.Write(stub.data(), stub.size(), error) ||
        !WriteRecords(items, options, &writer, &progress, error) ||
        !WriteBlock(options.settings, block, stubSize, static_cast<int64_t>(items.size()), writer,
                    &out, error) ||
        !WritePeChecksum(&out, writer.offset(), facts.checksumOffset, error) ||
        !file.Commit(error)) {
        return false;
    }
    summary->failure = PackFailure::None;
    // The block and checksum overwrite bytes in place, so the offset after the last record is the
    // file's size: a stub of 1000 bytes and one record with a head of 30 and data of 500 give
    // 1530.
    summary->installerSize = writer.offset();
    return true;
}

}  // namespace sfx::pack
