// The recorder fixture (tests/fixtures/recorder.cpp) writes what it was
// started with as key=value lines; these read them back.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sfx::test {

using RecorderLines = std::vector<std::pair<std::string, std::string>>;

// The lines in order; a line without '=' is a key with an empty value.
RecorderLines ReadRecorderOutput(const std::string& path);
// The value of the first line with the key; empty when there is none.
std::string RecorderValue(const RecorderLines& lines, const std::string& key);

}  // namespace sfx::test
