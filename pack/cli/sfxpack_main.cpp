// sfxpack: turns a folder and a few settings into a self-extracting installer,
// and lists, verifies and extracts installers.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "pack/cli/default_stub.h"
#include "pack/cli/depfile.h"
#include "pack/cli/identity_options.h"
#include "pack/cli/progress_bar.h"
#include "pack/read/extract.h"
#include "pack/read/installer_reader.h"
#include "pack/read/listing.h"
#include "pack/read/verify.h"
#include "pack/sys/file.h"
#include "pack/sys/process.h"
#include "pack/text/codepage.h"
#include "pack/text/dos_time.h"
#include "pack/write/deflate.h"
#include "pack/write/packer.h"

#ifndef SFX_VERSION
#define SFX_VERSION "unknown"
#endif

namespace {

const char kFooter[] =
    "The same folder and options give the same installer byte for byte with the\n"
    "same sfxpack build. Files are packed in the order of their names. Limits of\n"
    "the format: names of at most 260 bytes (prefix included), files below 2 GiB,\n"
    "installers below 2 GiB.\n"
    "\n"
    "Exit codes: 0 success (verify: the installer is sound), 1 failure (verify: the\n"
    "first fault is named), 2 wrong usage.";

const char kPackFooter[] =
    "Symbolic links to regular files inside DIR are packed under the link's name;\n"
    "links to folders, links that lead out of DIR or nowhere, and special files\n"
    "(FIFOs, sockets, devices) are skipped with a warning. Empty folders are not\n"
    "packed (the format holds files only), with a note. Any error while reading\n"
    "DIR ends the run.\n"
    "\n"
    "File times are the files' own, in local time, rounded down to an even second\n"
    "(the format counts in steps of two seconds), unless --time or the environment\n"
    "variable SOURCE_DATE_EPOCH (an integer of seconds since 1970) is set; --time\n"
    "wins. Both forms of seconds are stored as UTC, so that build machines in\n"
    "different time zones give the same bytes. The format holds the years 1980 to\n"
    "2107: earlier or later file times and SOURCE_DATE_EPOCH are clamped to them,\n"
    "with a note.\n"
    "\n"
    "The installer is written under a unique temporary name beside OUT and renamed\n"
    "into place when complete; an interrupted run removes it. OUT must not lie\n"
    "inside DIR. A signed stub is refused: sign the installer after packing.";

std::string VersionText() {
    return std::string("sfxpack ") + SFX_VERSION + " (installer format 6, deflate by " +
           sfx::pack::EngineName(sfx::pack::DefaultEngine()) + ")";
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "sfxpack: %s\n", message.c_str());
    return 1;
}

std::string Megabytes(uint64_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.1f MB", static_cast<double>(bytes) / 1e6);
    return buf;
}

std::string Count(uint64_t n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// What the pack command was given.
struct PackCommand {
    sfx::pack::PackOptions options;
    std::string stub, arch = "x86", out, dir, codePage = "ascii", time, depfile;
    int level = sfx::pack::ArchiveOptions().level;
    unsigned threads = 0;
    // The texts as given (UTF-8), converted once the code page is known.
    std::string run, title, password, prefix;
    sfx::pack::IdentityOptions identity;
    bool quiet = false;
    CLI::Option* archOption = nullptr;
};

// The pack command's options. Each is one line here: a new option takes a
// field in PackCommand and a line below.
void AddPackOptions(CLI::App* pack, PackCommand* c) {
    pack->add_option("DIR", c->dir, "the folder whose files are packed")->required();
    pack->add_option("-o,--output", c->out, "the installer to write")->required();
    pack->add_option("--stub", c->stub, "the stub to build from (default: the shipped stub of --arch)");
    c->archOption =
        pack->add_option("--arch", c->arch,
                         "the stub's architecture: x86 (default) or x64; with --stub, checked")
            ->check(CLI::IsMember({"x86", "x64"}));
    pack->add_option("--run", c->run,
                     "setup program to start after extraction, relative to the extraction folder, "
                     "optionally followed by a blank and its arguments (at most 127 bytes)");
    pack->add_option("--title", c->title,
                     "product title; the installer asks before it installs (79 bytes)");
    pack->add_option("--password", c->password,
                     "password asked before extraction (39 bytes). This is no protection: it is "
                     "stored scrambled, not encrypted, and the files are not encrypted");
    pack->add_option("--prefix", c->prefix,
                     "path prefix written in front of every name, ending in a backslash; the "
                     "installer drops its length again (127 bytes)");
    pack->add_option("--codepage", c->codePage,
                     "the Windows code page of names and of the texts of the configuration block "
                     "(--run, --title, --password, --prefix): ascii (default; the same bytes under "
                     "every Windows language) or 1252 (Western European: UTF-8 names and texts are "
                     "converted; anything 1252 cannot carry is refused). Version texts are always "
                     "Unicode")
        ->check(CLI::IsMember({"ascii", "1252"}));
    pack->add_option("--level", c->level,
                     "compression level 1 to 12 (default 8); 10 to 12 are slow, and the same as 9 "
                     "where zlib deflates")
        ->check(CLI::Range(sfx::pack::kMinLevel, sfx::pack::kMaxLevel));
    pack->add_flag("--store", c->options.archive.store, "store files without compression");
    pack->add_option("--time", c->time,
                     "give every file this time instead of its own: YYYY-MM-DD, YYYY-MM-DD "
                     "HH:MM[:SS] (stored as given) or @SECONDS since 1970 (stored as UTC)");
    pack->add_option("--exclude", c->options.excludes,
                     "leave out files and folders matching this glob (repeatable): without a "
                     "slash it matches any name (.git, *.pdb), with one the path below DIR "
                     "(docs/*.tmp); * stays within a part, ** crosses parts")
        ->allow_extra_args(false);
    pack->add_flag("--strict", c->options.strict,
                   "every warning (setup program not among the files, names differing only in "
                   "case, skipped links and special files) is a failure");
    pack->add_option("--threads", c->threads,
                     "compressing threads (default: one per core); the output is the same for any "
                     "number")
        ->check(CLI::Range(1, 1024));
    // The installer's identity (Explorer, the UAC prompt, Task Manager).
    pack->add_option("--icon", c->identity.icon,
                     "the installer's icon, every image of FILE.ico (up to 256 pixels a side, BMP "
                     "or PNG), in place of the stub's own");
    pack->add_option("--file-version", c->identity.fileVersion,
                     "FileVersion: one to four numbers such as 1.2 or 1.2.3.4, each 0 to 65535 (the "
                     "numbers not given are 0; the text is kept as given)");
    pack->add_option("--product-version", c->identity.productVersion,
                     "ProductVersion: one to four numbers such as 1.2 or 1.2.3.4, each 0 to "
                     "65535 (the numbers not given are 0; the text is kept as given)");
    pack->add_option("--company", c->identity.company, "CompanyName");
    pack->add_option("--description", c->identity.description,
                     "FileDescription, the name in the UAC prompt and Task Manager");
    pack->add_option("--copyright", c->identity.copyright, "LegalCopyright");
    pack->add_option("--product-name", c->identity.productName, "ProductName (default: --title)");
    pack->add_option("--original-filename", c->identity.originalFilename,
                     "OriginalFilename (default: OUT's file name). Version texts are written as "
                     "UTF-16, so any character works, and hold at most 256 UTF-16 units; without "
                     "any version option the installer gets no version information");
    pack->add_option("--elevation", c->identity.elevation,
                     "the rights the installer asks Windows for when it starts: as-invoker, "
                     "highest-available or require-administrator");
    pack->add_flag("-q,--quiet", c->quiet, "no progress bar, no summary and no notes");
    pack->add_flag("--dry-run", c->options.dryRun,
                   "every check and warning of a real pack, then what would be packed (names "
                   "and sizes) and the stub; writes nothing");
    pack->add_option("--depfile", c->depfile,
                     "also write FILE, a Make/Ninja depfile naming OUT and every input (each "
                     "packed file, the folders they lie in, the stub, the icon), so that a "
                     "build packs again when any of them changes or a file is added or removed");
    pack->footer(kPackFooter);
}

// A note: what the user may want to know, hidden by -q.
void Note(const PackCommand& c, const std::string& text) {
    if (!c.quiet) std::fprintf(stderr, "sfxpack: note: %s\n", text.c_str());
}

// The --time or SOURCE_DATE_EPOCH value, parsed. SOURCE_DATE_EPOCH outside
// the format's years is clamped, as the files' own times are.
bool ParseTime(PackCommand* c, std::string* error) {
    sfx::pack::PackOptions& options = c->options;
    std::string epoch;
    if (c->time.empty() && sfx::pack::EnvironmentVariable("SOURCE_DATE_EPOCH", &epoch) &&
        !epoch.empty()) {
        sfx::pack::TimeRange range = sfx::pack::TimeRange::Within;
        if (!sfx::pack::ParseEpochSeconds(epoch, &options.dosDate, &options.dosTime, &range,
                                          error)) {
            *error = "SOURCE_DATE_EPOCH=" + epoch + " is not a time: " + *error;
            return false;
        }
        if (range != sfx::pack::TimeRange::Within) {
            Note(*c, "SOURCE_DATE_EPOCH=" + epoch + " lies " +
                         (range == sfx::pack::TimeRange::BeforeEarliest ? "before 1980"
                                                                        : "after 2107") +
                         ", outside the years an installer can hold: every file gets " +
                         sfx::pack::FormatDosDateTime(options.dosDate, options.dosTime));
        }
        options.fixedTime = true;
        return true;
    }
    if (c->time.empty()) return true;
    if (!sfx::pack::ParseFileTime(c->time, &options.dosDate, &options.dosTime, error)) {
        *error = "--time: " + *error;
        return false;
    }
    options.fixedTime = true;
    return true;
}

// Converts the texts into the code page and checks them against their fields.
bool StoreTexts(PackCommand* c, std::string* error) {
    sfx::pack::ParseCodePage(c->codePage, &c->options.codePage);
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
    for (const std::string& n : summary.notes) Note(*c, n);
    if (!ok) {
        switch (summary.failure) {
            case sfx::pack::PackFailure::WrongArchitecture:
                return Fail("the stub " + c->stub + " is for " + summary.stubArchitecture +
                            ", not for --arch " + c->arch);
            case sfx::pack::PackFailure::WarningsWhenStrict:
                return Fail("--strict: the warnings above are failures; nothing was written");
            default:
                return Fail(error);
        }
    }
    if (c->options.dryRun) {
        std::printf("sfxpack: dry run: would write %s: %s, %s (stub %s, %s, %" PRId64
                    " bytes); nothing was written\n",
                    c->out.c_str(), Count(summary.files, "file").c_str(),
                    Megabytes(summary.inputBytes).c_str(), c->stub.c_str(),
                    summary.stubArchitecture.c_str(), summary.stubSize);
        for (const sfx::pack::PackedFile& f : summary.packed) {
            std::printf("%12" PRIu64 "  %s\n", f.size, sfx::pack::PrintableName(f.name).c_str());
        }
        return 0;
    }
    if (!c->depfile.empty()) {
        std::vector<std::string> inputs = {c->stub};
        if (!c->identity.icon.empty()) inputs.push_back(c->identity.icon);
        inputs.insert(inputs.end(), summary.folders.begin(), summary.folders.end());
        for (const sfx::pack::PackedFile& f : summary.packed) inputs.push_back(f.path);
        if (!sfx::pack::WriteDepfile(c->depfile, c->out, inputs, &error)) return Fail(error);
    }
    if (!c->quiet) {
        std::printf("sfxpack: wrote %s: %s, %s packed into %s (stub %s, %s, %" PRId64 " bytes)\n",
                    c->out.c_str(), Count(summary.files, "file").c_str(),
                    Megabytes(summary.inputBytes).c_str(),
                    Megabytes(static_cast<uint64_t>(summary.installerSize)).c_str(),
                    c->stub.c_str(), summary.stubArchitecture.c_str(), summary.stubSize);
    }
    return 0;
}

int Pack(PackCommand* command) {
    command->options.archive.level = command->level;
    command->options.threads = command->threads;
    // The default stub is of --arch anyway; a given one is checked when
    // --arch is given too.
    if (command->archOption->count() > 0) command->options.architecture = command->arch;
    std::string error;
    if (!ParseTime(command, &error) || !StoreTexts(command, &error) ||
        !sfx::pack::ParseIdentityOptions(command->identity, command->title, command->out,
                                         &command->options.identity, &error)) {
        return Fail(error);
    }
    if (command->stub.empty() && !sfx::pack::FindDefaultStub(command->arch, &command->stub)) {
        return Fail("no " + command->arch + " stub found (looked in " +
                    sfx::pack::DefaultStubPlaces(command->arch) +
                    "): give the stub with --stub, or install sfxpack with its stubs");
    }
    if (!command->options.settings.password.empty()) {
        Note(*command,
             "the password is no protection: it is stored scrambled, not encrypted, and the "
             "files are not encrypted");
    }
    return RunPack(command);
}

int List(const std::string& installer) {
    std::string error;
    if (!sfx::pack::ListInstaller(installer, stdout, &error)) {
        std::fflush(stdout);
        return Fail(installer + ": " + error);
    }
    return 0;
}

// verify --json: one document on stdout with what the text shows, and the
// warnings; the exit code as without --json.
int VerifyJson(const std::string& installer) {
    sfx::pack::VerifyReport report;
    const bool sound = sfx::pack::VerifyInstaller(installer, &report);
    nlohmann::json doc = {
        {"installer", installer},
        {"sound", sound},
        {"fault", sound ? nlohmann::json(nullptr) : nlohmann::json(report.fault)},
        {"warnings", report.warnings},
    };
    if (sound) {
        doc["architecture"] = report.architecture;
        doc["records"] = report.records;
        doc["expanded_bytes"] = report.expandedBytes;
        doc["file_size"] = report.fileSize;
        doc["payload_end"] = report.payloadEnd;
        doc["signed"] = report.pe.certificateSize != 0;
        doc["signature"] = sfx::pack::DescribeSignature(report.pe, report.payloadEnd);
    }
    // Texts from the installer need not be UTF-8: such bytes are replaced.
    std::printf("%s\n", doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return sound ? 0 : 1;
}

int Verify(const std::string& installer, bool json) {
    if (json) return VerifyJson(installer);
    sfx::pack::VerifyReport report;
    const bool sound = sfx::pack::VerifyInstaller(installer, &report);
    for (const std::string& w : report.warnings) {
        std::fprintf(stderr, "sfxpack: warning: %s\n", w.c_str());
    }
    if (!sound) return Fail(installer + ": not sound: " + report.fault);
    std::printf("%s: sound: %s (%s stub), %" PRIu64 " bytes expanded, every CRC-32 matches",
                installer.c_str(), Count(static_cast<uint64_t>(report.records), "record").c_str(),
                report.architecture.c_str(), report.expandedBytes);
    if (report.pe.certificateSize == 0 && report.fileSize > report.payloadEnd) {
        std::printf(" (%" PRId64 " bytes behind the last record)",
                    report.fileSize - report.payloadEnd);
    }
    std::printf("; %s\n", sfx::pack::DescribeSignature(report.pe, report.payloadEnd).c_str());
    return 0;
}

int Extract(const std::string& installer, const std::string& dir) {
    sfx::pack::ExtractSummary summary;
    std::string error;
    const bool ok = sfx::pack::ExtractInstaller(installer, dir, &summary, &error);
    for (const std::string& w : summary.warnings) {
        std::fprintf(stderr, "sfxpack: warning: %s\n", w.c_str());
    }
    if (!ok) return Fail(installer + ": " + error);
    std::printf("sfxpack: extracted %s (%" PRIu64 " bytes) into %s\n",
                Count(static_cast<uint64_t>(summary.files), "file").c_str(), summary.bytes,
                dir.c_str());
    return 0;
}

// The help of the command named (or of sfxpack), on stdout.
int Help(CLI::App& app, const std::string& topic) {
    CLI::App* shown = &app;
    if (!topic.empty()) {
        try {
            shown = app.get_subcommand(topic);
        } catch (const CLI::OptionNotFound&) {
            std::fprintf(stderr, "sfxpack: help: no command %s (pack, list, verify, extract)\n",
                         topic.c_str());
            return 2;
        }
    }
    std::fputs(shown->help().c_str(), stdout);
    return 0;
}

int Run(int argc, char** argv) {
    std::vector<std::string> args = sfx::pack::CommandLineArguments(argc, argv);
    CLI::App app("Makes self-extracting installers for Windows from a folder, and lists, "
                 "verifies and extracts them.",
                 "sfxpack");
    app.set_version_flag("--version", VersionText());
    app.require_subcommand(1, 1);
    app.footer(kFooter);

    PackCommand packCommand;
    CLI::App* pack = app.add_subcommand("pack", "pack the files below DIR into the installer OUT");
    AddPackOptions(pack, &packCommand);

    std::string installer, dir, topic;
    CLI::App* list = app.add_subcommand("list", "show the settings and the files of an installer");
    list->add_option("INSTALLER", installer, "the installer")->required();
    CLI::App* verify = app.add_subcommand(
        "verify", "check an installer as the stub would, and every file's CRC-32; exit 0 when sound");
    verify->add_option("INSTALLER", installer, "the installer")->required();
    bool json = false;
    verify->add_flag("--json", json,
                     "print one JSON document instead: installer, sound, fault (null when "
                     "sound), warnings, and when sound architecture, records, expanded_bytes, "
                     "file_size, payload_end, signed and signature");
    CLI::App* extract =
        app.add_subcommand("extract", "extract the files of an installer into DIR for inspection");
    extract->add_option("INSTALLER", installer, "the installer")->required();
    extract->add_option("DIR", dir, "the folder to extract into")->required();
    CLI::App* help = app.add_subcommand("help", "show the usage of sfxpack or of a command");
    help->add_option("COMMAND", topic, "pack, list, verify or extract");

    if (!args.empty() && !args[0].empty() && args[0][0] != '-') {
        try {
            app.get_subcommand(args[0]);
        } catch (const CLI::OptionNotFound&) {
            std::fprintf(stderr,
                         "sfxpack: unknown command %s: give pack, list, verify, extract or help\n",
                         args[0].c_str());
            return 2;
        }
    }
    // CLI11 takes the arguments in reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        CLI::App* asked = &app;
        for (CLI::App* sub : app.get_subcommands()) asked = sub;
        std::fputs(asked->help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n", VersionText().c_str());
        return 0;
    } catch (const CLI::ParseError& e) {
        if (args.empty()) {
            std::fputs(app.help().c_str(), stderr);
            return 2;
        }
        std::string where = "sfxpack";
        for (CLI::App* sub : app.get_subcommands()) where += " " + sub->get_name();
        std::fprintf(stderr, "sfxpack: %s\n(%s --help shows the usage)\n", e.what(), where.c_str());
        return 2;
    }
    if (pack->parsed()) return Pack(&packCommand);
    if (list->parsed()) return List(installer);
    if (verify->parsed()) return Verify(installer, json);
    if (extract->parsed()) return Extract(installer, dir);
    return Help(app, topic);
}

// Output that could not be written (a full disk, a closed pipe) is a failure.
int CheckStdout(int code) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        const std::string reason = sfx::pack::SystemReason();
        std::fprintf(stderr, "sfxpack: cannot write to the standard output: %s\n", reason.c_str());
        return 1;
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return CheckStdout(Run(argc, argv));
    } catch (const std::exception& e) {
        return Fail(std::string("internal error: ") + e.what());
    } catch (...) {
        return Fail("internal error");
    }
}
