#include "zip/zip_name.h"

#include "format/safe_name.h"
#include "zip/zip_reader.h"

namespace sfx {

bool IsPlainMemberName(const char* name, size_t length) {
    if (length == 0 || length > kZipMaxNameLength) return false;
    for (size_t i = 0; i < length; ++i) {
        if (name[i] == '\0' || name[i] == '/' || name[i] == '\\') return false;
    }
    // No zero byte inside, so a copy with a terminator is the whole name.
    char copy[kZipMaxNameLength + 1];
    for (size_t i = 0; i < length; ++i) copy[i] = name[i];
    copy[length] = '\0';
    return IsSafeRelativePath(copy) && !IsReservedDeviceName(name, length);
}

}  // namespace sfx
