// Where sfxpack finds its stubs when --stub is not given.
#pragma once

#include <string>

namespace sfx::pack {

// The stub of an architecture ("x86" or "x64") that belongs to this sfxpack:
// installed, share/sfxpack/sfxstub-ARCH.exe beside bin/; copied, beside the
// program; in the build tree, the win32 or win64 build's sfxstub.exe.
bool FindDefaultStub(const std::string& arch, std::string* path);

// The places FindDefaultStub looks, for a message.
std::string DefaultStubPlaces(const std::string& arch);

}  // namespace sfx::pack
