/*
 * Turns a folder walk into a sorted list of files to pack. The walk asks a callback about
 * exclusions, and its findings move into the caller's selection; each found file then gets a
 * checked backslash name and a DOS date and time. One refused name fails the whole listing.
 */
#include "pack/write/source_tree.h"

#include <algorithm>
#include <ctime>

#include "format/safe_name.h"
#include "pack/sys/clock.h"
#include "pack/sys/folder_walk.h"
#include "pack/text/dos_time.h"
#include "pack/text/glob.h"

namespace sfx::pack {

namespace {

// The name a found file gets in the installer: its parts joined with
// backslashes, refused when a part holds a backslash itself or the whole
// could not be extracted safely.
bool NameInInstaller(const FoundFile& f, std::string* name, std::string* error) {
    name->clear();
    for (const std::string& part : f.parts) {
        // Checked per part, before joining: afterwards a backslash inside a name would look like a
        // separator, and a file "a\b" would pass for b in folder a.
        if (part.find('\\') != std::string::npos) {
            *error = "the file name " + f.path +
                     " holds a backslash, which Windows reads as a folder separator";
            return false;
        }
        if (!name->empty()) *name += '\\';
        *name += part;
    }
    if (!IsSafeRelativePath(name->c_str())) {
        *error = "the file name " + f.path + " cannot be extracted safely";
        return false;
    }
    return true;
}

}  // namespace

bool ListSourceFiles(const std::string& dir, std::vector<SourceFile>* files, std::string* error) {
    SourceSelection selection;
    return ListSourceFiles(dir, &selection, files, error);
}

bool ListSourceFiles(const std::string& dir, SourceSelection* selection,
                     std::vector<SourceFile>* files, std::string* error) {
    std::vector<FoundFile> found;
    FolderWalk walk;
    const std::vector<std::string>& patterns = selection->excludes;
    std::vector<bool> used(patterns.size(), false);
    walk.excluded = [&patterns, &used](const std::vector<std::string>& parts, bool isFolder) {
        size_t which = 0;
        if (!IsExcluded(patterns, parts, isFolder, &which)) return false;
        used[which] = true;
        return true;
    };
    const bool listed = ListFolderTree(dir, &walk, &found, error);
    // Handed over before listed is tested, so the caller gets what the walk recorded even when it
    // failed; files is still untouched then.
    selection->skipped = std::move(walk.skipped);
    selection->folders = std::move(walk.folders);
    selection->emptyFolders = std::move(walk.emptyFolders);
    selection->unusedExcludes.clear();
    for (size_t i = 0; i < patterns.size(); ++i) {
        if (!used[i]) selection->unusedExcludes.push_back(patterns[i]);
    }
    selection->timesBefore1980 = selection->timesAfter2107 = 0;
    if (!listed) return false;
    files->clear();
    for (const FoundFile& f : found) {
        SourceFile file;
        if (!NameInInstaller(f, &file.relativeName, error)) return false;
        file.path = f.path;
        file.size = f.size;
        std::tm local;
        const bool known = LocalTime(f.modified, &local);
        // tm_year counts from 1900, so 80 is 1980 and 207 is 2107. A time that cannot be converted
        // counts as before 1980.
        if (!known || local.tm_year < 80) ++selection->timesBefore1980;
        if (known && local.tm_year > 207) ++selection->timesAfter2107;
        ToDosDateTime(known ? &local : nullptr, &file.dosDate, &file.dosTime);
        files->push_back(std::move(file));
    }
    // Makes the order independent of the walk's. Bytes are compared, so "B" comes before "a", and
    // "a.txt" before "a\b".
    std::sort(files->begin(), files->end(), [](const SourceFile& a, const SourceFile& b) {
        return a.relativeName < b.relativeName;
    });
    return true;
}

}  // namespace sfx::pack
