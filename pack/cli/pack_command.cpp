#include "pack/cli/pack_command.h"

#include <cinttypes>
#include <cstdio>

#include "pack/cli/default_stub.h"
#include "pack/cli/exit_codes.h"
#include "pack/cli/help_text.h"
#include "pack/cli/progress_bar.h"
#include "pack/cli/report.h"
#include "pack/sys/process.h"
#include "pack/text/codepage.h"
#include "pack/text/dos_time.h"
#include "pack/write/deflate.h"

namespace sfx::pack {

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
                     "the Windows code page of names and texts: ascii (default; the same bytes "
                     "under every Windows language) or 1252 (Western European: UTF-8 names and "
                     "texts are converted; anything 1252 cannot carry is refused)")
        ->check(CLI::IsMember({"ascii", "1252"}));
    pack->add_option("--level", c->level,
                     "compression level 1 to 12 (default 8); 10 to 12 are slow, and the same as 9 "
                     "where zlib deflates")
        ->check(CLI::Range(kMinLevel, kMaxLevel));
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
                     "FileVersion: 1.2.3 or 1.2.3.4, each number 0 to 65535");
    pack->add_option("--product-version", c->identity.productVersion,
                     "ProductVersion: 1.2.3 or 1.2.3.4, each number 0 to 65535");
    pack->add_option("--company", c->identity.company, "CompanyName");
    pack->add_option("--description", c->identity.description,
                     "FileDescription, the name in the UAC prompt and Task Manager");
    pack->add_option("--copyright", c->identity.copyright, "LegalCopyright");
    pack->add_option("--product-name", c->identity.productName, "ProductName (default: --title)");
    pack->add_option("--original-filename", c->identity.originalFilename,
                     "OriginalFilename (default: OUT's file name). Version texts hold at most 256 "
                     "characters of the code page of --codepage; without any version option the "
                     "installer gets no version information");
    pack->add_option("--elevation", c->identity.elevation,
                     "the rights the installer asks Windows for when it starts: as-invoker, "
                     "highest-available or require-administrator");
    pack->add_flag("-q,--quiet", c->quiet, "no progress bar and no summary");
    pack->footer(PackHelpFooter());
}

namespace {

// The --time or SOURCE_DATE_EPOCH value, parsed.
bool ParseTime(PackCommand* c, std::string* error) {
    std::string text = c->time;
    std::string source = "--time";
    std::string epoch;
    if (text.empty() && EnvironmentVariable("SOURCE_DATE_EPOCH", &epoch) &&
        !epoch.empty()) {
        text = "@" + epoch;
        source = "SOURCE_DATE_EPOCH";
    }
    if (text.empty()) return true;
    PackOptions& options = c->options;
    if (!ParseFileTime(text, &options.dosDate, &options.dosTime, error)) {
        *error = source + ": " + *error;
        return false;
    }
    options.fixedTime = true;
    return true;
}

// Converts the texts into the code page and checks them against their fields.
bool StoreTexts(PackCommand* c, std::string* error) {
    ParseCodePage(c->codePage, &c->options.codePage);
    InstallerSettings& settings = c->options.settings;
    const struct {
        const char* what;
        const std::string& given;
        std::string* stored;
    } texts[] = {{"the setup command", c->run, &settings.setupCommand},
                 {"the product title", c->title, &settings.productTitle},
                 {"the password", c->password, &settings.password},
                 {"the path prefix", c->prefix, &settings.pathPrefix}};
    for (const auto& t : texts) {
        if (!Utf8ToCodePage(t.given, c->options.codePage, t.what, t.stored, error)) {
            return false;
        }
    }
    return CheckSettings(settings, error);
}

// Packs with a progress bar and prints the warnings and the summary.
int RunPack(PackCommand* c) {
    ProgressBar bar(!c->quiet && StderrIsTerminal());
    c->options.progress = [&bar](const PackProgress& p) { bar.Update(p); };
    PackSummary summary;
    std::string error;
    const bool ok = PackDirectory(c->stub, c->dir, c->options, c->out, &summary, &error);
    bar.Finish();
    for (const std::string& w : summary.warnings) {
        std::fprintf(stderr, "sfxpack: warning: %s\n", w.c_str());
    }
    if (!ok) {
        switch (summary.failure) {
            case PackFailure::WrongArchitecture:
                return Fail("the stub " + c->stub + " is for " + summary.stubArchitecture +
                            ", not for --arch " + c->arch);
            case PackFailure::WarningsWhenStrict:
                return Fail("--strict: the warnings above are failures; nothing was written");
            default:
                return Fail(error);
        }
    }
    if (!c->quiet) {
        std::printf("sfxpack: wrote %s: %s, %s packed into %s (stub %s, %s, %" PRId64 " bytes)\n",
                    c->out.c_str(), Count(summary.files, "file").c_str(),
                    Megabytes(summary.inputBytes).c_str(),
                    Megabytes(static_cast<uint64_t>(summary.installerSize)).c_str(),
                    c->stub.c_str(), summary.stubArchitecture.c_str(), summary.stubSize);
    }
    return kExitSuccess;
}

}  // namespace

int Pack(PackCommand* command) {
    command->options.archive.level = command->level;
    command->options.threads = command->threads;
    // The default stub is of --arch anyway; a given one is checked when
    // --arch is given too.
    if (command->archOption->count() > 0) command->options.architecture = command->arch;
    std::string error;
    if (!ParseTime(command, &error) || !StoreTexts(command, &error) ||
        !ParseIdentityOptions(command->identity, command->options.codePage,
                                         command->title, command->out,
                                         &command->options.identity, &error)) {
        return Fail(error);
    }
    if (command->stub.empty() && !FindDefaultStub(command->arch, &command->stub)) {
        return Fail("no " + command->arch + " stub found (looked in " +
                    DefaultStubPlaces(command->arch) +
                    "): give the stub with --stub, or install sfxpack with its stubs");
    }
    if (!command->options.settings.password.empty()) {
        std::fprintf(stderr,
                     "sfxpack: note: the password is no protection: it is stored scrambled, not "
                     "encrypted, and the files are not encrypted\n");
    }
    return RunPack(command);
}

}  // namespace sfx::pack
