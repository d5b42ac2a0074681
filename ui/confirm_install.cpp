/*
 * Lets the installation go on unless a Yes/No box, skipped for silent runs and empty titles,
 * returns IDNO.
 */
#include "ui/confirm_install.h"

#include "res/resource_ids.h"

namespace sfx {

bool ConfirmInstall(const MessageSink& sink, const char* productTitle) {
    if (productTitle[0] == '\0' || sink.SilentMode) return true;
    const int answer =
        ReportStringMessage(sink, nullptr, MB_YESNO, IDS_CONFIRM_INSTALL, productTitle);
    return answer != IDNO;
}

}  // namespace sfx
