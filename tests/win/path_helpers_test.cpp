// The path helpers under a double-byte code page (932) and a single-byte one
// (1252), and the public names on the ANSI code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win32/path_helpers.h"

namespace {

using sfx::AppendBackslashCp;
using sfx::EndsWithCharCp;
using sfx::FindNthCharCp;
using sfx::RemoveBackslashCp;
using sfx::SplitPathCp;

constexpr UINT kDbcs = 932;
constexpr UINT kSbcs = 1252;

// In code page 932, 0x95 0x5C is one double-byte character whose second byte
// is the backslash; in 1252 they are two characters, the second a backslash.
#define DB "\x95\x5C"

std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            wsprintfA(hex, "<%02X>", c);
            out += hex;
        }
    }
    return out;
}

TEST(PathHelpers, CodePagesAreAvailable) {
    ASSERT_TRUE(IsDBCSLeadByteEx(kDbcs, 0x95)) << "code page 932 is needed by these tests";
    ASSERT_FALSE(IsDBCSLeadByteEx(kSbcs, 0x95));
}

struct SplitCase {
    UINT codePage;
    const char* path;
    const char* dir;
    const char* name;
};

TEST(PathHelpers, SplitPath) {
    const SplitCase cases[] = {
        {kSbcs, "C:\\TEMP\\FILE.TXT", "C:\\TEMP\\", "FILE.TXT"},
        {kSbcs, "FILE.TXT", "", "FILE.TXT"},
        {kSbcs, "A\\B\\", "A\\B\\", ""},
        {kSbcs, "\\", "\\", ""},
        // The first character is examined only when it is also the last.
        {kSbcs, "\\FILE.TXT", "", "\\FILE.TXT"},
        {kSbcs, "\\A", "", "\\A"},
        {kSbcs, "A\\", "A\\", ""},
        {kSbcs, "", "", ""},
        {kDbcs, "C:\\TEMP\\FILE.TXT", "C:\\TEMP\\", "FILE.TXT"},
        {kDbcs, "\\FILE.TXT", "", "\\FILE.TXT"},
        {kDbcs, "\\", "\\", ""},
        {kDbcs, "", "", ""},
        // A double-byte character's second byte is not a separator ...
        {kDbcs, "DIR\\" DB, "DIR\\", DB},
        {kDbcs, "DIR\\" DB "X", "DIR\\", DB "X"},
        {kDbcs, DB "NAME", "", DB "NAME"},
        {kDbcs, DB, "", DB},
        {kDbcs, "A" DB "\\B", "A" DB "\\", "B"},
        // ... but in a single-byte code page the same byte is one.
        {kSbcs, "DIR\\" DB, "DIR\\\x95\\", ""},
        {kSbcs, DB "NAME", "\x95\\", "NAME"},
        {kSbcs, DB, "\x95\\", ""},
    };
    for (const SplitCase& c : cases) {
        char dir[64];
        char name[64];
        std::memset(dir, 'x', sizeof(dir));
        std::memset(name, 'x', sizeof(name));
        SplitPathCp(c.codePage, c.path, dir, name, '\\');
        EXPECT_STREQ(dir, c.dir) << "cp " << c.codePage << " path " << Printable(c.path);
        EXPECT_STREQ(name, c.name) << "cp " << c.codePage << " path " << Printable(c.path);
    }
}

struct FindCase {
    UINT codePage;
    const char* text;
    int32_t n;
    int32_t offset;
};

TEST(PathHelpers, FindNthChar) {
    const FindCase cases[] = {
        {kSbcs, "A\\B\\C\\", 1, 1},
        {kSbcs, "A\\B\\C\\", 2, 3},
        {kSbcs, "A\\B\\C\\", 3, 5},
        {kSbcs, "A\\B\\C\\", 4, 0},
        {kSbcs, "A\\B\\C\\", 0, 0},
        {kSbcs, "A\\B\\C\\", -1, 0},
        {kSbcs, "", 1, 0},
        // A match at offset 0 reads as none; it still counts.
        {kSbcs, "\\A\\", 1, 0},
        {kSbcs, "\\A\\", 2, 2},
        {kDbcs, "A\\B\\C\\", 3, 5},
        {kDbcs, "X" DB "\\A\\", 1, 3},
        {kDbcs, "X" DB "\\A\\", 2, 5},
        {kDbcs, "X" DB "\\A\\", 3, 0},
        {kSbcs, "X" DB "\\A\\", 1, 2},
        {kSbcs, "X" DB "\\A\\", 2, 3},
        {kSbcs, "X" DB "\\A\\", 3, 5},
        // 0x81 0x81: a lead byte as a trail byte is not the start of another
        // character.
        {kDbcs, "\x81\x81\x81\x5C\\", 1, 4},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(FindNthCharCp(c.codePage, c.text, '\\', c.n), c.offset)
            << "cp " << c.codePage << " text " << Printable(c.text) << " n " << c.n;
    }
}

struct EndCase {
    UINT codePage;
    const char* text;
    const char* appended;  // after AppendBackslash
    const char* removed;   // after RemoveBackslash
    int endsWithBackslash;
};

TEST(PathHelpers, LastCharacterOperations) {
    const EndCase cases[] = {
        {kSbcs, "", "", "", 0},
        {kSbcs, "A", "A\\", "A", 0},
        {kSbcs, "C:\\TEMP\\", "C:\\TEMP\\", "C:\\TEMP", 1},
        {kSbcs, "A\\\\", "A\\\\", "A\\", 1},
        {kSbcs, "\\", "\\", "", 1},
        {kDbcs, "", "", "", 0},
        {kDbcs, "C:\\TEMP", "C:\\TEMP\\", "C:\\TEMP", 0},
        {kDbcs, "C:\\TEMP\\", "C:\\TEMP\\", "C:\\TEMP", 1},
        {kDbcs, DB, DB "\\", DB, 0},
        {kDbcs, "C:\\" DB, "C:\\" DB "\\", "C:\\" DB, 0},
        {kDbcs, "C:\\" DB "\\", "C:\\" DB "\\", "C:\\" DB, 1},
        {kSbcs, DB, DB, "\x95", 1},
        {kSbcs, "C:\\" DB, "C:\\" DB, "C:\\\x95", 1},
    };
    for (const EndCase& c : cases) {
        const std::string where = "cp " + std::to_string(c.codePage) + " text " + Printable(c.text);
        char buffer[64];
        std::strcpy(buffer, c.text);
        AppendBackslashCp(c.codePage, buffer);
        EXPECT_STREQ(buffer, c.appended) << where;
        std::strcpy(buffer, c.text);
        RemoveBackslashCp(c.codePage, buffer);
        EXPECT_STREQ(buffer, c.removed) << where;
        EXPECT_EQ(EndsWithCharCp(c.codePage, c.text, '\\'), c.endsWithBackslash) << where;
    }
}

TEST(PathHelpers, EndsWithCharTakesTheGivenCharacter) {
    EXPECT_EQ(EndsWithCharCp(kSbcs, "ABC", 'C'), 1);
    EXPECT_EQ(EndsWithCharCp(kSbcs, "ABC", 'B'), 0);
    // 0x82 0x43: one double-byte character in 932 whose second byte is 'C'.
    EXPECT_EQ(EndsWithCharCp(kDbcs, "A\x82\x43", 'C'), 0);
    EXPECT_EQ(EndsWithCharCp(kSbcs, "A\x82\x43", 'C'), 1);
}

TEST(PathHelpers, AppendBackslashWritesOneByteAndTerminator) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof(buffer));
    std::memcpy(buffer, "AB", 3);
    AppendBackslashCp(kSbcs, buffer);
    EXPECT_EQ(std::string(buffer, 5), std::string("AB\\\0x", 5));
}

// A lead byte right before the terminator is a character of its own: no
// step goes past the terminator.
TEST(PathHelpers, TruncatedDoubleByteCharacterAtTheEnd) {
    char buffer[8] = "A\\\x95";
    EXPECT_EQ(EndsWithCharCp(kDbcs, buffer, '\\'), 0);
    EXPECT_EQ(FindNthCharCp(kDbcs, buffer, '\\', 1), 1);
    char dir[8];
    char name[8];
    SplitPathCp(kDbcs, buffer, dir, name, '\\');
    EXPECT_STREQ(dir, "A\\");
    EXPECT_STREQ(name, "\x95");
}

// The public names take the stub's own paths, which are UTF-8: a byte of a
// longer character never hides the backslash after it, whatever the ANSI
// code page. "\xE3\x83\x95" (a katakana letter) ends in 0x95, a lead byte in
// code page 932, where the backslash behind it would be taken as its trail.
TEST(PathHelpers, PublicNamesWalkUtf8ByteByByte) {
    const char* const kKatakana = "\xE3\x83\x95";
    const std::string path = std::string("C:\\") + kKatakana + "\\" + kKatakana + "\\";
    char dir[64], name[64];
    sfx::SplitPath((path + "x.txt").c_str(), dir, name, '\\');
    EXPECT_EQ(std::string(dir), path);
    EXPECT_STREQ(name, "x.txt");
    EXPECT_EQ(sfx::FindNthChar(path.c_str(), '\\', 2), 6);
    EXPECT_TRUE(sfx::EndsWithChar(path.c_str(), '\\'));
    char a[64];
    std::strcpy(a, path.c_str());
    sfx::RemoveBackslash(a);
    EXPECT_EQ(std::string(a), path.substr(0, path.size() - 1));
    sfx::AppendBackslash(a);
    EXPECT_EQ(std::string(a), path);
    // The double-byte walk of code page 932 reads the same bytes otherwise.
    EXPECT_FALSE(EndsWithCharCp(kDbcs, path.c_str(), '\\'));
}

}  // namespace
