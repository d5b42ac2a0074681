// The settings and records of a packed installer, as text.
#pragma once

#include <cstdio>
#include <string>

namespace sfx::pack {

// Writes the configuration block's settings (the password only as set or not
// set) and one line per record: size, packed size, method, time, CRC-32 and
// name. Walks each archive's directory with the installer's own reader but
// does not expand the members. Stops at the first fault, with what came
// before it written.
bool ListInstaller(const std::string& path, std::FILE* out, std::string* error);

}  // namespace sfx::pack
