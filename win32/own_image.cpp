/*
 * Gets the module's file name in UTF-16, then opens that file or cuts the name down to its folder.
 */
#include "win32/own_image.h"

namespace sfx {

namespace {

bool OwnPathWide(HINSTANCE instance, wchar_t* path) {
    const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
    // A name cut to fit returns MAX_PATH, so only a smaller length means a whole path.
    return length != 0 && length < MAX_PATH;
}

}  // namespace

FileHandle OpenOwnImage(HINSTANCE instance, DWORD flags) {
    wchar_t path[MAX_PATH];
    if (!OwnPathWide(instance, path)) return FileHandle();
    return FileHandle(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr));
}

bool OwnFolderWide(HINSTANCE instance, wchar_t* dir) {
    if (!OwnPathWide(instance, dir)) return false;
    // UTF-16 has no character whose unit is a backslash but the backslash.
    wchar_t* cut = nullptr;
    for (wchar_t* p = dir; *p != L'\0'; ++p) {
        if (*p == L'\\') cut = p;
    }
    if (cut == nullptr) return false;
    cut[1] = L'\0';
    return true;
}

}  // namespace sfx
