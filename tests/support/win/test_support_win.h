// The Windows test support (sfx_test_support_win), all of it, with the
// portable support under it: running the stub as a process and reading what
// it left, the recorder's output, the environment-variable guard, the UI
// helper thread and no-window watch, the GUI driver with its PNG writer, and
// the Linux side of Wine, and the stub with its texts in several languages.
#pragma once

#include "support/test_support.h"
#include "support/win/env_var.h"
#include "support/win/gui_driver.h"
#include "support/win/language_stub.h"
#include "support/win/png_writer.h"
#include "support/win/recorder_output.h"
#include "support/win/stub_process.h"
#include "support/win/ui_thread.h"
#include "support/win/unix_side.h"
