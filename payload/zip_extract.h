// Expanding a payload record's archive into the current directory.
#pragma once

#include <windows.h>

#include <cstdint>

namespace sfx {

// Expands every member of the ZIP archive at path (UTF-8, at most 259
// bytes) into the current directory, each under its name read in codePage. Each member file is created or
// truncated, gets the last-write time of its central header (local time)
// before it is closed and its MS-DOS attributes (read-only, hidden, system,
// archive) after. Progress goes to progressWindow as WM_EXTRACT_PROGRESS,
// and the message queue is drained after every block and every member.
// Returns the number of members written and verified, or a negative
// ZipStatus. Shows and logs nothing.
int32_t ExtractMemberArchive(const char* path, UINT codePage, HWND progressWindow);

}  // namespace sfx
