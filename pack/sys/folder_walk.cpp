/*
 * Walks a folder tree depth first, sorting what it meets into files, folders and sentences about
 * skipped items. ListFolderTree checks and resolves the root, clears the results and starts
 * TreeWalker, whose Walk hands each entry to Entry; that recurses into folders or calls Add, Link
 * or Skip. The first read failure sets *error and returns false through every level, so the lists
 * are then partial. IsInsideFolder shares the Below test, which needs both paths resolved
 * beforehand.
 */
#include "pack/sys/folder_walk.h"

#include <filesystem>
#include <system_error>

#include "pack/sys/file.h"

namespace fs = std::filesystem;

namespace sfx::pack {

namespace {

std::string Reason(const std::error_code& ec) { return ec.message(); }

// Whether path (resolved) is root or lies below it (resolved).
bool Below(const fs::path& path, const fs::path& root) {
    // Compares whole path parts, not text: /a/bc is not below /a/b, because bc differs from b,
    // while /a/b/c is, and so is /a/b itself.
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

// Walks one folder of the tree; parts are the folder's parts below the root.
class TreeWalker {
public:
    TreeWalker(const fs::path& resolvedRoot, FolderWalk* walk, std::vector<FoundFile>* files)
        : resolvedRoot_(resolvedRoot), walk_(walk), files_(files) {}

    bool Walk(const fs::path& folder, std::vector<std::string>* parts, std::string* error) {
        walk_->folders.push_back(folder.u8string());
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        // Empty means that the system lists no entry; a folder whose entries are all excluded or
        // skipped does not count.
        if (!ec && it == fs::directory_iterator()) walk_->emptyFolders.push_back(folder.u8string());
        // A failed open or increment sets ec and leaves the end iterator, so the loop stops and
        // the test after it tells an error from a normal end.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            parts->push_back(it->path().filename().u8string());
            const bool ok = Entry(it->path(), parts, error);
            // Popped before ok is tested, so parts is back to this folder's own on success and
            // failure alike. For a/b.txt it grows to {a}, then {a, b.txt}.
            parts->pop_back();
            if (!ok) return false;
        }
        if (ec) {
            *error = "cannot read " + folder.u8string() + ": " + Reason(ec);
            return false;
        }
        return true;
    }

private:
    bool Entry(const fs::path& path, std::vector<std::string>* parts, std::string* error) {
        std::error_code ec;
        // symlink_status does not follow links, so a link to a folder goes to Link and is not
        // descended into; a cycle of links cannot trap the walk.
        const fs::file_status st = fs::symlink_status(path, ec);
        if (ec) {
            *error = "cannot read " + path.u8string() + ": " + Reason(ec);
            return false;
        }
        // Asked before the type is acted on: an excluded folder is neither opened nor listed, and
        // an excluded link leaves no sentence in skipped. A link is passed as no folder, whatever
        // it leads to.
        if (walk_->excluded && walk_->excluded(*parts, fs::is_directory(st))) return true;
        if (fs::is_directory(st)) return Walk(path, parts, error);
        if (fs::is_regular_file(st)) return Add(path, *parts, error);
        if (fs::is_symlink(st)) return Link(path, *parts, error);
        Skip(path, "a special file (FIFO, socket or device)");
        return true;
    }

    // A link to a regular file inside the folder is packed under the link's
    // name; every other link is skipped.
    bool Link(const fs::path& path, const std::vector<std::string>& parts, std::string* error) {
        std::error_code ec;
        const fs::path target = fs::canonical(path, ec);
        if (ec) {
            Skip(path, "a symbolic link that leads nowhere");
            return true;
        }
        if (!Below(target, resolvedRoot_)) {
            Skip(path, "a symbolic link that leads out of the folder");
            return true;
        }
        const fs::file_status st = fs::status(target, ec);
        if (!ec && fs::is_regular_file(st)) return Add(path, parts, error);
        Skip(path, fs::is_directory(st) ? "a symbolic link to a folder"
                                        : "a symbolic link to a special file");
        return true;
    }

    bool Add(const fs::path& path, const std::vector<std::string>& parts, std::string* error) {
        FoundFile f;
        f.path = path.u8string();
        f.parts = parts;
        std::error_code ec;
        // file_size follows links, so a link gets its target's size, while path and parts keep the
        // link's own name.
        f.size = fs::file_size(path, ec);
        if (ec || !ModificationTime(f.path, &f.modified)) {
            *error = "cannot read " + f.path + ": " + (ec ? Reason(ec) : SystemReason());
            return false;
        }
        files_->push_back(std::move(f));
        return true;
    }

    void Skip(const fs::path& path, const char* what) {
        walk_->skipped.push_back(path.u8string() + " is " + what + ": not packed");
    }

    const fs::path resolvedRoot_;
    FolderWalk* walk_;
    std::vector<FoundFile>* files_;
};

}  // namespace

bool ListFolderTree(const std::string& dir, FolderWalk* walk, std::vector<FoundFile>* files,
                    std::string* error) {
    std::error_code ec;
    const fs::path root = fs::u8path(dir);
    const fs::file_status st = fs::status(root, ec);
    if (ec) {
        *error = "cannot read " + dir + ": " + Reason(ec);
        return false;
    }
    if (!fs::is_directory(st)) {
        *error = dir + " is not a folder: give the folder whose files are to be packed";
        return false;
    }
    const fs::path resolved = fs::canonical(root, ec);
    if (ec) {
        *error = "cannot read " + dir + ": " + Reason(ec);
        return false;
    }
    files->clear();
    walk->skipped.clear();
    walk->folders.clear();
    walk->emptyFolders.clear();
    std::vector<std::string> parts;
    return TreeWalker(resolved, walk, files).Walk(root, &parts, error);
}

bool IsInsideFolder(const std::string& path, const std::string& dir) {
    std::error_code ec;
    const fs::path resolvedDir = fs::canonical(fs::u8path(dir), ec);
    if (ec) return false;
    // weakly_canonical resolves the leading part that exists and normalizes the rest, which lets
    // path name a file still to be created.
    const fs::path resolvedPath = fs::weakly_canonical(fs::absolute(fs::u8path(path), ec), ec);
    return !ec && Below(resolvedPath, resolvedDir);
}

}  // namespace sfx::pack
