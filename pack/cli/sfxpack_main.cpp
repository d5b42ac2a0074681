// sfxpack: turns a folder and a few settings into a self-extracting installer,
// and lists, verifies and extracts installers.
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pack/cli/progress_bar.h"
#include "pack/codepage.h"
#include "pack/deflate.h"
#include "pack/extract.h"
#include "pack/host.h"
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
    "the installer's identity (in Explorer, the UAC prompt and Task Manager):\n"
    "  --icon FILE.ico   the installer's icon, every image of the file (up to 256\n"
    "                    pixels a side, BMP or PNG), in place of the stub's own\n"
    "  --file-version V, --product-version V\n"
    "                    1.2.3 or 1.2.3.4, each number 0 to 65535\n"
    "  --company T, --description T, --copyright T\n"
    "                    CompanyName, FileDescription (the name in the UAC\n"
    "                    prompt) and LegalCopyright\n"
    "  --product-name T  ProductName (default: --title)\n"
    "  --original-filename T\n"
    "                    OriginalFilename (default: OUT's file name); version\n"
    "                    texts hold at most 256 characters of the code page of\n"
    "                    --codepage; without any version option the installer\n"
    "                    gets no version information\n"
    "  --elevation L     as-invoker, highest-available or require-administrator:\n"
    "                    the rights the installer asks Windows for when it starts\n"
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

// The stub beside sfxpack, or the shipped one of the build tree, or the
// tested one.
bool FindDefaultStub(std::string* path) {
    const fs::path here = fs::u8path(sfx::pack::OwnDirectory());
    const fs::path candidates[] = {here / "sfxstub.exe", here / ".." / "win32" / "sfxstub.exe",
                                   here / ".." / "win64" / "sfxstub.exe"};
    for (const fs::path& c : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(c, ec)) {
            *path = c.lexically_normal().u8string();
            return true;
        }
    }
    return false;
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

// What the pack command was given.
struct PackCommand {
    sfx::pack::PackOptions options;
    std::string stub, out, dir, codePage = "ascii", level, threads, time;
    // The texts as given (UTF-8), converted once the code page is known.
    std::string run, title, password, prefix;
    sfx::pack::IdentityOptions identity;
    bool quiet = false;
};

// The value an option takes, or nullptr for an option without one.
std::string* OptionValue(const std::string& arg, PackCommand* c) {
    const struct {
        const char* name;
        std::string* value;
    } options[] = {{"--stub", &c->stub},         {"-o", &c->out},
                   {"--output", &c->out},        {"--run", &c->run},
                   {"--title", &c->title},       {"--password", &c->password},
                   {"--prefix", &c->prefix},     {"--codepage", &c->codePage},
                   {"--level", &c->level},       {"--time", &c->time},
                   {"--threads", &c->threads},
                   // The installer's identity.
                   {"--icon", &c->identity.icon},
                   {"--file-version", &c->identity.fileVersion},
                   {"--product-version", &c->identity.productVersion},
                   {"--company", &c->identity.company},
                   {"--description", &c->identity.description},
                   {"--copyright", &c->identity.copyright},
                   {"--product-name", &c->identity.productName},
                   {"--original-filename", &c->identity.originalFilename},
                   {"--elevation", &c->identity.elevation}};
    for (const auto& o : options) {
        if (arg == o.name) return o.value;
    }
    return nullptr;
}

// Sorts the arguments into *c; on wrong usage, *usage says what is wrong.
bool ReadPackArguments(const std::vector<std::string>& args, PackCommand* c, std::string* usage) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (std::string* value = OptionValue(arg, c)) {
            if (i + 1 >= args.size()) {
                *usage = arg + " needs a value";
                return false;
            }
            *value = args[++i];
        } else if (arg == "--store") {
            c->options.archive.store = true;
        } else if (arg == "-q" || arg == "--quiet") {
            c->quiet = true;
        } else if (!arg.empty() && arg[0] == '-') {
            *usage = "unknown option " + arg;
            return false;
        } else if (c->dir.empty()) {
            c->dir = arg;
        } else {
            *usage = "only one folder can be packed (" + c->dir + ", then " + arg + ")";
            return false;
        }
    }
    if (c->dir.empty()) {
        *usage = "pack: give the folder to pack";
        return false;
    }
    if (c->out.empty()) {
        *usage = "pack: give the installer to write with -o";
        return false;
    }
    return true;
}

// Parses the values of --codepage, --level, --threads and --time.
bool ParsePackValues(PackCommand* c, std::string* usage) {
    sfx::pack::PackOptions& options = c->options;
    if (!sfx::pack::ParseCodePage(c->codePage, &options.codePage)) {
        *usage = "--codepage takes ascii or 1252";
        return false;
    }
    if (!c->level.empty() && !ParseInt(c->level, sfx::pack::kMinLevel, sfx::pack::kMaxLevel,
                                       &options.archive.level)) {
        *usage = "--level takes a number from 1 to 12";
        return false;
    }
    int threadCount = 0;
    if (!c->threads.empty()) {
        if (!ParseInt(c->threads, 1, 1024, &threadCount)) {
            *usage = "--threads takes a number from 1 to 1024";
            return false;
        }
        options.threads = static_cast<unsigned>(threadCount);
    }
    if (!c->time.empty()) {
        std::string error;
        if (!sfx::pack::ParseFileTime(c->time, &options.dosDate, &options.dosTime, &error)) {
            *usage = "--time: " + error;
            return false;
        }
        options.fixedTime = true;
    }
    return true;
}

// Converts the texts into the code page and checks them against their fields.
bool StoreTexts(PackCommand* c, std::string* error) {
    sfx::pack::InstallerSettings& settings = c->options.settings;
    const struct {
        const char* what;
        const std::string& given;
        std::string* stored;
    } texts[] = {{"the setup command", c->run, &settings.setupCommand},
                 {"the product title", c->title, &settings.productTitle},
                 {"the password", c->password, &settings.password},
                 {"the path prefix", c->prefix, &settings.pathPrefix}};
    for (const auto& t : texts) {
        if (!sfx::pack::Utf8ToCodePage(t.given, c->options.codePage, t.what, t.stored, error)) {
            return false;
        }
    }
    return sfx::pack::CheckSettings(settings, error);
}

// Packs with a progress bar and prints the warnings and the summary.
int RunPack(PackCommand* c) {
    sfx::pack::ProgressBar bar(!c->quiet && sfx::pack::StderrIsTerminal());
    c->options.progress = [&bar](const sfx::pack::PackProgress& p) { bar.Update(p); };
    sfx::pack::PackSummary summary;
    std::string error;
    const bool ok = sfx::pack::PackDirectory(c->stub, c->dir, c->options, c->out, &summary, &error);
    bar.Finish();
    for (const std::string& w : summary.warnings) {
        std::fprintf(stderr, "sfxpack: warning: %s\n", w.c_str());
    }
    if (!ok) return Fail(error);
    if (!c->quiet) {
        std::printf("sfxpack: wrote %s: %zu files, %s packed into %s (stub %" PRId64 " bytes)\n",
                    c->out.c_str(), summary.files, Megabytes(summary.inputBytes).c_str(),
                    Megabytes(static_cast<uint64_t>(summary.installerSize)).c_str(),
                    summary.stubSize);
    }
    return 0;
}

int Pack(const std::vector<std::string>& args) {
    PackCommand command;
    std::string usage;
    if (!ReadPackArguments(args, &command, &usage) || !ParsePackValues(&command, &usage)) {
        return Usage(usage);
    }
    std::string error;
    if (!StoreTexts(&command, &error) ||
        !sfx::pack::ParseIdentityOptions(command.identity, command.options.codePage,
                                         command.title, command.out,
                                         &command.options.identity, &error)) {
        return Fail(error);
    }
    if (command.stub.empty() && !FindDefaultStub(&command.stub)) {
        return Fail("no stub found beside sfxpack or in the build tree: give --stub");
    }
    if (!command.options.settings.password.empty()) {
        std::fprintf(stderr,
                     "sfxpack: note: the password is no protection: it is stored scrambled, not "
                     "encrypted, and the files are not encrypted\n");
    }
    return RunPack(&command);
}

int List(const std::vector<std::string>& args) {
    if (args.size() != 1) return Usage("list takes one installer");
    std::string error;
    if (!sfx::pack::ListInstaller(args[0], stdout, &error)) {
        std::fflush(stdout);
        return Fail(args[0] + ": " + error);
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
    std::string error;
    const bool ok = sfx::pack::ExtractInstaller(args[0], args[1], &summary, &error);
    for (const std::string& w : summary.warnings) {
        std::fprintf(stderr, "sfxpack: warning: %s\n", w.c_str());
    }
    if (!ok) return Fail(args[0] + ": " + error);
    std::printf("sfxpack: extracted %d files (%" PRIu64 " bytes) into %s\n", summary.files,
                summary.bytes, args[1].c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = sfx::pack::CommandLineArguments(argc, argv);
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
