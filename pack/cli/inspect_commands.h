// The commands that read an installer: list, verify and extract.
#pragma once

#include <string>

namespace sfx::pack {

// Each prints its result and returns the exit code.
// With json, list and verify print one JSON document on stdout instead of
// the text, with the same exit code.
int List(const std::string& installer, bool json);
int Verify(const std::string& installer, bool json);
int Extract(const std::string& installer, const std::string& dir);

}  // namespace sfx::pack
