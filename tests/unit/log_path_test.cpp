// The -f2 spellings that the stub refuses instead of writing nowhere.
#include <gtest/gtest.h>

#include "win32/log_path.h"

namespace sfx {
namespace {

TEST(RefusedLogPath, Table) {
    struct Case {
        const char* path;
        bool refused;
    };
    const Case cases[] = {
        {"C:\\logs\\setup.log", false},
        {"logs\\run.txt", false},
        {"\\\\server\\share\\x.log", false},
        {"C:\\console\\nullish.log", false},  // device names only as whole stems
        {"C:\\x\\COM10.log", false},
        // Forward slashes, in any place.
        {"C:/x/y.log", true},
        {"C:\\x/y.log", true},
        // Devices, as the last level or above it, in any case, with an
        // extension or trailing blanks.
        {"nul.txt", true},
        {"C:\\x\\NUL", true},
        {"C:\\x\\con .log", true},
        {"C:\\aux\\y.log", true},
        {"C:\\x\\com1.log", true},
        {"C:\\x\\Lpt9", true},
        {"C:\\x\\com\xB9.log", true},  // a superscript one in code page 1252
        {"C:\\x\\conout$", true},
        {"prn", true},
        // Device and long-path prefixes, and streams.
        {"\\\\.\\C:\\x.log", true},
        {"\\\\?\\C:\\x.log", true},
        {"C:\\x.log:hidden", true},
        {"x.log:hidden", true},
        // Relative to a drive's current folder: beside the installer it
        // would name a stream.
        {"x:y.log", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsRefusedLogPath(c.path), c.refused) << c.path;
    }
}

}  // namespace
}  // namespace sfx
