// sfxpack: turns a folder and a few settings into a self-extracting installer,
// and lists, verifies and extracts installers. This file reads the command
// line and hands it to the command asked for.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "pack/cli/exit_codes.h"
#include "pack/cli/help_text.h"
#include "pack/cli/inspect_commands.h"
#include "pack/cli/pack_command.h"
#include "pack/cli/report.h"
#include "pack/cli/texts_command.h"
#include "pack/sys/file.h"
#include "pack/sys/process.h"

namespace {

using namespace sfx::pack;

// The help of the command named (or of sfxpack), on stdout.
int Help(CLI::App& app, const std::string& topic) {
    // Without a topic the help shown is that of sfxpack itself.
    CLI::App* shown = &app;
    if (!topic.empty()) {
        try {
            shown = app.get_subcommand(topic);
        } catch (const CLI::OptionNotFound&) {
            std::fprintf(stderr, "sfxpack: help: no command %s (pack, list, verify, extract, texts)\n",
                         topic.c_str());
            return kExitUsage;
        }
    }
    std::fputs(shown->help().c_str(), stdout);
    return kExitSuccess;
}

// Declares the commands, parses the arguments into local variables and calls the one command that
// was given. The options are bound to these locals by reference, so the locals must live until
// parsing is over.
int Run(int argc, char** argv) {
    std::vector<std::string> args = CommandLineArguments(argc, argv);
    CLI::App app("Makes self-extracting installers for Windows from a folder, and lists, "
                 "verifies and extracts them.",
                 "sfxpack");
    app.set_version_flag("--version", VersionText());
    // Exactly one command per call, which is why list, verify and extract can share the installer
    // variable, and list and verify the json flag.
    app.require_subcommand(1, 1);
    app.footer(MainHelpFooter());

    PackCommand packCommand;
    CLI::App* pack = app.add_subcommand("pack", "pack the files below DIR into the installer OUT");
    AddPackOptions(pack, &packCommand);

    std::string installer, dir, topic;
    CLI::App* list = app.add_subcommand("list", "show the settings and the files of an installer");
    list->add_option("INSTALLER", installer, "the installer")->required();
    bool json = false;
    list->add_flag("--json", json,
                   "print one JSON document instead: installer, complete, fault (null when "
                   "complete), and what was read: file_size, architecture, settings, identity, "
                   "records, total_size, total_packed_size, payload_end, signed, signature");
    CLI::App* verify = app.add_subcommand(
        "verify", "check an installer as the stub would, and every file's CRC-32; exit 0 when sound");
    verify->add_option("INSTALLER", installer, "the installer")->required();
    verify->add_flag("--json", json,
                     "print one JSON document instead: installer, sound, fault (null when "
                     "sound), warnings, faults (each with severity, message, record, name "
                     "and offset), and when sound architecture, records, expanded_bytes, "
                     "file_size, payload_end, signed and signature");
    CLI::App* extract =
        app.add_subcommand("extract", "extract the files of an installer into DIR for inspection");
    extract->add_option("INSTALLER", installer, "the installer")->required();
    extract->add_option("DIR", dir, "the folder to extract into")->required();
    std::string textsLanguage;
    CLI::App* texts = app.add_subcommand(
        "texts", "print the installer's texts in a language as a texts file for pack --texts");
    texts->add_option("--language", textsLanguage,
                      "the language's tag: nl (default), en, de, fr or es")
        ->check(LanguageCheck(false));
    CLI::App* help = app.add_subcommand("help", "show the usage of sfxpack or of a command");
    help->add_option("COMMAND", topic, "pack, list, verify, extract or texts");

    // Looks the command up before parsing, so that a mistyped name such as "lst" gets a message
    // naming the real commands. Arguments that start with a dash, such as --version, are left to
    // the parser, and an empty first argument is not indexed.
    if (!args.empty() && !args[0].empty() && args[0][0] != '-') {
        try {
            app.get_subcommand(args[0]);
        } catch (const CLI::OptionNotFound&) {
            std::fprintf(stderr,
                         "sfxpack: unknown command %s: give pack, list, verify, extract, texts or help\n",
                         args[0].c_str());
            return kExitUsage;
        }
    }
    // CLI11 takes the arguments in reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // The order of the handlers matters: CallForHelp and CallForVersion derive from ParseError, so
    // a ParseError handler placed first would turn --help and --version into usage errors.
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        CLI::App* asked = &app;
        // get_subcommands gives the commands parsed so far, so "sfxpack list --help" shows the
        // help of list and "sfxpack --help" the general one.
        for (CLI::App* sub : app.get_subcommands()) asked = sub;
        std::fputs(asked->help().c_str(), stdout);
        return kExitSuccess;
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n", VersionText().c_str());
        return kExitSuccess;
    } catch (const CLI::ParseError& e) {
        // A call without arguments gets the whole help, but on stderr and with the usage exit
        // code, as no command was given.
        if (args.empty()) {
            std::fputs(app.help().c_str(), stderr);
            return kExitUsage;
        }
        std::string where = "sfxpack";
        // Points to the nearest help: when list lacks its INSTALLER, the hint reads "sfxpack list
        // --help".
        for (CLI::App* sub : app.get_subcommands()) where += " " + sub->get_name();
        std::fprintf(stderr, "sfxpack: %s\n(%s --help shows the usage)\n", e.what(), where.c_str());
        return kExitUsage;
    }
    if (pack->parsed()) return Pack(&packCommand);
    if (list->parsed()) return List(installer, json);
    if (verify->parsed()) return Verify(installer, json);
    if (extract->parsed()) return Extract(installer, dir);
    if (texts->parsed()) return PrintTexts(textsLanguage);
    // One command is required and the other five were tested above, so this one is help.
    return Help(app, topic);
}

// Output that could not be written (a full disk, a closed pipe) is a failure.
int CheckStdout(int code) {
    // Printed text may still sit in the buffer, so a failed write can first show in fflush; ferror
    // also catches one that happened earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        // Taken before fprintf, which may change errno.
        const std::string reason = SystemReason();
        std::fprintf(stderr, "sfxpack: cannot write to the standard output: %s\n", reason.c_str());
        return kExitFailure;
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // The last stop for exceptions: each becomes a message and the failure exit code. Standard
    // output is checked after the command has returned, so a command that succeeded still fails
    // when its output was lost.
    try {
        return CheckStdout(Run(argc, argv));
    } catch (const std::exception& e) {
        return Fail(std::string("internal error: ") + e.what());
    } catch (...) {
        return Fail("internal error");
    }
}
