/*
 * Declares the options of the pack command and carries out a run. The command-line parser writes
 * the values into the PackCommand, most of them as raw text. Pack then turns them into PackOptions
 * step by step: method, level, threads, architecture, time, texts, identity and languages, and
 * lastly settles the stub. RunPack hands the finished options to PackDirectory, reports its
 * summary and writes the depfile.
 */
#include "pack/cli/pack_command.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "pack/cli/default_stub.h"
#include "pack/cli/depfile.h"
#include "pack/cli/exit_codes.h"
#include "pack/cli/help_text.h"
#include "pack/cli/progress_bar.h"
#include "pack/cli/report.h"
#include "pack/cli/texts_command.h"
#include "pack/sys/process.h"
#include "pack/text/codepage.h"
#include "pack/text/dos_time.h"
#include "pack/write/deflate.h"
#include "pack/write/solid_pack.h"

namespace sfx::pack {

// Binds each option to a field of *c, so c has to stay at its address until the command line is
// parsed. The checks attached here run during parsing, and later code relies on them.
void AddPackOptions(CLI::App* pack, PackCommand* c) {
    pack->add_option("DIR", c->dir, "the folder whose files are packed")->required();
    pack->add_option("-o,--output", c->out, "the installer to write")->required();
    pack->add_option("--stub", c->stub, "the stub to build from (default: the shipped stub of --arch)");
    // check returns the option itself, so this is the pointer kept. Pack asks its count() because
    // the value alone cannot tell a given --arch x86 from the default x86.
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
    pack->add_option("--compression", c->compression,
                     "deflate (default: each file on its own, as every stub reads it) or lzma "
                     "(solid across files, with the x86 filter for programs: about half the size, "
                     "packs slower; --level and --store do not apply)")
        ->check(CLI::IsMember({"deflate", "lzma"}));
    // Kept like archOption: ChooseMethod has to notice --level even when the number given equals
    // the default 8.
    c->levelOption = pack->add_option("--level", c->level,
                     "compression level 1 to 12 (default 8); 10 to 12 are slow, and the same as 9 "
                     "where zlib deflates")
        ->check(CLI::Range(kMinLevel, kMaxLevel));
    pack->add_flag("--store", c->options.archive.store, "store files without compression");
    pack->add_option("--time", c->time,
                     "give every file this time instead of its own: YYYY-MM-DD, YYYY-MM-DD "
                     "HH:MM[:SS] (stored as given) or @SECONDS since 1970 (stored as UTC)");
    // By default a vector option takes the words that follow as further values, so in --exclude
    // *.pdb DIR the folder would become a second pattern. With allow_extra_args(false) each
    // --exclude takes one value, and repeating it adds to the list.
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
    // The installer's texts (texts_command.h).
    pack->add_option("--language", c->languages,
                     "the installer's languages, comma-separated tags (nl, en, de, fr, es): it "
                     "shows the user's Windows language when packed, else the first given "
                     "(default: nl)")
        ->check(LanguageCheck(true));
    pack->add_option("--texts", c->textsFile,
                     "a UTF-8 texts file replacing any of the installer's texts by key (sfxpack "
                     "texts prints one to start from); its sections name languages of "
                     "--language");
    pack->add_flag("-q,--quiet", c->quiet, "no progress bar, no summary and no notes");
    pack->add_flag("--dry-run", c->options.dryRun,
                   "every check and warning of a real pack, then what would be packed (names "
                   "and sizes) and the stub; writes nothing");
    pack->add_option("--depfile", c->depfile,
                     "also write FILE, a Make/Ninja depfile naming OUT and every input (each "
                     "packed file, the folders they lie in, the stub, the icon, the texts "
                     "file), so that a build packs again when any of them changes or a file is "
                     "added or removed");
    pack->footer(PackHelpFooter());
}

namespace {

// A note: what the user may want to know, hidden by -q.
void Note(const PackCommand& c, const std::string& text) {
    if (!c.quiet) std::fprintf(stderr, "sfxpack: note: %s\n", text.c_str());
}

// The --time or SOURCE_DATE_EPOCH value, parsed. SOURCE_DATE_EPOCH outside
// the format's years is clamped, as the files' own times are.
bool ParseTime(PackCommand* c, std::string* error) {
    PackOptions& options = c->options;
    std::string epoch;
    // --time is tested first, so when it is given the variable is not even read and a malformed
    // value in it causes no error. A variable set to the empty string counts as not set.
    if (c->time.empty() && EnvironmentVariable("SOURCE_DATE_EPOCH", &epoch) &&
        !epoch.empty()) {
        TimeRange range = TimeRange::Within;
        if (!ParseEpochSeconds(epoch, &options.dosDate, &options.dosTime, &range, error)) {
            *error = "SOURCE_DATE_EPOCH=" + epoch + " is not a time: " + *error;
            return false;
        }
        // The parse succeeds for a time outside the range and has by then stored the clamped date
        // and time, which the note prints. SOURCE_DATE_EPOCH=0 means 1970, so range is
        // BeforeEarliest and the note says before 1980.
        if (range != TimeRange::Within) {
            Note(*c, "SOURCE_DATE_EPOCH=" + epoch + " lies " +
                         (range == TimeRange::BeforeEarliest ? "before 1980" : "after 2107") +
                         ", outside the years an installer can hold: every file gets " +
                         FormatDosDateTime(options.dosDate, options.dosTime));
        }
        options.fixedTime = true;
        return true;
    }
    if (c->time.empty()) return true;
    if (!ParseFileTime(c->time, &options.dosDate, &options.dosTime, error)) {
        *error = "--time: " + *error;
        return false;
    }
    options.fixedTime = true;
    return true;
}

// Converts the texts into the code page and checks them against their fields.
bool StoreTexts(PackCommand* c, std::string* error) {
    // No failure is looked at here because the check on --codepage lets only ascii and 1252
    // through. This has to come before the loop, which converts into options.codePage.
    ParseCodePage(c->codePage, &c->options.codePage);
    InstallerSettings& settings = c->options.settings;
    // The rows refer to the strings in *c and point into its settings, so nothing is copied until
    // the conversion stores its result. A new text field needs a row here, or it is not converted.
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
    // The limits are checked on the converted texts because they count stored bytes: é is two
    // bytes in UTF-8 but one in code page 1252, so a title of 79 such letters fits although it was
    // given as 158 bytes.
    return CheckSettings(settings, error);
}

// Packs with a progress bar and prints the warnings and the summary.
int RunPack(PackCommand* c) {
    // The bar is shown only without -q and when stderr is a terminal, so a redirected log holds no
    // bar.
    ProgressBar bar(!c->quiet && StderrIsTerminal());
    // The callback refers to the local bar but is stored in c->options, which live longer: it must
    // not be called once this function has returned.
    c->options.progress = [&bar](const PackProgress& p) { bar.Update(p); };
    PackSummary summary;
    std::string error;
    const bool ok = PackDirectory(c->stub, c->dir, c->options, c->out, &summary, &error);
    // Ends the bar before any message, so that warnings do not land in its line.
    bar.Finish();
    // Warnings and notes are printed before the result is looked at: they matter for a failed run
    // as well, and the --strict message speaks of the warnings above.
    for (const std::string& w : summary.warnings) {
        std::fprintf(stderr, "sfxpack: warning: %s\n", w.c_str());
    }
    for (const std::string& n : summary.notes) Note(*c, n);
    if (!ok) {
        // The first two failures get their text here because it names the command-line options;
        // for the others the text set by PackDirectory is passed on.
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
    // A dry run ends here, before the depfile and the summary, so --depfile has no effect on it.
    // Its report is printed with -q too, being the whole result of the run.
    if (c->options.dryRun) {
        std::printf("sfxpack: dry run: would write %s: %s, %s (stub %s, %s, %" PRId64
                    " bytes); nothing was written\n",
                    c->out.c_str(), Count(summary.files, "file").c_str(),
                    Megabytes(summary.inputBytes).c_str(), c->stub.c_str(),
                    summary.stubArchitecture.c_str(), summary.stubSize);
        for (const PackedFile& f : summary.packed) {
            std::printf("%12" PRIu64 "  %s\n", f.size, PrintableName(f.name).c_str());
        }
        return kExitSuccess;
    }
    // Comes after the pack has succeeded, because the folders and files are known from its
    // summary. If this step fails, the run fails although the installer is already written.
    if (!c->depfile.empty()) {
        // By now stub holds the path that was used, also when Pack found the default one, so a
        // build packs again when the shipped stub changes.
        std::vector<std::string> inputs = {c->stub};
        if (!c->identity.icon.empty()) inputs.push_back(c->identity.icon);
        if (!c->textsFile.empty()) inputs.push_back(c->textsFile);
        // Folders stand beside the files because adding a file changes its folder, not the files
        // already listed.
        inputs.insert(inputs.end(), summary.folders.begin(), summary.folders.end());
        for (const PackedFile& f : summary.packed) inputs.push_back(f.path);
        if (!WriteDepfile(c->depfile, c->out, inputs, &error)) return Fail(error);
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

// --compression and what goes with it; false (a wrong command line) with
// *error set.
bool ChooseMethod(PackCommand* c, std::string* error) {
    if (c->compression != "lzma") return true;
    // The parser accepts lzma in each build, so whether this one can write it has to be asked
    // here.
    if (!CanWriteSolid()) {
        *error = "--compression lzma: this sfxpack was built without liblzma (the Windows "
                 "build): it lists, verifies and extracts such installers but cannot write "
                 "them; pack on Linux, or use --compression deflate";
        return false;
    }
    // --level and --store are refused rather than silently ignored. With both given the message
    // names --store.
    if (c->levelOption->count() > 0 || c->options.archive.store) {
        *error = std::string("--compression lzma has one setting, measured for size and time; ") +
                 (c->options.archive.store ? "--store" : "--level") + " is deflate's";
        return false;
    }
    c->options.method = PayloadMethod::Lzma;
    return true;
}

}  // namespace

// ChooseMethod comes first and alone because its fault is a wrong command line, exit code 2,
// whereas the later ones go through Fail. The command's options and stub are filled in on the way,
// so a command is meant for one run.
int Pack(PackCommand* command) {
    std::string error;
    if (!ChooseMethod(command, &error)) {
        std::fprintf(stderr, "sfxpack: %s\n", error.c_str());
        return kExitUsage;
    }
    command->options.archive.level = command->level;
    command->options.threads = command->threads;
    // The default stub is of --arch anyway; a given one is checked when
    // --arch is given too.
    if (command->archOption->count() > 0) command->options.architecture = command->arch;
    // The chain stops at the first fault, so error holds that one reason and the later steps do
    // not run. StoreTexts has to be done before the password test below, which reads the stored
    // text.
    if (!ParseTime(command, &error) || !StoreTexts(command, &error) ||
        !ParseIdentityOptions(command->identity, command->title, command->out,
                              &command->options.identity, &error) ||
        !MakeInstallerTexts(command->languages, command->textsFile, &command->options.texts,
                            &error)) {
        return Fail(error);
    }
    // Looked for only after the options have passed, so a wrong option is reported even where no
    // stub is installed. The path found goes into command->stub, where RunPack takes it from.
    if (command->stub.empty() && !FindDefaultStub(command->arch, &command->stub)) {
        return Fail("no " + command->arch + " stub found (looked in " +
                    DefaultStubPlaces(command->arch) +
                    "): give the stub with --stub, or install sfxpack with its stubs");
    }
    if (!command->options.settings.password.empty()) {
        Note(*command,
             "the password is no protection: it is stored scrambled, not encrypted, and the "
             "files are not encrypted");
    }
    return RunPack(command);
}

}  // namespace sfx::pack
