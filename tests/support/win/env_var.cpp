/*
 * Keeps the old value and whether there was one, so that the destructor can tell an empty
 * variable, set back to empty, from an absent one, which it removes.
 */
#include "support/win/env_var.h"

#include <windows.h>

namespace sfx::test {

EnvVar::EnvVar(const char* name, const char* value) : name_(name) {
    char old[32768];
    const DWORD length = GetEnvironmentVariableA(name, old, sizeof(old));
    if (length > 0 && length < sizeof(old)) {
        old_.assign(old, length);
        hadOld_ = true;
    } else if (length == 0 && GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
        hadOld_ = true;  // set but empty
    }
    SetEnvironmentVariableA(name, value);
}

EnvVar::~EnvVar() { SetEnvironmentVariableA(name_.c_str(), hadOld_ ? old_.c_str() : nullptr); }

}  // namespace sfx::test
