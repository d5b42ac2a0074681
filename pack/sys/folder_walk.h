// The regular files below a folder, and whether a path lies inside one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sfx::pack {

// A regular file found below a folder.
struct FoundFile {
    std::string path;                // the folder's path joined with the parts
    std::vector<std::string> parts;  // the folders and the name below the folder
    uint64_t size = 0;
    int64_t modified = 0;            // last modification, seconds since 1970 UTC
};

// How ListFolderTree walks a folder.
struct FolderWalk {
    // Whether an item (its parts below the folder; a folder or not) is left
    // out, with everything below it.
    std::function<bool(const std::vector<std::string>& parts, bool isFolder)> excluded;
    // Items that are not packed, each a sentence naming the path and why:
    // symbolic links that lead to a folder, out of the folder or nowhere,
    // and special files (FIFOs, sockets, devices).
    std::vector<std::string> skipped;
    // Filled in: every folder walked (the folder itself first), and those
    // among them that hold nothing at all, as paths.
    std::vector<std::string> folders, emptyFolders;
};

// Every regular file below dir, at any depth, in the order the system lists
// them. A symbolic link to a regular file inside dir is followed; any other
// link and any special file is skipped and named in walk->skipped. Fails
// with a sentence naming the path and the system's reason when dir is no
// folder or anything below it cannot be read.
bool ListFolderTree(const std::string& dir, FolderWalk* walk, std::vector<FoundFile>* files,
                    std::string* error);

// Whether path (which need not exist) lies inside the folder dir or is it,
// both resolved through links.
bool IsInsideFolder(const std::string& path, const std::string& dir);

}  // namespace sfx::pack
