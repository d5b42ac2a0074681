/*
 * Draws a one-line bar on stderr and redraws it in place with carriage returns. Update ignores
 * calls that come too early or too soon after the last drawing, so it can be called often; Finish
 * blanks the line and also runs on destruction.
 */
#include "pack/cli/progress_bar.h"

#include <cstdio>

#include "pack/write/packer.h"

namespace sfx::pack {

namespace {

// Short packs finish without a bar; it appears once a pack has taken this long.
constexpr auto kDelay = std::chrono::milliseconds(700);
constexpr auto kInterval = std::chrono::milliseconds(100);
constexpr int kWidth = 30;

}  // namespace

ProgressBar::ProgressBar(bool enabled)
    : enabled_(enabled), start_(std::chrono::steady_clock::now()), last_(start_) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(const PackProgress& p) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < kDelay || (shown_ && now - last_ < kInterval)) return;
    last_ = now;
    shown_ = true;
    const double fraction =
        p.bytesTotal == 0 ? 1.0 : static_cast<double>(p.bytesDone) / static_cast<double>(p.bytesTotal);
    // Rounds down: a fraction of 0.5 fills 15 of the 30 cells.
    const int filled = static_cast<int>(fraction * kWidth);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%%  %zu/%zu files  %.1f/%.1f MB ", bar,
                 static_cast<int>(fraction * 100), p.filesDone, p.filesTotal,
                 static_cast<double>(p.bytesDone) / 1e6, static_cast<double>(p.bytesTotal) / 1e6);
    std::fflush(stderr);
}

void ProgressBar::Finish() {
    if (!shown_) return;
    // Blanks 90 columns, which must cover the whole text drawn by Update.
    std::fprintf(stderr, "\r%*s\r", kWidth + 60, "");
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace sfx::pack
