// sfxpack: turns a folder and a few settings into a self-extracting installer.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "pack/packer.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: sfxpack pack [--stub STUB] -o OUT [--run CMD] [--title T] [--password P]\n"
    "                    [--prefix P] [--store] [--level N] DIR\n"
    "\n"
    "  --stub STUB      the stub to build from (default: the stub of the build tree)\n"
    "  -o OUT           the installer to write\n"
    "  --run CMD        setup program to start after extraction, relative to the\n"
    "                   working directory, optionally followed by its arguments\n"
    "  --title T        product title; the installer asks before it installs\n"
    "  --password P     password asked before extraction (this is no protection:\n"
    "                   it is stored scrambled, not encrypted, and the files are not encrypted)\n"
    "  --prefix P       path prefix written in front of every record name\n"
    "  --store          store files without compression\n"
    "  --level N        deflate level 1 to 9 (default 9)\n";

std::string OwnDirectory() {
#ifdef _WIN32
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    if (n == 0 || n >= sizeof(path)) return ".";
    return fs::path(path).parent_path().string();
#else
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
#endif
}

// The stub beside sfxpack, or the shipped one of the build tree, or the
// tested one.
std::string DefaultStub() {
    const fs::path here = OwnDirectory();
    const fs::path candidates[] = {here / "sfxstub.exe", here / ".." / "win32" / "sfxstub.exe",
                                   here / ".." / "win64" / "sfxstub.exe"};
    for (const fs::path& c : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(c, ec)) return c.lexically_normal().string();
    }
    return std::string();
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "sfxpack: %s\n", message.c_str());
    return 1;
}

int Pack(int argc, char** argv) {
    sfx::pack::PackOptions options;
    std::string stub, out, dir;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name, std::string* into) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "sfxpack: %s needs a value\n", name);
                return false;
            }
            *into = argv[++i];
            return true;
        };
        bool ok = true;
        if (arg == "--stub") {
            ok = value("--stub", &stub);
        } else if (arg == "-o" || arg == "--output") {
            ok = value("-o", &out);
        } else if (arg == "--run") {
            ok = value("--run", &options.settings.setupCommand);
        } else if (arg == "--title") {
            ok = value("--title", &options.settings.productTitle);
        } else if (arg == "--password") {
            ok = value("--password", &options.settings.password);
        } else if (arg == "--prefix") {
            ok = value("--prefix", &options.settings.pathPrefix);
        } else if (arg == "--store") {
            options.archive.store = true;
        } else if (arg == "--level") {
            std::string level;
            ok = value("--level", &level);
            if (ok) {
                options.archive.level = std::atoi(level.c_str());
                if (options.archive.level < 1 || options.archive.level > 9) {
                    return Fail("--level takes a number from 1 to 9");
                }
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return Fail("unknown option " + arg + "\n" + kUsage);
        } else if (dir.empty()) {
            dir = arg;
        } else {
            return Fail("only one folder can be packed\n" + std::string(kUsage));
        }
        if (!ok) return 2;
    }
    if (dir.empty() || out.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (stub.empty()) stub = DefaultStub();
    if (stub.empty()) return Fail("no stub found beside sfxpack or in the build tree: give --stub");
    if (!options.settings.password.empty()) {
        std::fprintf(stderr,
                     "sfxpack: note: the password is no protection: it is stored scrambled, not "
                     "encrypted, and the files are not encrypted\n");
    }
    std::string error;
    if (!sfx::pack::PackDirectory(stub, dir, options, out, &error)) return Fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string command = argv[1];
    if (command == "pack") return Pack(argc - 2, argv + 2);
    return Fail("unknown command " + command + "\n" + kUsage);
}
