// The form and its controls in the headless window: the form's place and
// size in twips around a client area that the display's border determines;
// scale modes; controls' place and size in the form's units; the window the
// runtime asks for; the image control; the command button's look; the order
// in which controls are drawn.

#include "platform/forms/form.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/scale.h"
#include "platform/display/headless_display.h"
#include "platform/forms/command_button.h"
#include "platform/forms/image.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/runtime.h"
#include "platform/picture/picture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace platform;
using test_support::make_bitmap;

// Drives a form and its controls on a headless display and checks the properties they report, the
// window they ask for and the pixels they leave. Each test gets its own display, a runtime over
// that display and a form on that runtime. Geometry tests set properties and read them straight
// back, with no window shown. Screen tests first call rt.start(form), and look for later changes
// only after rt.process_pending(form). Many sizes are written as a pixel count times 15, the twips
// in one pixel, so the expected pixels can be read off the call.
constexpr Color kRed = RGB(0xFF, 0, 0);
constexpr Color kBlue = RGB(0, 0, 0xFF);
constexpr Color kGreen = RGB(0, 0xFF, 0);
// Differs from the three picture colours, so a pixel that no picture covered can be told from one
// that was painted.
constexpr Color kFormBack = RGB(0x20, 0x20, 0x20);

Picture solid(int w, int h, Color c) {
    return Picture(make_bitmap(w, h, [c](int, int) { return c; }));
}

// Returns the number of the RuntimeError that f raises. If f raises nothing, the test is marked
// failed but goes on, and the value-initialised number returned is only a filler. An exception of
// another type passes through to the test framework.
ErrorNumber error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    ADD_FAILURE() << "no RuntimeError was raised";
    return ErrorNumber{};
}

class ControlsTest : public ::testing::Test {
protected:
    // The order of these three members matters: the runtime is built on the display and the form
    // on the runtime, and destruction runs the other way. Controls are locals of the test body, so
    // they are gone before the form they were made on.
    HeadlessDisplay display;
    Runtime rt{display, "/opt/demo"};
    Form form{rt};
};

// ---------------------------------------------------------------------------
// The form

TEST_F(ControlsTest, FormPlaceAndSizeAreInTwipsAroundTheClientArea) {
    form.Move(100 * 15, 50 * 15, 206 * 15, 125 * 15);
    EXPECT_EQ(form.Left(), 1500);
    EXPECT_EQ(form.Top(), 750);
    EXPECT_EQ(form.Width(), 3090);
    EXPECT_EQ(form.Height(), 1875);
    // The classic border takes 3 + 3 pixels across and 22 + 3 down.
    EXPECT_EQ(form.ScaleWidth(), 200 * 15);
    EXPECT_EQ(form.ScaleHeight(), 100 * 15);
    // Until here the form measured its client area in twips, its mode at creation. The new mode
    // changes the unit of the same area: 3000 twips across become 200 pixels.
    form.ScaleMode(3);
    EXPECT_EQ(form.ScaleWidth(), 200);
    EXPECT_EQ(form.ScaleHeight(), 100);
    EXPECT_EQ(form.Width(), 3090) << "the form's own size stays in twips";
}

TEST_F(ControlsTest, ClientAreaIsTheOuterSizeLessTheDisplaysBorder) {
    struct BorderCase {
        const char* name;
        Insets border;
        int client_w, client_h;
    };
    // Insets are listed left, top, right, bottom. The uneven case has four different values, so
    // mixing up two sides shows: the width loses 4 + 5 = 9 and the height 30 + 6 = 36.
    const BorderCase cases[] = {
        {"classic", HeadlessDisplay::kClassicBorder, 200 - 6, 100 - 25},
        {"uneven", Insets{4, 30, 5, 6}, 200 - 9, 100 - 36},
        {"none", Insets{0, 0, 0, 0}, 200, 100},
    };
    for (const BorderCase& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessDisplay d(1280, 1024, c.border);
        Runtime r(d, ".");
        Form f(r);
        f.ScaleMode(3);
        // The form's own place and size are given in twips even though its ScaleMode is now
        // pixels.
        f.Move(10 * 15, 20 * 15, 200 * 15, 100 * 15);
        EXPECT_EQ(f.ScaleWidth(), c.client_w);
        EXPECT_EQ(f.ScaleHeight(), c.client_h);
        r.start(f);
        // The window is placed by its client area, so the left and top insets are added to the
        // form's place. The uneven border gives x = 10 + 4 = 14 and y = 20 + 30 = 50.
        EXPECT_EQ(d.window().x, 10 + c.border.left);
        EXPECT_EQ(d.window().y, 20 + c.border.top);
        EXPECT_EQ(d.window().width, c.client_w);
        EXPECT_EQ(d.window().height, c.client_h);
        EXPECT_EQ(d.screen().width(), c.client_w);
        EXPECT_EQ(d.screen().height(), c.client_h);
    }
}

TEST_F(ControlsTest, FormSizeIsHeldAsWholePixels) {
    form.Width(1000);  // 66.7 pixels
    // The value reads back rounded to the nearest pixel, not as it was set: 1000 twips become 67
    // pixels, which is 1005 twips.
    EXPECT_EQ(form.Width(), 67 * 15);
    form.Left(22);  // 1.47 pixels
    EXPECT_EQ(form.Left(), 15);
}

TEST_F(ControlsTest, FormMoveLeavesOmittedValuesAsTheyAre) {
    form.Move(150, 300, 4500, 3000);
    form.Move(600);
    EXPECT_EQ(form.Left(), 600);
    EXPECT_EQ(form.Top(), 300);
    EXPECT_EQ(form.Width(), 4500);
    EXPECT_EQ(form.Height(), 3000);
    form.Move(0, 0);
    EXPECT_EQ(form.Width(), 4500);
    EXPECT_EQ(form.Height(), 3000);
    form.Move(0, 0, 3000);
    EXPECT_EQ(form.Width(), 3000);
    EXPECT_EQ(form.Height(), 3000);
    form.Height(1500);
    EXPECT_EQ(form.Left(), 0);
    EXPECT_EQ(form.Width(), 3000);
    EXPECT_EQ(form.Height(), 1500);
}

TEST_F(ControlsTest, WindowSpecAfterStartHasTheClientPlaceSizeAndCaption) {
    form.Caption("Sprite test");
    form.Move(100 * 15, 50 * 15, 206 * 15, 125 * 15);
    rt.start(form);
    const WindowSpec& w = display.window();
    EXPECT_EQ(w.title, "Sprite test");
    // The client area starts inside the border: 100 + 3 = 103 across and 50 + 22 = 72 down.
    EXPECT_EQ(w.x, 103);
    EXPECT_EQ(w.y, 72);
    EXPECT_EQ(w.width, 200);
    EXPECT_EQ(w.height, 100);

    // Moving the shown form moves and resizes the window; the title stays.
    form.Move(0, 0, 106 * 15, 75 * 15);
    rt.process_pending(form);
    EXPECT_EQ(display.window().title, "Sprite test");
    EXPECT_EQ(display.window().x, 3);
    EXPECT_EQ(display.window().y, 22);
    EXPECT_EQ(display.window().width, 100);
    EXPECT_EQ(display.window().height, 50);
    EXPECT_EQ(display.screen().width(), 100);
    // The window that is already up was changed in place; a second show would raise this count to
    // 2.
    EXPECT_EQ(display.shows(), 1);
}

TEST_F(ControlsTest, InvalidScaleModesAreRefused) {
    PictureBox box(form, "picBox");
    form.ScaleMode(3);
    box.ScaleMode(3);
    // Mode 4 lies between modes that are accepted, so a plain range check would not be enough.
    // Both objects start in mode 3, which shows that a refused value leaves the old mode standing.
    for (const int mode : {0, 4, 8, -1, 255}) {
        SCOPED_TRACE("ScaleMode " + std::to_string(mode));
        EXPECT_EQ(error_of([&] { form.ScaleMode(mode); }), ErrorNumber::InvalidPropertyValue);
        EXPECT_EQ(error_of([&] { box.ScaleMode(mode); }), ErrorNumber::InvalidPropertyValue);
        EXPECT_EQ(form.ScaleMode(), 3);
        EXPECT_EQ(box.ScaleMode(), 3);
    }
}

// A client area of 96 x 48 pixels is one inch wide at the runtime's 96 dpi.
TEST_F(ControlsTest, ScaleSizeInEveryScaleMode) {
    struct ModeCase {
        int mode;
        float width, height;
    };
    const ModeCase cases[] = {
        {1, 1440, 720}, {2, 72, 36}, {3, 96, 48}, {5, 1, 0.5f}, {6, 25.4f, 12.7f}, {7, 2.54f, 1.27f},
    };
    // The border is added to the wanted client size, since Move takes the outer size: 102 x 73
    // pixels outside leave 96 x 48 inside.
    form.Move(0, 0, (96 + 6) * 15, (48 + 25) * 15);
    for (const ModeCase& c : cases) {
        SCOPED_TRACE("ScaleMode " + std::to_string(c.mode));
        form.ScaleMode(c.mode);
        EXPECT_EQ(form.ScaleMode(), c.mode);
        // Sizes such as 12.7 and 1.27 have no exact binary form, so these are compared with a
        // tolerance of a few float steps.
        EXPECT_FLOAT_EQ(form.ScaleWidth(), c.width);
        EXPECT_FLOAT_EQ(form.ScaleHeight(), c.height);
    }
}

TEST_F(ControlsTest, ScreenAndAppAsTheFormReadsThem) {
    EXPECT_EQ(form.Screen.Width(), 1280 * 15);
    EXPECT_EQ(form.Screen.Height(), 1024 * 15);
    EXPECT_EQ(form.Screen.TwipsPerPixelX(), 15);
    EXPECT_EQ(form.Screen.TwipsPerPixelY(), 15);
    EXPECT_EQ(form.App.Path(), "/opt/demo");
}

// ---------------------------------------------------------------------------
// Controls' place and size

TEST_F(ControlsTest, ControlGeometryIsInTheFormsUnits) {
    CommandButton btn(form, "btnGo");
    btn.Move(150, 300, 750, 450);
    EXPECT_EQ(btn.outer_rect(), (Rect{10, 20, 50, 30}));
    EXPECT_EQ(btn.Left(), 150);
    EXPECT_EQ(btn.Top(), 300);
    EXPECT_EQ(btn.Width(), 750);
    EXPECT_EQ(btn.Height(), 450);

    // The button stays where it is; only the unit in which its place and size are read and set
    // changes, so 150 twips now read as 10 pixels.
    form.ScaleMode(3);
    EXPECT_EQ(btn.Left(), 10);
    EXPECT_EQ(btn.Top(), 20);
    EXPECT_EQ(btn.Width(), 50);
    EXPECT_EQ(btn.Height(), 30);
    btn.Left(12);
    btn.Top(14);
    btn.Width(16);
    btn.Height(18);
    EXPECT_EQ(btn.outer_rect(), (Rect{12, 14, 16, 18}));

    form.ScaleMode(1);
    EXPECT_EQ(btn.Left(), 12 * 15);
    EXPECT_EQ(btn.Height(), 18 * 15);
}

TEST_F(ControlsTest, ControlGeometryIsHeldAsWholePixels) {
    CommandButton btn(form, "btnGo");
    btn.Move(22, 38, 100, 7);  // 1.47, 2.53, 6.67 and 0.47 pixels
    // Each value is rounded to the nearest pixel on its own. A height of 7 twips rounds to 0,
    // which is accepted as a size.
    EXPECT_EQ(btn.outer_rect(), (Rect{1, 3, 7, 0}));
    EXPECT_EQ(btn.Left(), 15);
    EXPECT_EQ(btn.Top(), 45);
}

TEST_F(ControlsTest, ControlMoveLeavesOmittedValuesAsTheyAre) {
    form.ScaleMode(3);
    CommandButton btn(form, "btnGo");
    btn.Move(1, 2, 3, 4);
    struct MoveCase {
        const char* name;
        std::function<void()> move;
        Rect want;
    };
    const MoveCase cases[] = {
        {"left only", [&] { btn.Move(10); }, {10, 2, 3, 4}},
        {"left and top", [&] { btn.Move(10, 20); }, {10, 20, 3, 4}},
        {"all but height", [&] { btn.Move(10, 20, 30); }, {10, 20, 30, 4}},
        {"all", [&] { btn.Move(10, 20, 30, 40); }, {10, 20, 30, 40}},
        {"Left", [&] { btn.Left(10); }, {10, 2, 3, 4}},
        {"Top", [&] { btn.Top(10); }, {1, 10, 3, 4}},
        {"Width", [&] { btn.Width(10); }, {1, 2, 10, 4}},
        {"Height", [&] { btn.Height(10); }, {1, 2, 3, 10}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts again from the same rectangle, so its expected result does not depend
        // on the cases before it.
        btn.Move(1, 2, 3, 4);
        c.move();
        EXPECT_EQ(btn.outer_rect(), c.want);
    }
}

TEST_F(ControlsTest, NegativeControlSizeIsRefused) {
    form.ScaleMode(3);
    CommandButton btn(form, "btnGo");
    btn.Move(1, 2, 3, 4);
    EXPECT_EQ(error_of([&] { btn.Width(-1); }), ErrorNumber::InvalidPropertyValue);
    // Only the height is bad here, yet the valid left, top and width must not be applied either:
    // the rectangle checked below is still the old one.
    EXPECT_EQ(error_of([&] { btn.Move(0, 0, 5, -5); }), ErrorNumber::InvalidPropertyValue);
    EXPECT_EQ(btn.outer_rect(), (Rect{1, 2, 3, 4}));
}

// ---------------------------------------------------------------------------
// The image control

TEST_F(ControlsTest, ImageControlTakesItsPicturesSize) {
    Image img(form, "imgVimo");
    img.Move(150, 150);
    img.Picture(solid(3, 2, kRed));
    EXPECT_EQ(img.Width(), 45);
    EXPECT_EQ(img.Height(), 30);
    EXPECT_EQ(img.Left(), 150) << "a new picture keeps the place";
    form.ScaleMode(3);
    EXPECT_EQ(img.Width(), 3);
    EXPECT_EQ(img.Height(), 2);
    img.Picture(solid(7, 5, kBlue));
    // The place set as 150 twips is 10 pixels, and the size follows the new picture.
    EXPECT_EQ(img.outer_rect(), (Rect{10, 10, 7, 5}));
    img.Picture(Picture());
    EXPECT_EQ(img.Width(), 0);
    EXPECT_EQ(img.Height(), 0);
}

// Controls are drawn in the order they were made, later ones over earlier
// ones; an image control shows its picture with no border, and a hidden one
// shows nothing.
TEST_F(ControlsTest, ImageControlsAreDrawnInCreationOrder) {
    form.ScaleMode(3);
    form.BackColor(kFormBack);
    Image under(form, "imgUnder");
    Image over(form, "imgOver");
    Image hidden(form, "imgHidden");
    under.Move(1, 1);
    under.Picture(solid(3, 2, kRed));
    over.Move(2, 2);
    over.Picture(solid(3, 2, kBlue));
    hidden.Move(0, 0);
    // As large as the whole area read below and made last, so if it were drawn it would cover
    // everything and each pixel would read '?'.
    hidden.Picture(solid(6, 5, kGreen));
    hidden.Visible(false);
    rt.start(form);

    // The red picture covers x 1 to 3, y 1 to 2, and the blue one x 2 to 4, y 2 to 3. They share
    // (2, 2) and (3, 2), where the later blue one must win.
    const std::vector<std::string> want = {
        "......",
        ".rrr..",
        ".rbbb.",
        "..bbb.",
        "......",
    };
    std::vector<std::string> got;
    for (int y = 0; y < 5; ++y) {
        std::string row;
        for (int x = 0; x < 6; ++x) {
            const Color c = display.screen().pixel(x, y);
            row += c == kRed ? 'r' : c == kBlue ? 'b' : c == kFormBack ? '.' : '?';
        }
        got.push_back(row);
    }
    EXPECT_EQ(got, want);
}

// A control whose look changes alone is drawn again under the controls made
// after it.
TEST_F(ControlsTest, ARepaintedControlStaysUnderLaterControls) {
    form.ScaleMode(3);
    CommandButton btn(form, "btnGo");
    Image img(form, "imgOver");
    btn.Move(2, 2, 10, 10);
    img.Move(5, 5);
    img.Picture(solid(3, 3, kRed));
    rt.start(form);
    // Pixel (6, 6) lies in both the button, x and y 2 to 11, and the picture, 5 to 7. The picture
    // must be on top before the repaint, or the check after it would prove nothing.
    ASSERT_EQ(display.screen().pixel(6, 6), kRed);
    // Changes the button alone, so the picture over it has no change of its own to cause a redraw.
    btn.Font(FontSpec{"MS Sans Serif", 9.0f, true, 0});
    rt.process_pending(form);
    EXPECT_EQ(display.screen().pixel(6, 6), kRed);
    EXPECT_EQ(display.screen().pixel(2, 2), kWhite) << "the button is still drawn";
}

// ---------------------------------------------------------------------------
// The command button

// A button at rest: a raised two-pixel edge, white and light on the top and
// left, dark shadow and shadow on the bottom and right, around the face.
TEST_F(ControlsTest, CommandButtonLooksRaisedAtRest) {
    form.ScaleMode(3);
    CommandButton btn(form, "btnGo");
    btn.Move(2, 3, 6, 5);
    rt.start(form);
    EXPECT_FALSE(btn.pressed());
    // The edge takes two pixels on each side, so a 6 x 5 button leaves a face of 2 x 1. The dark
    // shadow owns the whole right column and bottom row, including the top-right and bottom-left
    // corners.
    const std::vector<std::string> want = {
        "WWWWWD",
        "WLLLSD",
        "WLFFSD",
        "WSSSSD",
        "DDDDDD",
    };
    std::vector<std::string> got;
    for (int y = 3; y < 8; ++y) {
        std::string row;
        for (int x = 2; x < 8; ++x) {
            const Color c = display.screen().pixel(x, y);
            row += c == kWhite              ? 'W'
                   : c == kButtonLight      ? 'L'
                   : c == kButtonFace       ? 'F'
                   : c == kButtonShadow     ? 'S'
                   : c == kButtonDarkShadow ? 'D'
                                            : '?';
        }
        got.push_back(row);
    }
    EXPECT_EQ(got, want);
}

}  // namespace
