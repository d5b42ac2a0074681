/*
 * Runs the steps that come before any record is read: loading the block, the user's consent, the
 * password and the progress window. The first step that fails ends the run with its own outcome.
 */
#include "payload/extraction_run.h"

#include "app/stub_state.h"
#include "payload/config_load.h"
#include "ui/password.h"
#include "ui/progress_window.h"

namespace sfx {

char FailedRecordName[MAX_PATH];

OutcomeCode RunExtraction(HINSTANCE instance) {
    ConfigBlock block;
    const OutcomeCode loaded = LoadConfigBlock(instance, &block);
    if (loaded != kOutcomeSuccess) return loaded;
    if (!ConfirmInstall(block.ProductTitle)) return kOutcomeDeclined;
    // An empty Password means no check.
    if (Password[0] != '\0' && !CheckPassword()) return kOutcomeWrongPassword;
    if (!Options.SilentMode) {
        ShowWindow(ProgressWindow, SW_SHOWNORMAL);
        UpdateWindow(ProgressWindow);
    }
    // The record walk follows.
    return kOutcomeSuccess;
}

}  // namespace sfx
