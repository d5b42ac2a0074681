// The settings and records of a packed installer, as text.
#pragma once

#include <cstdio>
#include <string>

namespace sfx::pack {

// Writes the configuration block's settings (the password only as set or not
// set) and one line per record: size, packed size, method, time, CRC-32 and
// name. Reads the archives' headers but does not expand them. Stops at the
// first fault, with what came before it written.
bool ListInstaller(const std::string& path, std::FILE* out, std::string* error);

}  // namespace sfx::pack
