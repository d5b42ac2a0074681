// Which member names the reader will create as files.
#pragma once

#include <cstddef>

namespace sfx {

// True when the length bytes at name form a plain file name that stays in
// the current directory: 1 to kZipMaxNameLength bytes, no zero byte, no
// slash or backslash (so no directory part and no directory entry), nothing
// IsSafeRelativePath refuses (drive or colon, "..", control characters), and
// not a reserved device name (IsReservedDeviceName: CON, NUL, COM0, ...
// with or without an extension), which Windows would open instead of a file.
bool IsPlainMemberName(const char* name, size_t length);

}  // namespace sfx
