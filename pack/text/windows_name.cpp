/*
 * Splits a relative name at its backslashes and tests each part against Windows' naming rules,
 * stopping at the first part that breaks one. The reason travels up through why, and
 * CheckWindowsName puts the printable name in front of it.
 */
#include "pack/text/windows_name.h"

#include <algorithm>

#include "format/safe_name.h"
#include "pack/text/codepage.h"

namespace sfx::pack {

namespace {

// Whether Windows can create a file or folder of this one-part name.
bool WindowsAllowsPart(const std::string& part, std::string* why) {
    for (char c : part) {
        const auto u = static_cast<unsigned char>(c);
        // A slash or colon is refused too. A backslash need not be listed, as the caller has
        // already split the name there.
        if (u < 0x20 || std::string("<>\"|?*:/").find(c) != std::string::npos) {
            *why = std::string("Windows does not allow the character ") +
                   (u < 0x20 ? "(control)" : std::string(1, c)) + " in file names";
            return false;
        }
    }
    // Must come before the calls of back() below, which need a non-empty part.
    if (part.empty()) {
        *why = "the name has an empty part";
        return false;
    }
    if (part.back() == '.' || part.back() == ' ') {
        *why = "Windows drops a dot or blank at the end of a name (\"" + part + "\")";
        return false;
    }
    if (IsReservedDeviceName(part.data(), part.size())) {
        *why = "\"" + part + "\" is a device name on Windows";
        return false;
    }
    return true;
}

// Whether Windows can create a file of this name (parts separated by
// backslashes); *why says why not.
bool WindowsAllows(const std::string& relativeName, std::string* why) {
    size_t start = 0;
    for (;;) {
        // Without a further backslash find gives npos, and min turns that into the end of the
        // name. For "a\" the second part starts at the end and is empty, so a trailing backslash
        // is refused, as is an empty name.
        const size_t end = std::min(relativeName.find('\\', start), relativeName.size());
        if (!WindowsAllowsPart(relativeName.substr(start, end - start), why)) return false;
        if (end >= relativeName.size()) return true;
        start = end + 1;
    }
}

}  // namespace

bool CheckWindowsName(const std::string& relativeName, std::string* error) {
    std::string why;
    if (WindowsAllows(relativeName, &why)) return true;
    *error = "the name " + PrintableName(Cp1252ToUtf8(relativeName)) +
             " cannot be created on Windows: " + why;
    return false;
}

}  // namespace sfx::pack
