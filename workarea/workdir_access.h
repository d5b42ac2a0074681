// Who may enter the working directory, and under which base it is made.
// Portable: no Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

// A self-relative security descriptor with a protected access list that
// grants full control to SYSTEM, the Administrators group and the object's
// owner, inherited by files and folders inside, and nothing to anyone else
// (D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;OW) in SDDL). The working
// directory is created with it, so nothing of another user's can appear
// inside it between extraction and clean-up.
constexpr size_t kWorkDirDescriptorSize = 92;
extern const uint8_t kWorkDirDescriptor[kWorkDirDescriptorSize];

// The first base to try for the working directory: the system's own
// temporary folder (systemTemp, the answer of GetTempPath2A, null when the
// system has no such call) when the stub runs as SYSTEM, whose TEMP is a
// folder that every local user may write to; TEMP otherwise.
const char* FirstWorkDirBase(bool runsAsSystem, const char* systemTemp, const char* temp);

}  // namespace sfx
