/*
 * Table tests for two checks on names: IsSafeRelativePath judges a whole path,
 * IsReservedDeviceName a single name given with its length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/safe_name.h"

namespace sfx {
namespace {

// Two dots are refused only as a whole path component, with either slash, so "a..b" and "..."
// pass. A leading slash, a colon and control characters, 0x7F included, are refused as well.
TEST(SafeName, Table) {
    struct Case { const char* path; bool safe; };
    const Case cases[] = {
        {"", true},
        {"A.TXT", true},
        {"SUB\\DEEPER\\", true},
        {"SUB\\A.TXT", true},
        {"a..b\\...\\x", true},
        {"..", false},
        {"..\\X", false},
        {"SUB\\..\\..\\X", false},
        {"SUB/../X", false},
        {"SUB\\..", false},
        {"\\X", false},
        {"/X", false},
        {"C:\\X", false},
        {"C:X", false},
        {"A:B", false},
        {"A\x01" "B", false},
        {"A\tB", false},
        {"A\x7F", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSafeRelativePath(c.path), c.safe) << c.path;
    }
}

// Case is ignored, and so is what follows the first dot, with spaces before it. COM and LPT need
// exactly one digit, where the Latin-1 superscripts 0xB9, 0xB2 and 0xB3 count as digits.
TEST(SafeName, ReservedDeviceNames) {
    struct Case { const char* name; bool reserved; };
    const Case cases[] = {
        {"CON", true},        {"con", true},          {"nul.txt", true},     {"Aux.tar.gz", true},
        {"prn .log", true},   {"conin$", true},       {"CONOUT$.x", true},   {"COM0", true},
        {"com1", true},       {"LPT9.txt", true},     {"lpt0", true},        {"COM\xB9", true},
        {"com\xB2.log", true}, {"LPT\xB3", true},     {"com\xB4", false},   {"com10", false},
        {"console", false},   {"nulbestand.txt", false}, {"CO", false},     {"", false},
        {"a.con", false},     {".nul", false},        {"COMX", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsReservedDeviceName(c.name, std::strlen(c.name)), c.reserved) << c.name;
    }
}

}  // namespace
}  // namespace sfx
