// Choosing the scale that fits the screen's work area, and keeping a window
// on it.

#include <gtest/gtest.h>

#include "platform/display/screen_fit.h"

namespace {

using platform::Insets;
using platform::Rect;

// Checks two calculations on plain rectangles, with no window opened: the choice of a scale, and
// the shift that brings a window back into the work area. Both count the border around the client
// area, so the expected values follow from these insets, in the order left, top, right, bottom.
// This border adds 2 to a window's width and 28 to its height.
constexpr Insets kOpenbox{1, 23, 1, 5};  // a typical window manager's border
constexpr Insets kNone{};

// The client area is multiplied by the scale, the border is not. At 3 the height is 342 * 3 + 28 =
// 1054, too much for 1024; at 2 it is 684 + 28 = 712, which fits.
TEST(ScreenFit, TheLargestScaleThatFitsWithTheBorder) {
    struct Case {
        const char* name;
        // The upper limit of the answer; the lower one is 1, given even when that does not fit.
        int most;
        Insets border;
        Rect usable;
        int want;
    };
    // The program's client area is 386 x 342.
    const Case cases[] = {
        {"1280 x 1024, 3 wanted: 1026 high does not fit", 3, kOpenbox, {0, 0, 1280, 1024}, 2},
        {"1280 x 800, 3 wanted", 3, kOpenbox, {0, 0, 1280, 800}, 2},
        {"1280 x 800, 2 wanted: 684 + 28 fits", 2, kOpenbox, {0, 0, 1280, 800}, 2},
        {"800 x 600, 2 wanted", 2, kOpenbox, {0, 0, 800, 600}, 1},
        {"1280 x 700: 684 alone fits, not with the title bar", 2, kOpenbox, {0, 0, 1280, 700}, 1},
        {"1280 x 700 without a window manager", 2, kNone, {0, 0, 1280, 700}, 2},
        {"exactly the work area", 2, kNone, {0, 0, 772, 684}, 2},
        {"one pixel short across", 2, kNone, {0, 0, 771, 684}, 1},
        {"a panel takes the height: the work area counts", 2, kOpenbox, {0, 100, 1280, 700}, 1},
        {"a scale not wanted is never taken", 1, kNone, {0, 0, 4000, 4000}, 1},
        {"nothing fits: 1", 4, kOpenbox, {0, 0, 200, 200}, 1},
        {"8 on a large screen", 8, kNone, {0, 0, 3088, 2736}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::fitting_scale(c.most, 386, 342, c.border, c.usable), c.want);
    }
}

TEST(ScreenFit, AWindowIsMovedOnlyAsFarAsItTakesToStayOnTheScreen) {
    struct Case {
        const char* name;
        Rect client;
        Rect usable;
        Rect want;
    };
    // Positions are those of the client area, so the border is added or taken off: off the bottom
    // right, x is 1280 - 386 - 1 = 893 and y is 800 - 342 - 5 = 453. When a window is too large
    // for both edges, left and top win, as in y = 40 + 23 = 63.
    const Case cases[] = {
        {"inside: stays", {100, 100, 386, 342}, {0, 0, 1280, 800}, {100, 100, 386, 342}},
        {"title bar above the top", {100, 10, 386, 342}, {0, 0, 1280, 800}, {100, 23, 386, 342}},
        {"off the bottom right", {1000, 600, 386, 342}, {0, 0, 1280, 800}, {893, 453, 386, 342}},
        {"off the left of a work area that starts at 50", {0, 100, 386, 342}, {50, 0, 1230, 800}, {51, 100, 386, 342}},
        {"taller than the work area: the title bar on it", {100, -200, 386, 1026}, {0, 0, 1280, 800}, {100, 23, 386, 1026}},
        {"wider too", {-300, -200, 1400, 1026}, {0, 40, 1280, 760}, {1, 63, 1400, 1026}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect got = platform::kept_on_screen(c.client, kOpenbox, c.usable);
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
        EXPECT_EQ(got.w, c.want.w);
        EXPECT_EQ(got.h, c.want.h);
    }
}

}  // namespace
