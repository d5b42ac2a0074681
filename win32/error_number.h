// The C runtime's error numbers for Win32 error codes, as IDS_CANNOT_CREATE_FILE shows
// them (2 when the path does not exist, 13 when access is denied). Portable.
#pragma once

#include <cstdint>

namespace sfx {

int PosixErrorNumber(uint32_t win32Error);

}  // namespace sfx
