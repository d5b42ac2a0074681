/*
 * Splits the recorder's text file into key and value pairs, kept as a list so that order and
 * repeated keys survive, and looks values up by key.
 */
#include "support/win/recorder_output.h"

#include "support/files.h"

namespace sfx::test {

RecorderLines ReadRecorderOutput(const std::string& path) {
    RecorderLines out;
    const std::string text = ReadText(path);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // Only the first '=' splits, so a value may hold more: K=a=b gives K and a=b.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            out.emplace_back(line, "");
        } else {
            out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        }
        start = end + 1;
    }
    return out;
}

std::string RecorderValue(const RecorderLines& lines, const std::string& key) {
    for (const auto& l : lines) {
        if (l.first == key) return l.second;
    }
    return std::string();
}

}  // namespace sfx::test
