/*
 * Builds an ordered list of candidate stub paths from the program's own directory and takes the
 * first one that is a regular file. The failure message is joined from the same list, so it names
 * the places that were tried, in that order.
 */
#include "pack/cli/default_stub.h"

#include <vector>

#include "pack/sys/file.h"
#include "pack/sys/process.h"

namespace sfx::pack {

namespace {

std::vector<std::string> Places(const std::string& arch) {
    const std::string here = OwnDirectory();
    const std::string name = "sfxstub-" + arch + ".exe";
    return {JoinPath(here, {"..", "share", "sfxpack", name}), JoinPath(here, {name}),
            JoinPath(here, {"..", arch == "x64" ? "win64" : "win32", "sfxstub.exe"})};
}

}  // namespace

bool FindDefaultStub(const std::string& arch, std::string* path) {
    for (const std::string& candidate : Places(arch)) {
        if (IsRegularFile(candidate)) {
            *path = candidate;
            return true;
        }
    }
    return false;
}

std::string DefaultStubPlaces(const std::string& arch) {
    std::string text;
    for (const std::string& p : Places(arch)) text += (text.empty() ? "" : ", ") + p;
    return text;
}

}  // namespace sfx::pack
