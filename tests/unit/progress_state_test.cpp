// The overall percentage: spans, the truncating computation, and the text
// forms the bar writes and reads back.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "ui/progress_state.h"

namespace sfx {
namespace {

ProgressState MakeState(int32_t done, int32_t total, int32_t start, int32_t end) {
    ProgressState s;
    s.ChunksDone = done;
    s.ChunksTotal = total;
    s.SpanStart = start;
    s.SpanEnd = end;
    return s;
}

TEST(ProgressValue, WorkedExampleOfTwoHundredChunks) {
    struct Case { int32_t done, start, end, part, expected; };
    const Case cases[] = {
        // first record of 10 chunks, copying: chunks 1 to 5 stay at 0
        {1, 0, 5, 0, 0}, {2, 0, 5, 0, 0}, {3, 0, 5, 0, 0}, {4, 0, 5, 0, 0}, {5, 0, 5, 0, 0},
        // chunks 6 to 10 reach 1
        {6, 0, 5, 0, 1}, {7, 0, 5, 0, 1}, {8, 0, 5, 0, 1}, {9, 0, 5, 0, 1}, {10, 0, 5, 0, 1},
        // its expansion at 50, and done
        {10, 0, 5, 50, 2},
        {10, 0, 5, 100, 4},
        // last record of 10 chunks: copied, then expanded; the bar ends at 99
        {200, 95, 100, 0, 96},
        {200, 95, 100, 100, 99},
    };
    for (const Case& c : cases) {
        const ProgressState s = MakeState(c.done, 200, c.start, c.end);
        EXPECT_EQ(ComputeProgressValue(s, c.part), c.expected)
            << "done " << c.done << " span " << c.start << "-" << c.end << " part " << c.part;
    }
}

TEST(ProgressValue, SpansOfTheWorkedExample) {
    ProgressState s = MakeState(0, 200, 0, 0);
    BeginRecordSpan(&s, 10);
    EXPECT_EQ(s.SpanStart, 0);
    EXPECT_EQ(s.SpanEnd, 5);
    s.ChunksDone = 190;
    BeginRecordSpan(&s, 10);
    EXPECT_EQ(s.SpanStart, 95);
    EXPECT_EQ(s.SpanEnd, 100);
    // A one-chunk record at the start of 200 chunks has a span 0 wide.
    s.ChunksDone = 0;
    BeginRecordSpan(&s, 1);
    EXPECT_EQ(s.SpanStart, 0);
    EXPECT_EQ(s.SpanEnd, 0);
}

// The products come before the truncating divisions, in the fixed order: a
// span of 5 gives 2 * 5 / 3 = 3 (not 2 * (5 / 3) = 2), times part, / 100.
TEST(ProgressValue, OrderOfTruncations) {
    struct Case { int32_t done, total, start, end, part, expected; };
    const Case cases[] = {
        // Span 0..5: a = 10 / 3 = 3, then 3 * 34 / 100 = 1 (3 * (34 / 100) would be 0).
        {10, 200, 0, 5, 34, 1 + 1},
        {10, 200, 0, 5, 33, 0 + 1},
        // Last value of a record is SpanEnd exactly when the width is a
        // multiple of 3, one below otherwise.
        {3, 100, 0, 3, 100, 3},
        {4, 100, 0, 4, 100, 3},
        {5, 100, 0, 5, 100, 4},
        {6, 100, 0, 6, 100, 6},
        // b = (done * 100 / total - start) / 3: done 7 of 9 is 77, start 33
        // gives (77 - 33) / 3 = 14.
        {7, 9, 33, 77, 0, 33 + 14},
        // One record of one chunk: 100 % span, copied, then expanded.
        {1, 1, 0, 100, 0, 33},
        {1, 1, 0, 100, 100, 99},
    };
    for (const Case& c : cases) {
        const ProgressState s = MakeState(c.done, c.total, c.start, c.end);
        EXPECT_EQ(ComputeProgressValue(s, c.part), c.expected)
            << "done " << c.done << "/" << c.total << " span " << c.start << "-" << c.end
            << " part " << c.part;
    }
}

TEST(ProgressValue, PartMinusOneIsLikePartZero) {
    // Widths 0 to 100 at several positions: (width * 2 / 3) * -1 / 100 is 0.
    for (int32_t width = 0; width <= 100; ++width) {
        for (int32_t start : {0, 1, 50, 100 - width}) {
            const int32_t end = start + width;
            for (int32_t done : {0, 1, 3, 7}) {
                const ProgressState s = MakeState(start * 2 + done, 200, start, end);
                ASSERT_EQ(ComputeProgressValue(s, -1), ComputeProgressValue(s, 0))
                    << "span " << start << "-" << end << " done " << s.ChunksDone;
            }
        }
    }
}

TEST(ProgressValue, ZeroWidthSpanAddsNothing) {
    // 200 chunks, a record of one chunk at the start: span 0..0.
    ProgressState s = MakeState(0, 200, 0, 0);
    BeginRecordSpan(&s, 1);
    for (int32_t part : {-1, 0, 50, 100}) {
        EXPECT_EQ(ComputeProgressValue(s, part), 0) << "before copy, part " << part;
    }
    s.ChunksDone = 1;
    for (int32_t part : {-1, 0, 50, 100}) {
        EXPECT_EQ(ComputeProgressValue(s, part), 0) << "after copy, part " << part;
    }
}

TEST(ProgressValue, NegativeValuesTruncateTowardZero) {
    // A state no sound block produces, to pin the sign rules: -7 / 3 is -2.
    const ProgressState s = MakeState(-7, 100, 0, 0);
    EXPECT_EQ(ComputeProgressValue(s, 0), -2);
    // Span 0..-5: a = -10 / 3 = -3, then -3 * 50 / 100 = -1.
    const ProgressState t = MakeState(0, 100, 0, -5);
    EXPECT_EQ(ComputeProgressValue(t, 50), -1);
}

// A chunk total far below the real one (a damaged or hostile block that
// still passes the check for at least 1) makes the terms large. They must not
// overflow: the result is still exact where it fits 32 bits.
TEST(ProgressValue, HugeTermsDoNotOverflow) {
    // 262144 chunks (2 GiB) against a total of 1: a = 52428800 * 2 / 3 * 100.
    const ProgressState s = MakeState(262144, 1, 0, 26214400);
    const int64_t a = (int64_t{26214400} * 2 / 3) * 100 / 100;
    const int64_t b = (int64_t{262144} * 100 / 1 - 0) / 3;
    EXPECT_EQ(ComputeProgressValue(s, 100), static_cast<int32_t>(a + b));
    // The monitor's part is a 16-bit value; extremes saturate.
    const ProgressState big = MakeState(INT32_MAX, 1, INT32_MIN, INT32_MAX);
    EXPECT_EQ(ComputeProgressValue(big, 32767), INT32_MAX);
    EXPECT_EQ(ComputeProgressValue(big, -32768), INT32_MIN);
    ProgressState spans = MakeState(INT32_MAX - 5, 1, 0, 0);
    BeginRecordSpan(&spans, 262144);
    EXPECT_EQ(spans.SpanStart, INT32_MAX);
    EXPECT_EQ(spans.SpanEnd, INT32_MAX);
}

TEST(ProgressValue, NoDenominatorWithoutChunkTotal) {
    EXPECT_FALSE(HasProgressDenominator(MakeState(0, 0, 0, 0)));
    EXPECT_FALSE(HasProgressDenominator(MakeState(0, -3, 0, 0)));
    EXPECT_TRUE(HasProgressDenominator(MakeState(0, 1, 0, 0)));
    ProgressState s = MakeState(5, 0, 7, 9);
    BeginRecordSpan(&s, 10);
    EXPECT_EQ(s.SpanStart, 0);
    EXPECT_EQ(s.SpanEnd, 0);
}

TEST(ProgressText, FormatsDecimalAndLimitsToSevenCharacters) {
    struct Case { int32_t value; const char* text; };
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {42, "42"},
        {100, "100"},
        {-1, "-1"},
        {-42, "-42"},
        {9999999, "9999999"},
        {-999999, "-999999"},
        // Beyond 7 characters: the nearest value that fits.
        {10000000, "9999999"},
        {INT32_MAX, "9999999"},
        {-1000000, "-999999"},
        {INT32_MIN, "-999999"},
    };
    for (const Case& c : cases) {
        char text[kProgressTextSize];
        std::memset(text, 'x', sizeof(text));
        FormatProgressValue(c.value, text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

TEST(ProgressText, LeadingIntegerOfTheBarText) {
    struct Case { const char* text; int32_t value; };
    const Case cases[] = {
        {"0", 0},        {"42", 42},       {"100", 100},        {"-5", -5},
        {"+7", 7},       {"  12", 12},     {"\t3", 3},          {"12abc", 12},
        {"", 0},         {"abc", 0},       {"-", 0},            {" - 3", 0},
        {"9999999", 9999999},              {"-999999", -999999},
        {"99999999999999999999", INT32_MAX}, {"-99999999999999999999", INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseLeadingInt(c.text), c.value) << '"' << c.text << '"';
}

// Every value the writer can produce reads back unchanged.
TEST(ProgressText, FormatAndParseRoundTrip) {
    for (int32_t v = -999999; v <= 9999999; v += 997) {
        char text[kProgressTextSize];
        FormatProgressValue(v, text);
        ASSERT_EQ(ParseLeadingInt(text), v) << text;
    }
}

TEST(BarSplit, ProductBeforeDivisionInsideTheInnerRectangle) {
    struct Case { int32_t percent, width, split; };
    const Case cases[] = {
        // 200 pixels: 50 % splits at 99 (50 * 198 / 100).
        {50, 200, 99},
        {100, 200, 198},
        {1, 200, 2},
        {33, 219, 71},
        // 0 % would be 0: held at the inner left edge, no dark area.
        {0, 200, 2},
        // Out-of-range values stay inside the inner rectangle.
        {-5, 200, 2},
        {150, 200, 198},
        {9999999, 219, 217},
        {INT32_MIN, 219, 2},
        // A bar too narrow for an inner rectangle.
        {50, 3, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BarSplitPoint(c.percent, c.width), c.split)
            << c.percent << " % of " << c.width;
    }
}

}  // namespace
}  // namespace sfx
