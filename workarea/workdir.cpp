#include "workarea/workdir.h"

#include <cstdio>
#include <cstring>

namespace sfx {

char WorkDir[kWorkDirSize];
BOOL WorkDirCreated;

// Minimal placeholder: a fresh numbered directory under TEMP.
bool ChooseWorkDir(char* workDir) {
    WorkDirCreated = FALSE;
    workDir[0] = '\0';
    char base[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("TEMP", base, sizeof(base));
    if (length == 0 || length > 100) return false;
    if (base[length - 1] != '\\') std::strcat(base, "\\");
    for (unsigned n = 0; n < 0xFFFF; ++n) {
        char candidate[MAX_PATH];
        wsprintfA(candidate, "%s~EXB%04X", base, n);
        if (CreateDirectoryA(candidate, nullptr)) {
            wsprintfA(workDir, "%s\\", candidate);
            WorkDirCreated = TRUE;
            return true;
        }
    }
    return false;
}

}  // namespace sfx
