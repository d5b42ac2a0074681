// sfxpack: turns a folder and a few settings into a self-extracting installer,
// and lists, verifies and extracts installers.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#include "pack/cli/progress_bar.h"
#include "pack/codepage.h"
#include "pack/deflate.h"
#include "pack/extract.h"
#include "pack/listing.h"
#include "pack/packer.h"
#include "pack/source_tree.h"
#include "pack/verify.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: sfxpack pack [options] -o OUT DIR   pack the files below DIR into the installer OUT\n"
    "       sfxpack list INSTALLER              show the settings and the files\n"
    "       sfxpack verify INSTALLER            check the installer as the stub would, and\n"
    "                                           every file's CRC-32; exit code 0 when sound\n"
    "       sfxpack extract INSTALLER DIR       extract the files into DIR for inspection\n"
    "       sfxpack --help | --version\n"
    "\n"
    "pack options:\n"
    "  -o, --output OUT  the installer to write\n"
    "  --stub STUB       the stub to build from (default: sfxstub.exe beside sfxpack,\n"
    "                    else the build tree's ../win32 or ../win64 stub)\n"
    "  --run CMD         setup program to start after extraction, relative to the\n"
    "                    extraction folder, optionally followed by a blank and its\n"
    "                    arguments (at most 127 bytes)\n"
    "  --title T         product title; the installer asks before it installs (79 bytes)\n"
    "  --password P      password asked before extraction (39 bytes). This is no\n"
    "                    protection: it is stored scrambled, not encrypted, and the\n"
    "                    files are not encrypted\n"
    "  --prefix P        path prefix written in front of every name, ending in a\n"
    "                    backslash; the installer drops its length again (127 bytes)\n"
    "  --codepage CP     the Windows code page of names and texts: ascii (default;\n"
    "                    the same bytes under every Windows language) or 1252\n"
    "                    (Western European: names and texts given in UTF-8 are\n"
    "                    converted; anything 1252 cannot carry is refused)\n"
    "  --level N         compression level 1 to 12 (default 8); 10 to 12 are slow,\n"
    "                    and the same as 9 where zlib deflates\n"
    "  --store           store files without compression\n"
    "  --time T          give every file this time instead of its own, for\n"
    "                    reproducible builds: YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS]\n"
    "                    (stored as given: installers keep local time) or @SECONDS\n"
    "                    since 1970 UTC (turned into this machine's local time)\n"
    "  --threads N       compressing threads (default: one per core); the output\n"
    "                    is the same for any number\n"
    "  -q, --quiet       no progress bar and no summary\n"
    "\n"
    "The same folder and options give the same installer byte for byte with the\n"
    "same sfxpack build. Files are packed in the order of their names; file times\n"
    "are the files' own, in local time, unless --time is given. Limits of the\n"
    "format: names of at most 260 bytes (prefix included), files below 2 GiB,\n"
    "installers below 2 GiB.\n"
    "\n"
    "Exit codes: 0 success (verify: the installer is sound), 1 failure (verify: the\n"
    "first fault is named), 2 wrong usage.\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "sfxpack: %s\n", message.c_str());
    return 1;
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "sfxpack: %s\n(sfxpack --help shows the usage)\n", message.c_str());
    return 2;
}

std::string OwnDirectory() {
#ifdef _WIN32
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return ".";
    return fs::path(path).parent_path().u8string();
#else
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
#endif
}

// The stub beside sfxpack, or the shipped one of the build tree, or the
// tested one.
std::string DefaultStub() {
    const fs::path here = fs::u8path(OwnDirectory());
    const fs::path candidates[] = {here / "sfxstub.exe", here / ".." / "win32" / "sfxstub.exe",
                                   here / ".." / "win64" / "sfxstub.exe"};
    for (const fs::path& c : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(c, ec)) return c.lexically_normal().u8string();
    }
    return std::string();
}

bool ParseInt(const std::string& text, int min, int max, int* value) {
    if (text.empty() || text.size() > 6) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < min || v > max) return false;
    *value = v;
    return true;
}

std::string Megabytes(uint64_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.1f MB", static_cast<double>(bytes) / 1e6);
    return buf;
}

int Pack(const std::vector<std::string>& args) {
    sfx::pack::PackOptions options;
    std::string stub, out, dir, codePage = "ascii", level, threads, time;
    // The texts as given (UTF-8), converted once the code page is known.
    std::string run, title, password, prefix;
    bool quiet = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string* value = nullptr;
        if (arg == "--stub") {
            value = &stub;
        } else if (arg == "-o" || arg == "--output") {
            value = &out;
        } else if (arg == "--run") {
            value = &run;
        } else if (arg == "--title") {
            value = &title;
        } else if (arg == "--password") {
            value = &password;
        } else if (arg == "--prefix") {
            value = &prefix;
        } else if (arg == "--codepage") {
            value = &codePage;
        } else if (arg == "--level") {
            value = &level;
        } else if (arg == "--time") {
            value = &time;
        } else if (arg == "--threads") {
            value = &threads;
        } else if (arg == "--store") {
            options.archive.store = true;
        } else if (arg == "-q" || arg == "--quiet") {
            quiet = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage("unknown option " + arg);
        } else if (dir.empty()) {
            dir = arg;
        } else {
            return Usage("only one folder can be packed (" + dir + ", then " + arg + ")");
        }
        if (value != nullptr) {
            if (i + 1 >= args.size()) return Usage(arg + " needs a value");
            *value = args[++i];
        }
    }
    if (dir.empty()) return Usage("pack: give the folder to pack");
    if (out.empty()) return Usage("pack: give the installer to write with -o");
    if (!sfx::pack::ParseCodePage(codePage, &options.codePage)) {
        return Usage("--codepage takes ascii or 1252");
    }
    if (!level.empty() && !ParseInt(level, sfx::pack::kMinLevel, sfx::pack::kMaxLevel,
                                    &options.archive.level)) {
        return Usage("--level takes a number from 1 to 12");
    }
    int threadCount = 0;
    if (!threads.empty()) {
        if (!ParseInt(threads, 1, 1024, &threadCount)) return Usage("--threads takes a number from 1 to 1024");
        options.threads = static_cast<unsigned>(threadCount);
    }
    std::string error;
    if (!time.empty()) {
        if (!sfx::pack::ParseFileTime(time, &options.dosDate, &options.dosTime, &error)) {
            return Usage("--time: " + error);
        }
        options.fixedTime = true;
    }
    struct Text {
        const char* what;
        const std::string& given;
        std::string* stored;
    } texts[] = {{"the setup command", run, &options.settings.setupCommand},
                 {"the product title", title, &options.settings.productTitle},
                 {"the password", password, &options.settings.password},
                 {"the path prefix", prefix, &options.settings.pathPrefix}};
    for (const Text& t : texts) {
        if (!sfx::pack::Utf8ToCodePage(t.given, options.codePage, t.stored, &error)) {
            return Fail(std::string(t.what) + " " + error);
        }
    }
    if (!sfx::pack::CheckSettings(options.settings, &error)) return Fail(error);
    if (stub.empty()) stub = DefaultStub();
    if (stub.empty()) return Fail("no stub found beside sfxpack or in the build tree: give --stub");
    if (!options.settings.password.empty()) {
        std::fprintf(stderr,
                     "sfxpack: note: the password is no protection: it is stored scrambled, not "
                     "encrypted, and the files are not encrypted\n");
    }
    sfx::pack::ProgressBar bar(!quiet && sfx::pack::ProgressBar::StderrIsTerminal());
    options.progress = [&bar](const sfx::pack::PackProgress& p) { bar.Update(p); };
    sfx::pack::PackSummary summary;
    const bool ok = sfx::pack::PackDirectory(stub, dir, options, out, &summary, &error);
    bar.Finish();
    for (const std::string& w : summary.warnings) {
        std::fprintf(stderr, "sfxpack: warning: %s\n", w.c_str());
    }
    if (!ok) return Fail(error);
    if (!quiet) {
        std::printf("sfxpack: wrote %s: %zu files, %s packed into %s (stub %" PRId64 " bytes)\n",
                    out.c_str(), summary.files, Megabytes(summary.inputBytes).c_str(),
                    Megabytes(static_cast<uint64_t>(summary.installerSize)).c_str(),
                    summary.stubSize);
    }
    return 0;
}

int List(const std::vector<std::string>& args) {
    if (args.size() != 1) return Usage("list takes one installer");
    std::string fault;
    if (!sfx::pack::ListInstaller(args[0], stdout, &fault)) {
        std::fflush(stdout);
        return Fail(args[0] + ": " + fault);
    }
    return 0;
}

int Verify(const std::vector<std::string>& args) {
    if (args.size() != 1) return Usage("verify takes one installer");
    sfx::pack::VerifyReport report;
    const bool sound = sfx::pack::VerifyInstaller(args[0], &report);
    for (const std::string& w : report.warnings) {
        std::fprintf(stderr, "sfxpack: warning: %s\n", w.c_str());
    }
    if (!sound) return Fail(args[0] + ": not sound: " + report.fault);
    std::printf("%s: sound: %d records, %" PRIu64 " bytes expanded, every CRC-32 matches",
                args[0].c_str(), report.records, report.expandedBytes);
    if (report.fileSize > report.payloadEnd) {
        std::printf(" (%" PRId64 " bytes behind the last record, such as a signature)",
                    report.fileSize - report.payloadEnd);
    }
    std::printf("\n");
    return 0;
}

int Extract(const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage("extract takes an installer and a folder");
    sfx::pack::ExtractSummary summary;
    std::string fault;
    const bool ok = sfx::pack::ExtractInstaller(args[0], args[1], &summary, &fault);
    for (const std::string& w : summary.warnings) {
        std::fprintf(stderr, "sfxpack: warning: %s\n", w.c_str());
    }
    if (!ok) return Fail(args[0] + ": " + fault);
    std::printf("sfxpack: extracted %d files (%" PRIu64 " bytes) into %s\n", summary.files,
                summary.bytes, args[1].c_str());
    return 0;
}

// The arguments as UTF-8: on Windows from the wide command line, so that
// names and texts do not pass through the ANSI code page.
std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide != nullptr && i < count; ++i) {
        args.push_back(fs::path(wide[i]).u8string());
    }
    if (wide != nullptr) LocalFree(wide);
    SetConsoleOutputCP(CP_UTF8);
#else
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = Arguments(argc, argv);
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        std::printf("\nThis build deflates with %s.\n%s\n",
                    sfx::pack::EngineName(sfx::pack::DefaultEngine()),
                    sfx::pack::HaveLibdeflate()
                        ? "The Windows build (sfxpack.exe) has only zlib: its installers differ\n"
                          "from this build's byte for byte (both are valid)."
                        : "The Linux build uses libdeflate: its installers differ from this\n"
                          "build's byte for byte (both are valid).");
        return 0;
    }
    if (command == "--version") {
        std::printf("sfxpack (installer format 6, deflate by %s)\n",
                    sfx::pack::EngineName(sfx::pack::DefaultEngine()));
        return 0;
    }
    if (command == "pack") return Pack(args);
    if (command == "list") return List(args);
    if (command == "verify") return Verify(args);
    if (command == "extract") return Extract(args);
    return Usage("unknown command " + command);
}
