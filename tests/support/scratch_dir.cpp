#include "support/scratch_dir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>

#include "support/files.h"

namespace fs = std::filesystem;

namespace sfx::test {

ScratchDir::ScratchDir(const char* tag) {
    // Unique within the process and across the test programs that run at
    // the same time: a clock stamp and a counter, and a retry when taken.
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007;
        const fs::path candidate =
            base / ("sfx-" + std::string(tag) + "-" + std::to_string(stamp) + "-" +
                    std::to_string(counter++));
        if (fs::create_directory(candidate, ec)) {
            std::string path = candidate.u8string();
            while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
            path_ = path;
            return;
        }
    }
}

ScratchDir::~ScratchDir() {
    if (!path_.empty()) RemoveTree(path_);
}

std::string ScratchDir::dirPath() const { return path_ + kSeparator; }

std::string ScratchDir::operator/(const std::string& relative) const {
    std::string joined = path_ + kSeparator + relative;
#ifdef _WIN32
    std::replace(joined.begin(), joined.end(), '/', '\\');
#endif
    return joined;
}

}  // namespace sfx::test
