// The progress window of a real run, watched on the display: centred, its
// percentage rising, and screenshots saved for review under
// <build>/screenshots/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/win/gui_driver.h"
#include "gui/gui_run.h"

namespace sfx::gui {
namespace {

using test::NoiseBytes;  // does not compress: the payload is large on disk as well

constexpr uint32_t kDarkBlue = 0x000080;
constexpr uint32_t kWhite = 0xFFFFFF;

// Two large records, so the run lasts long enough to be watched mid-way.
TEST(ProgressWindow, MidRunScreenshots) {
    GuiRun run;
    const size_t recordSize = 24u << 20;
    run.Build(Settings("", ""),
              {test::FileRecord("DATA\\ONE.BIN", NoiseBytes(recordSize, 1), 0x22A8, 0x709B, true),
               test::FileRecord("DATA\\TWO.BIN", NoiseBytes(recordSize, 2), 0x22A8, 0x709B, true)});
    run.Start();

    HWND window = run.WaitForWindow(kProgressClass, kWindowCaption);
    ASSERT_NE(window, nullptr) << "the progress window did not show";
    HWND bar = GetDlgItem(window, kPercentBarId);
    ASSERT_NE(bar, nullptr);

    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2);
    EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2);
    // Out of the way of other tests' windows, in the bottom left corner.
    ASSERT_TRUE(MoveWindowAside(window, 0, GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)));
    GetWindowRect(window, &rect);

    // The first picture once the display shows the painted bar (a window
    // just mapped or moved may still be blank).
    RECT barRect;
    GetWindowRect(bar, &barRect);
    const int bx = barRect.left - rect.left;
    const int by = barRect.top - rect.top;
    const int width = barRect.right - barRect.left;
    Image start;
    const bool painted = WaitUntil([&] {
        if (!CaptureWindow(window, &start)) return false;
        const uint32_t p = start.At(bx + width - 3, by + 2);
        return p == kWhite || p == kDarkBlue;
    }, 5000);
    if (painted) SavePng(start, ScreenshotDir() + "run-start.png");

    // Whether a picture shows the bar at value: on the top row of the inner
    // rectangle (the label keeps clear of it) dark blue up to the split
    // point, white after it.
    auto barShows = [&](const Image& image, int value) {
        const int split = value * (width - 2) / 100;
        for (int x = 2; x < width - 2; ++x) {
            if (image.At(bx + x, by + 2) != (x < split ? kDarkBlue : kWhite)) return false;
        }
        return true;
    };

    // Poll the bar until it is half-way, then take the picture. The display
    // may lag behind the text for a moment: a picture counts once it shows
    // the value read before and after it.
    std::vector<int> seen;
    bool captured = false;
    Image shot;
    int shownValue = -1;
    WaitUntil([&] {
        if (!IsWindow(window)) return true;
        const std::string before = WindowText(bar);
        if (before.empty()) return false;
        const int value = std::atoi(before.c_str());
        if (seen.empty() || seen.back() != value) seen.push_back(value);
        if (!captured && value >= 40 && value <= 60) {
            Image image;
            if (CaptureWindow(window, &image) && WindowText(bar) == before &&
                barShows(image, value)) {
                shot = image;
                shownValue = value;
                captured = true;
            }
        }
        return false;
    }, 120000);
    EXPECT_EQ(run.Finish(), 0u);

    // The value only rises, within 0 to 100.
    ASSERT_FALSE(seen.empty());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], 0);
        EXPECT_LE(seen[i], 100);
        if (i > 0) {
            EXPECT_GT(seen[i], seen[i - 1]);
        }
    }

    ASSERT_TRUE(captured) << "no picture of the bar half-way showed the value read";
    EXPECT_TRUE(SavePng(shot, ScreenshotDir() + "run-mid-" + std::to_string(shownValue) + ".png"));
}

}  // namespace
}  // namespace sfx::gui
