#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win32/error_number.h"
#include "format/record_paths.h"

namespace sfx {
namespace {

// Byte-wise split at the last backslash, as under a single-byte code page.
void ByteSplit(const char* path, char* dir, char* name, char separator) {
    const char* last = std::strrchr(path + (path[0] != '\0' ? 1 : 0), separator);
    if (path[0] == separator && path[1] == '\0') last = path;
    if (last == nullptr) {
        dir[0] = '\0';
        std::strcpy(name, path);
        return;
    }
    const size_t n = static_cast<size_t>(last - path) + 1;
    std::memcpy(dir, path, n);
    dir[n] = '\0';
    std::strcpy(name, last + 1);
}

TEST(RecordPaths, Table) {
    const char* w = "C:\\TEMP\\~EXB0000\\";
    struct Case {
        const char* name;
        const char* prefix;
        bool ok;
        const char* relativeDir;
        const char* fileName;
        const char* targetDir;
    };
    const Case cases[] = {
        {"A.TXT", "", true, "", "A.TXT", "C:\\TEMP\\~EXB0000"},
        {"SUB\\DEEPER\\B.TXT", "", true, "SUB\\DEEPER\\", "B.TXT", "C:\\TEMP\\~EXB0000\\SUB\\DEEPER"},
        {"C:\\SRC\\BIN\\A.DLL", "C:\\SRC\\", true, "BIN\\", "A.DLL", "C:\\TEMP\\~EXB0000\\BIN"},
        // The prefix bytes are dropped, not compared.
        {"X:\\ABC\\BIN\\A.DLL", "C:\\SRC\\", true, "BIN\\", "A.DLL", "C:\\TEMP\\~EXB0000\\BIN"},
        {"C:\\SRC\\A.DLL", "C:\\SRC\\", true, "", "A.DLL", "C:\\TEMP\\~EXB0000"},
        // A directory part shorter than the prefix has no relative folder.
        {"A.DLL", "C:\\SRC\\", false},
        {"BIN\\A.DLL", "C:\\SRC\\", false},
        // Names that would leave the working folder.
        {"..\\EVIL.TXT", "", false},
        {"SUB\\..\\..\\EVIL.TXT", "", false},
        {"C:\\WINDOWS\\EVIL.DLL", "", false},
        {"P\\..\\EVIL.TXT", "P\\", false},
        {"A:STREAM", "", false},
        {"..", "", false},
    };
    for (const Case& c : cases) {
        RecordPaths p;
        const bool ok = DeriveRecordPaths(c.name, std::strlen(c.prefix), w, ByteSplit, &p);
        ASSERT_EQ(ok, c.ok) << c.name;
        if (!ok) continue;
        EXPECT_STREQ(p.RelativeDir, c.relativeDir) << c.name;
        EXPECT_STREQ(p.FileName, c.fileName) << c.name;
        EXPECT_STREQ(p.TargetDir, c.targetDir) << c.name;
        EXPECT_EQ(std::string(p.TempArchive), std::string(w) + c.relativeDir + "~KV_CMPX.~~~");
        EXPECT_EQ(std::string(p.FinalFile), std::string(w) + c.relativeDir + c.fileName);
    }
}

TEST(RecordPaths, PathsThatDoNotFitAreRefused) {
    const std::string w = "C:\\T\\";  // 5 characters
    // The temporary archive's path is the longest of a name without a file
    // longer than "~KV_CMPX.~~~" (12 characters).
    const std::string dir242 = std::string(241, 'd') + "\\";  // 5 + 242 + 12 = 259
    RecordPaths p;
    EXPECT_TRUE(DeriveRecordPaths((dir242 + "f").c_str(), 0, w.c_str(), ByteSplit, &p));
    const std::string dir243 = std::string(242, 'd') + "\\";
    EXPECT_FALSE(DeriveRecordPaths((dir243 + "f").c_str(), 0, w.c_str(), ByteSplit, &p));
    // A long file name: the final path must fit too.
    const std::string file255(255, 'f');
    EXPECT_FALSE(DeriveRecordPaths(file255.c_str(), 0, w.c_str(), ByteSplit, &p));
    EXPECT_TRUE(DeriveRecordPaths(file255.substr(1).c_str(), 0, w.c_str(), ByteSplit, &p));
}

TEST(ErrorNumber, CommonCodes) {
    EXPECT_EQ(PosixErrorNumber(2), 2);    // file not found
    EXPECT_EQ(PosixErrorNumber(3), 2);    // path not found
    EXPECT_EQ(PosixErrorNumber(5), 13);   // access denied
    EXPECT_EQ(PosixErrorNumber(32), 13);  // sharing violation
    EXPECT_EQ(PosixErrorNumber(80), 17);  // file exists
    EXPECT_EQ(PosixErrorNumber(112), 28); // disk full
    EXPECT_EQ(PosixErrorNumber(87), 22);  // anything else
}

// The part the packer shares: why a name is refused, with no working folder.
TEST(RecordPaths, SplitTellsWhyANameIsRefused) {
    struct Case {
        std::string name;
        size_t prefixLength;
        RecordNameStatus status;
    };
    const Case cases[] = {
        {"C:\\SRC\\A.DLL", 7, RecordNameStatus::Ok},
        {"SUB\\", 0, RecordNameStatus::Ok},  // names no file: the caller's concern
        {"A.DLL", 1, RecordNameStatus::ShorterThanPrefix},
        {"BIN\\A.DLL", 7, RecordNameStatus::ShorterThanPrefix},
        {"..\\EVIL.TXT", 0, RecordNameStatus::Unsafe},
        {"P\\C:EVIL", 2, RecordNameStatus::Unsafe},
        {std::string(259, 'n'), 0, RecordNameStatus::Ok},
        {std::string(260, 'n'), 0, RecordNameStatus::TooLong},
    };
    for (const Case& c : cases) {
        char relativeDir[kPathSize];
        char fileName[kPathSize];
        EXPECT_EQ(SplitRecordName(c.name.c_str(), c.prefixLength, ByteSplit, relativeDir, fileName),
                  c.status)
            << c.name;
    }
}

}  // namespace
}  // namespace sfx
