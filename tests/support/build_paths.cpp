/*
 * Joins a relative name onto the source or build root and converts the result for the platform,
 * with stub and fixture names built on the same join.
 */
#include "support/build_paths.h"

#include <algorithm>

namespace sfx::test {

namespace {

std::string Native(const std::string& unixPath) {
    std::string out = unixPath;
#ifdef _WIN32
    std::replace(out.begin(), out.end(), '/', '\\');
    // "/b/x.exe" becomes "Z:\b\x.exe"; a root with a drive letter only has its slashes turned.
    if (!out.empty() && out[0] == '\\') out = "Z:" + out;
#endif
    return out;
}

}  // namespace

std::string SourcePath(const std::string& relative) {
    return Native(std::string(SFX_SOURCE_DIR) + "/" + relative);
}

std::string BuildPath(const std::string& relative) {
    return Native(std::string(SFX_BINARY_DIR) + "/" + relative);
}

std::string StubPath() { return BuildPath("sfxstub.exe"); }

std::string FixturePath(const char* name) {
    return BuildPath(std::string("fixtures/") + name + ".exe");
}

}  // namespace sfx::test
