// Paths of the source and build trees, as the test programs see them: under
// wine the Unix root is drive Z:, so a Windows build names them Z:\...
#pragma once

#include <string>

namespace sfx::test {

// relative is given with slashes, below the source or the build tree.
std::string SourcePath(const std::string& relative);
std::string BuildPath(const std::string& relative);

std::string StubPath();                     // the stub as built: <build>/sfxstub.exe
std::string FixturePath(const char* name);  // <build>/fixtures/NAME.exe

}  // namespace sfx::test
