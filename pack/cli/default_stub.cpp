#include "pack/cli/default_stub.h"

#include <filesystem>
#include <vector>

#include "pack/host.h"

namespace fs = std::filesystem;

namespace sfx::pack {

namespace {

std::vector<std::string> Places(const std::string& arch) {
    const fs::path here = fs::u8path(OwnDirectory());
    const std::string name = "sfxstub-" + arch + ".exe";
    const fs::path places[] = {here / ".." / "share" / "sfxpack" / name, here / name,
                               here / ".." / (arch == "x64" ? "win64" : "win32") / "sfxstub.exe"};
    std::vector<std::string> paths;
    for (const fs::path& p : places) paths.push_back(p.lexically_normal().u8string());
    return paths;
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
