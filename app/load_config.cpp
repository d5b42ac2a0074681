// The image's load-configuration directory, which the linker points the PE
// header at when it finds this symbol (kept by -u in app/CMakeLists.txt). It
// asks the loader to resolve even the stub's load-time DLL imports from the
// system folder only (Windows 10 1607 and later read DependentLoadFlags);
// the run-time loads are restricted by SetDefaultDllDirectories in
// winmain.cpp. Its size covers the SafeSEH fields, left empty: the i686
// image is linked with --no-seh, and has no exception handlers of its own.
#include <windows.h>

#include <cstddef>

namespace {

constexpr WORD kLoadLibrarySearchSystem32 = 0x0800;

}  // namespace

// Older headers call DependentLoadFlags Reserved1; it is the 16th field.
static_assert(offsetof(IMAGE_LOAD_CONFIG_DIRECTORY, Reserved1) ==
                  offsetof(IMAGE_LOAD_CONFIG_DIRECTORY, CSDVersion) + 2,
              "DependentLoadFlags follows CSDVersion");

extern "C" {
extern const IMAGE_LOAD_CONFIG_DIRECTORY _load_config_used;
const IMAGE_LOAD_CONFIG_DIRECTORY _load_config_used = {
    sizeof(IMAGE_LOAD_CONFIG_DIRECTORY), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    kLoadLibrarySearchSystem32, 0, 0, 0, 0};
}
