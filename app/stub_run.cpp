// The sequence of a run, top to bottom: working directory, configuration
// block, prompt and password, records, setup program, clean-up, report.
// Every message of the run is shown from here, in the order the user sees.
#include "app/stub_run.h"

#include <cstring>

#include "launch/command_line.h"
#include "payload/cleanup.h"
#include "payload/config_load.h"
#include "payload/extract_records.h"
#include "payload/payload_stream.h"
#include "format/solid_table.h"
#include "payload/solid_extract.h"
#include "res/resource_ids.h"
#include "ui/confirm_install.h"
#include "ui/password.h"
#include "win32/file_stream.h"
#include "win32/outcome.h"
#include "win32/text_language.h"
#include "win32/wide_path.h"

namespace sfx {

namespace {

// Deletes what the run extracted, but only while WorkDir still names the
// directory the run holds: a path that now leads elsewhere is not walked.
// Then the hold ends, and the directory goes when it is empty.
void CleanUp(StubRun& run) {
    if (!run.WorkDirHold.valid()) return;
    if (WorkDirIsHeld(run.WorkDirHold, run.WorkDir)) CleanupPayload(run.StubInstance, run.WorkDir);
    RemoveHeldWorkDir(run.WorkDirHold, run.WorkDir);
}

// Windows is logging off or shutting down while the window exists.
void CleanUpAtEndSession(void* run) { CleanUp(*static_cast<StubRun*>(run)); }

// The messages about the run's own files and the setup program belong to the
// progress window; the others have no owner.
HWND OwnerOf(const StubRun& run, UINT messageId) {
    switch (messageId) {
        case IDS_CANNOT_CREATE_FILE:
        case IDS_CANNOT_OPEN_FILE:
        case IDS_START_FAILED:
            return run.Window.ProgressWindow;
        default:
            return nullptr;
    }
}

// A path (UTF-8) as the texts, which are ANSI, show it: a character the
// ANSI code page cannot spell shows as its default character.
struct ShownPath {
    explicit ShownPath(const char* path) { Utf8ToCodePage(CP_ACP, path, text, sizeof(text)); }
    char text[kLogFilePathSize];
};

// The message a failed step recorded, if it has one.
void ReportFailure(const StubRun& run, const Failure& failure) {
    if (failure.MessageId == 0) return;
    const HWND owner = OwnerOf(run, failure.MessageId);
    if (failure.Path[0] != '\0') {
        ReportStringMessage(run.Messages, owner, MB_OK, failure.MessageId,
                            ShownPath(failure.Path).text, static_cast<int>(failure.Number));
    } else {
        ReportStringMessage(run.Messages, owner, MB_OK, failure.MessageId,
                            static_cast<int>(failure.Number));
    }
}

// The message that belongs to a failed outcome.
void ReportOutcome(const StubRun& run, OutcomeCode outcome, OutcomeMessage message) {
    switch (message) {
        case OutcomeMessage::None:
            break;
        case OutcomeMessage::ExtractFailed:
            ReportStringMessage(run.Messages, nullptr, MB_OK, IDS_EXTRACT_FAILED,
                                static_cast<int>(outcome));
            break;
        case OutcomeMessage::BadFormat:
            ReportStringMessage(run.Messages, nullptr, MB_OK, IDS_BAD_FORMAT);
            break;
        case OutcomeMessage::WrongPassword:
            ReportStringMessage(run.Messages, nullptr, MB_OK, IDS_WRONG_PASSWORD);
            break;
        case OutcomeMessage::DecompressFailed:
            ReportStringMessage(run.Messages, nullptr, MB_OK, IDS_DECOMPRESS_FAILED,
                                ShownPath(run.FailedRecordName).text);
            break;
    }
}

void ShowProgressWindow(const StubRun& run) {
    if (run.Options.SilentMode) return;
    ShowWindow(run.Window.ProgressWindow, SW_SHOWNORMAL);
    UpdateWindow(run.Window.ProgressWindow);
}

// Starts the setup program with the stub's own arguments, waits for it,
// cleans up, and then reports a start that failed (IDS_START_FAILED).
void LaunchSetup(StubRun& run) {
    char commandLine[kSetupCommandLineSize];
    Failure failure;
    bool started = false;
    char msiexec[MAX_PATH];
    MsiexecPath(msiexec, sizeof(msiexec));
    // The command is in the names' code page; the line is built in UTF-8.
    char setupCommand[kSetupCommandLineSize];
    const bool converted = CodePageToUtf8(run.Block.NameCodePage, run.Block.SetupCommand,
                                          setupCommand, sizeof(setupCommand));
    // Refused rather than cut (a cut command line starts something else), and
    // a batch file's argument that cmd.exe would run as a command is refused.
    const unsigned long built =
        !converted ? ERROR_NO_UNICODE_TRANSLATION
                   : BuildSetupCommandLine(run.WorkDir, setupCommand, run.StubArgc, run.StubArgv,
                                           commandLine, sizeof(commandLine), msiexec);
    if (built != kSetupLineBuilt) {
        SetupNotStarted(&run.LastSetupRun, &failure, built);
    } else if (!WorkDirIsHeld(run.WorkDirHold, run.WorkDir)) {
        // The path would start a program from somewhere else.
        SetupNotStarted(&run.LastSetupRun, &failure, ERROR_ACCESS_DENIED);
    } else {
        started = RunAndWait(commandLine, run.Window.ProgressWindow, &run.LastSetupRun, &failure);
    }
    CleanUp(run);
    if (!started) ReportFailure(run, failure);
}

// From the configuration block to the setup program's clean-up.
OutcomeCode RunInstall(StubRun& run) {
    const OutcomeCode loaded = LoadConfigBlock(run.StubInstance, &run.Block);
    // The chunk total is every percentage's denominator; the bar refuses a
    // total below 1 by itself.
    run.Progress.ChunksTotal = run.Block.TotalChunks;
    std::memcpy(run.Password, run.Block.Password, sizeof(run.Password));
    if (loaded != kOutcomeSuccess) return loaded;
    // The title is shown among the ANSI texts: from the names' code page to
    // that one, where the packer named another.
    if (run.Block.NameCodePage != 0) {
        char utf8[4 * kProductTitleSize];
        char shown[kProductTitleSize];
        if (CodePageToUtf8(run.Block.NameCodePage, run.Block.ProductTitle, utf8, sizeof(utf8)) &&
            Utf8ToCodePage(CP_ACP, utf8, shown, sizeof(shown))) {
            lstrcpyA(run.Block.ProductTitle, shown);
        }
    }

    if (!ConfirmInstall(run.Messages, run.Block.ProductTitle)) return kOutcomeDeclined;
    // -p arrives as UTF-8; the configured password is in the names' code
    // page. One that does not fit there can match no configured password.
    char commandLinePassword[kPasswordSize];
    const bool passwordFits =
        Utf8ToCodePage(run.Block.NameCodePage, run.Options.CommandLinePassword,
                       commandLinePassword, sizeof(commandLinePassword));
    const PasswordGate gate = {run.Password, commandLinePassword,
                               run.Options.CommandLinePasswordTooLong || !passwordFits};
    const bool passwordAccepted = run.Password[0] == '\0' || CheckPassword(run.Messages, gate);
    SecureZeroMemory(commandLinePassword, sizeof(commandLinePassword));
    if (!passwordAccepted) return kOutcomeWrongPassword;
    ShowProgressWindow(run);

    // The executable stays open, and closed to writers, until the setup
    // program and the clean-up are done.
    ReadStream self;
    const OutcomeCode opened =
        OpenOwnPayload(run.StubInstance, run.Block, /*checkExpectedSize=*/true, &self);
    if (opened != kOutcomeSuccess) return opened;
    Failure failure;
    const OutcomeCode extracted =
        run.Block.FormatVersion == kSolidFormatVersion
            ? ExtractSolid(self, run.Block, run.WorkDir, run.WorkDirHold, run.Window, &failure)
            : ExtractRecords(self, run.Block, run.WorkDir, run.WorkDirHold, run.Window, &failure);
    if (extracted != kOutcomeSuccess) {
        // A failure's own message comes while the window is still shown,
        // before the outcome's.
        ReportFailure(run, failure);
        if (extracted == kOutcomeExpansionFailed) {
            lstrcpynA(run.FailedRecordName, failure.Path, sizeof(run.FailedRecordName));
        }
        return extracted;
    }

    ShowProgressWindow(run);
    if (!run.Options.SilentMode) UpdateWindow(run.Window.PercentBar);
    if (run.Block.SetupCommand[0] != '\0') LaunchSetup(run);
    return kOutcomeSuccess;
}

}  // namespace

int StubMain(HINSTANCE instance, int argc, char** argv) {
    StubRun run;
    run.StubInstance = instance;
    run.StubArgc = argc;
    run.StubArgv = argv;
    run.Window.Progress = &run.Progress;
    run.Window.OnEndSession = CleanUpAtEndSession;
    run.Window.EndSessionContext = &run;
    // Every text of the run, the log's lines included, is in this language.
    run.Messages.Language = ChooseTextLanguage(instance);
    InitProgressWindow(instance, &run.Window, run.Messages.Language);
    ParseOptions(argc, argv, &run.Options);
    char refusedLogPath[kLogFilePathSize] = {};
    if (run.Options.SilentMode) {
        run.LogFile = FileHandle(InitSilentLog(instance, run.Options.LogFilePath,
                                               sizeof(run.Options.LogFilePath), refusedLogPath));
    }
    run.Messages.Instance = instance;
    run.Messages.SilentMode = run.Options.SilentMode;
    run.Messages.LogFile = run.LogFile.get();
    // The log asked for is not the one written: its first line says so.
    if (refusedLogPath[0] != '\0') {
        ReportStringMessage(run.Messages, nullptr, MB_OK, IDS_CANNOT_OPEN_FILE,
                            ShownPath(refusedLogPath).text);
    }

    run.WorkDirCreated = ChooseWorkDir(run.WorkDir);
    if (run.WorkDirCreated) {
        run.WorkDirHold = HoldWorkDir(run.WorkDir);
        // Unheld, it could be swapped at any moment: it is given up.
        if (!run.WorkDirHold.valid() || !WorkDirIsHeld(run.WorkDirHold, run.WorkDir)) {
            RemoveHeldWorkDir(run.WorkDirHold, run.WorkDir);
            run.WorkDirCreated = false;
        }
    }
    if (!run.WorkDirCreated) {
        // Without a directory of its own the stub would extract into, and
        // later delete from, whatever directory is current: it stops here.
        ReportStringMessage(run.Messages, nullptr, MB_OK, IDS_NO_WORKDIR);
        FreeProgressResources(&run.Window);
        return kExitNoWorkDir;
    }

    const OutcomeCode outcome = RunInstall(run);
    if (outcome == kOutcomeSuccess) {
        DestroyWindow(run.Window.ProgressWindow);
    } else {
        ShowWindow(run.Window.ProgressWindow, SW_HIDE);
        const OutcomeReaction reaction = ReactionFor(outcome);
        ReportOutcome(run, outcome, reaction.message);
        if (reaction.cleanup) CleanUp(run);
        // The working folder of a failed run goes even where nothing was
        // extracted into it (wrong password, declined, bad length).
        RemoveHeldWorkDir(run.WorkDirHold, run.WorkDir);
    }
    FreeProgressResources(&run.Window);
    return ExitCodeFor(outcome, run.LastSetupRun.state, run.LastSetupRun.exitCode);
}

}  // namespace sfx
