// The picture box in the headless window: what PaintPicture draws for each
// combination of arguments left out, in pixels and in twips, clipped to the
// client area; the persistent image of AutoRedraw and what the screen shows
// of it; the Paint event; clearing by BackColor and Picture; AutoSize,
// ScaleWidth/ScaleHeight and drawing through hDC.

#include "platform/forms/picture_box.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/error.h"
#include "platform/display/headless_display.h"
#include "platform/forms/form.h"
#include "platform/forms/image.h"
#include "platform/forms/runtime.h"
#include "platform/raster/gdi.h"
#include "platform/raster/raster.h"
#include "tests/support/describe.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace platform;
using test_support::make_bitmap;

// ---------------------------------------------------------------------------
// Fixtures

constexpr Color kBack = RGB(0x10, 0x20, 0x30);
constexpr Color kFore = RGB(0x01, 0x02, 0x03);
constexpr Color kOther = RGB(0x55, 0x66, 0x77);
constexpr Color kA = RGB(0xF0, 0x00, 0x00);
constexpr Color kB = RGB(0x00, 0xF0, 0x00);
constexpr Color kC = RGB(0x00, 0x00, 0xF0);
constexpr Color kD = RGB(0xF0, 0xF0, 0x00);
constexpr Color kE = RGB(0x00, 0xF0, 0xF0);
constexpr Color kF = RGB(0xF0, 0x00, 0xF0);

// The 3 x 2 picture every test draws, its pixels named by letter:
//   a b c
//   d e f
Picture letters() {
    const Color rows[2][3] = {{kA, kB, kC}, {kD, kE, kF}};
    return Picture(make_bitmap(3, 2, [&](int x, int y) { return rows[y][x]; }));
}

Picture solid(int w, int h, Color c) {
    return Picture(make_bitmap(w, h, [c](int, int) { return c; }));
}

// Pixels as text, one character a pixel, so that a test states what it
// expects as a small picture and a failure shows expected and got side by
// side. A colour outside the legend reads '?'.
const std::vector<std::pair<char, Color>> kLegend = {
    {'.', kBack}, {'a', kA}, {'b', kB}, {'c', kC}, {'d', kD}, {'e', kE}, {'f', kF},
    {'o', kOther}, {'k', kFore}, {'#', Color{0x00FF00FF}}};

std::vector<std::string> as_text(const Bitmap& b, Rect r) {
    std::vector<std::string> rows;
    for (int y = r.y; y < r.bottom(); ++y) {
        std::string row;
        for (int x = r.x; x < r.right(); ++x) {
            char ch = '?';
            for (const auto& [name, colour] : kLegend)
                if (b.pixel(x, y) == colour) ch = name;
            row += ch;
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> as_text(const Picture& p) { return as_text(*p.bitmap(), p.bitmap()->bounds()); }

// A form in pixels with one borderless 6 x 4 picture box at (10, 10), which
// also works in pixels. The box's Paint handler is whatever the test sets.
class BoxForm : public Form {
public:
    explicit BoxForm(Runtime& rt) : Form(rt) {
        ScaleMode(3);
        BackColor(kOther);
        box.BorderStyle(0);
        box.ScaleMode(3);
        box.Move(10, 10, 6, 4);
        box.BackColor(kBack);
        box.ForeColor(kFore);
    }
    PictureBox box{*this, "picBox"};
    Image img{*this, "imgLetters"};
};

class PictureBoxTest : public ::testing::Test {
protected:
    void start() { rt.start(form); }
    void refresh() { rt.process_pending(form); }
    // What the screen shows of the box's client area.
    std::vector<std::string> on_screen() const { return as_text(display.screen(), form.box.client_rect()); }

    HeadlessDisplay display;
    Runtime rt{display, "."};
    BoxForm form{rt};
    PictureBox& box = form.box;
};

// ---------------------------------------------------------------------------
// PaintPicture

// One call of PaintPicture with arguments in pixels; left-out arguments stay
// left out. `want` is the box's 6 x 4 client area afterwards.
struct PaintCase {
    const char* name;
    float x1, y1;
    std::optional<float> width1, height1, x2, y2, width2, height2;
    std::vector<std::string> want;
};

const std::vector<PaintCase> kPaintCases = {
    {"only x1, y1: the whole picture at its size", 1, 1, {}, {}, {}, {}, {}, {},
     {"......", ".abc..", ".def..", "......"}},
    {"x2, y2: from there to the right and bottom edges", 0, 0, {}, {}, 1, 1, {}, {},
     {"ef....", "......", "......", "......"}},
    {"x2 alone: y2 is 0", 2, 0, {}, {}, 2, {}, {}, {},
     {"..c...", "..f...", "......", "......"}},
    {"width2, height2: a block from the top-left corner", 3, 2, {}, {}, {}, {}, 2, 1,
     {"......", "......", "...ab.", "......"}},
    {"x2 with width2, height2", 0, 0, {}, {}, 1, 0, 1, 2,
     {"b.....", "e.....", "......", "......"}},
    {"width1, height1 equal to the source: unscaled", 2, 1, 3, 2, {}, {}, {}, {},
     {"......", "..abc.", "..def.", "......"}},
    {"width1, height1 twice the source: each pixel doubled", 0, 0, 6, 4, {}, {}, {}, {},
     {"aabbcc", "aabbcc", "ddeeff", "ddeeff"}},
    {"height1 half the source: every other row", 0, 0, 3, 1, {}, {}, {}, {},
     {"def...", "......", "......", "......"}},
    {"width1 a third of the source: the middle column", 0, 0, 1, 2, {}, {}, {}, {},
     {"b.....", "e.....", "......", "......"}},
    {"a source block scaled", 1, 0, 4, 4, 1, 0, 2, 2,
     {".bbcc.", ".bbcc.", ".eeff.", ".eeff."}},
    {"negative width1: mirrored left to right, ending at x1", 3, 0, -3, 2, {}, {}, {}, {},
     {"cba...", "fed...", "......", "......"}},
    {"clipped at the left and top edges", -1, -1, {}, {}, {}, {}, {}, {},
     {"ef....", "......", "......", "......"}},
    {"clipped at the right and bottom edges", 4, 3, {}, {}, {}, {}, {}, {},
     {"......", "......", "......", "....ab"}},
    {"scaled and clipped at every edge", -1, -1, 9, 6, {}, {}, {}, {},
     {"aabbbc", "aabbbc", "ddeeef", "ddeeef"}},
    {"source at the picture's right edge: nothing", 0, 0, {}, {}, 3, 0, {}, {},
     {"......", "......", "......", "......"}},
    {"source wholly right of the picture: nothing", 0, 0, {}, {}, 5, 0, 2, 2,
     {"......", "......", "......", "......"}},
    {"source wholly above the picture: nothing", 0, 0, {}, {}, 0, -4, 3, 2,
     {"......", "......", "......", "......"}},
    {"source partly left of the picture: only its inside part", 0, 0, {}, {}, -1, 0, 3, 1,
     {".ab...", "......", "......", "......"}},
    {"scaled source wholly outside: nothing", 0, 0, 6, 4, 4, 0, 2, 2,
     {"......", "......", "......", "......"}},
    {"destination wholly outside the client area: nothing", 6, 0, {}, {}, {}, {}, {}, {},
     {"......", "......", "......", "......"}},
};

// The table in a box working in pixels (1 unit a pixel) and in twips (15),
// with AutoRedraw on: the persistent image holds the result, and the screen
// shows it after the next refresh.
TEST_F(PictureBoxTest, PaintPictureArgumentsInPixelsAndTwips) {
    start();
    box.AutoRedraw(true);
    const Picture pic = letters();
    struct Units {
        int mode;
        float per_pixel;
    };
    for (const Units units : {Units{3, 1.0f}, Units{1, 15.0f}}) {
        const int mode = units.mode;
        const float f = units.per_pixel;
        box.ScaleMode(mode);
        for (const PaintCase& c : kPaintCases) {
            SCOPED_TRACE(std::string(c.name) + ", ScaleMode " + std::to_string(mode));
            auto u = [f](std::optional<float> v) { return v ? std::optional<float>(*v * f) : std::nullopt; };
            box.Cls();
            box.PaintPicture(pic, c.x1 * f, c.y1 * f,
                             {.width1 = u(c.width1), .height1 = u(c.height1), .x2 = u(c.x2), .y2 = u(c.y2),
                              .width2 = u(c.width2), .height2 = u(c.height2)});
            EXPECT_EQ(as_text(box.Image()), c.want);
            refresh();
            EXPECT_EQ(on_screen(), c.want);
        }
    }
}

// Fractions of a pixel in twips: a pixel is drawn when its centre is covered,
// so 7 twips (0.47 px) starts at pixel 0 and 8 twips (0.53 px) at pixel 1.
TEST_F(PictureBoxTest, PaintPictureInTwipsCoversPixelsByTheirCentres) {
    start();
    box.AutoRedraw(true);
    box.ScaleMode(1);
    box.PaintPicture(letters(), 7, 0);
    EXPECT_EQ(as_text(box.Image()), (std::vector<std::string>{"abc...", "def...", "......", "......"}));
    box.Cls();
    box.PaintPicture(letters(), 8, 0);
    EXPECT_EQ(as_text(box.Image()), (std::vector<std::string>{".abc..", ".def..", "......", "......"}));
}

// The opcode combines each picture pixel with what is there; pixels the
// picture does not cover keep the background.
TEST_F(PictureBoxTest, PaintPictureCombinesWithTheOpcode) {
    struct OpCase {
        const char* name;
        std::uint32_t code;
        std::uint32_t (*combine)(std::uint32_t s, std::uint32_t d);  // on the colours' bits
    };
    using Bits = std::uint32_t;
    const OpCase cases[] = {
        {"SRCCOPY", SRCCOPY, [](Bits s, Bits) { return s; }},
        {"SRCAND", SRCAND, [](Bits s, Bits d) { return s & d; }},
        {"SRCPAINT", SRCPAINT, [](Bits s, Bits d) { return s | d; }},
        {"SRCINVERT", SRCINVERT, [](Bits s, Bits d) { return s ^ d; }},
        {"NOTSRCCOPY", NOTSRCCOPY, [](Bits s, Bits) { return ~s & 0x00FFFFFF; }},
        {"DSTINVERT", 0x00550009, [](Bits, Bits d) { return ~d & 0x00FFFFFF; }},
        {"MERGEPAINT", 0x00BB0226, [](Bits s, Bits d) { return (~s & 0x00FFFFFF) | d; }},
    };
    start();
    box.AutoRedraw(true);
    const Picture pic = letters();
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        box.Cls();
        box.PaintPicture(pic, 1, 1, {.opcode = c.code});
        const Picture got = box.Image();
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                const bool covered = x >= 1 && x < 4 && y >= 1 && y < 3;
                const Color want =
                    covered ? Color{c.combine(value_of(pic.bitmap()->pixel(x - 1, y - 1)), value_of(kBack))} : kBack;
                EXPECT_EQ(got.bitmap()->pixel(x, y), want) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

// A monochrome picture takes the box's colours: 1 is BackColor, 0 ForeColor.
TEST_F(PictureBoxTest, PaintPictureOfAMonochromePictureUsesBackAndForeColor) {
    Bitmap mono(3, 1, PixelFormat::Mono1);
    mono.set_pixel(1, 0, kWhite);
    start();
    box.AutoRedraw(true);
    box.BackColor(kOther);
    box.PaintPicture(Picture(mono), 0, 0);
    EXPECT_EQ(as_text(box.Image())[0], "kokooo");
}

TEST_F(PictureBoxTest, PaintPictureOfAnImageControlDrawsItsPicture) {
    start();
    box.AutoRedraw(true);
    form.img.Picture(letters());
    box.PaintPicture(form.img, 2, 1);
    EXPECT_EQ(as_text(box.Image()), (std::vector<std::string>{"......", "..abc.", "..def.", "......"}));

    Image empty(form, "imgEmpty");
    try {
        box.PaintPicture(empty, 0, 0);
        ADD_FAILURE() << "an image control without a picture was drawn";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::InvalidPicture) << e.what();
    }
}

TEST_F(PictureBoxTest, PaintPictureRefusesAnEmptyPictureAndAnUnknownOpcode) {
    start();
    box.AutoRedraw(true);
    struct Refusal {
        const char* name;
        Picture picture;
        std::uint32_t code;
        ErrorNumber want;
    };
    const Refusal cases[] = {
        {"no picture", Picture(), SRCCOPY, ErrorNumber::InvalidPicture},
        {"a picture of no pixels", Picture(Bitmap()), SRCCOPY, ErrorNumber::InvalidPicture},
        {"a pattern operation", letters(), 0x00F00021, ErrorNumber::InvalidProcedureCall},
        {"a code with a high byte", letters(), 0x01CC0020, ErrorNumber::InvalidProcedureCall},
        {"a three-operand operation", letters(), 0x00B8074A, ErrorNumber::InvalidProcedureCall},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            box.PaintPicture(c.picture, 0, 0, {.opcode = c.code});
            ADD_FAILURE() << "the call was accepted";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), c.want) << e.what();
        }
        EXPECT_EQ(as_text(box.Image()), (std::vector<std::string>{"......", "......", "......", "......"}));
    }
}

// Drawing on the screen (AutoRedraw off) stays inside the client area on
// every side: the border and the form around the box keep their pixels.
TEST_F(PictureBoxTest, PaintPictureOnTheScreenIsClippedToTheClientArea) {
    box.BorderStyle(1);
    box.Move(10, 10, 10, 8);  // client 6 x 4 at (12, 12)
    start();
    const Bitmap before = display.screen();
    box.PaintPicture(solid(12, 10, kA), -3, -3);
    refresh();
    const Rect client = box.client_rect();
    ASSERT_EQ(client, (Rect{12, 12, 6, 4}));
    const Bitmap& after = display.screen();
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            ASSERT_EQ(after.pixel(x, y), client.contains(x, y) ? kA : before.pixel(x, y))
                << "at (" << x << ", " << y << ")";
}

// ---------------------------------------------------------------------------
// AutoRedraw and the Paint event

TEST_F(PictureBoxTest, DrawingWithAutoRedrawGoesIntoTheImageAndToTheScreen) {
    start();
    box.AutoRedraw(true);
    box.PaintPicture(letters(), 1, 1);
    const std::vector<std::string> want = {"......", ".abc..", ".def..", "......"};
    EXPECT_EQ(as_text(box.Image()), want);
    refresh();
    EXPECT_EQ(on_screen(), want);
}

TEST_F(PictureBoxTest, TheImageStaysShownAfterAutoRedrawIsTurnedOff) {
    start();
    box.AutoRedraw(true);
    box.PaintPicture(letters(), 1, 1);
    box.AutoRedraw(false);
    refresh();
    const std::vector<std::string> want = {"......", ".abc..", ".def..", "......"};
    EXPECT_EQ(on_screen(), want);
    display.uncover(Color{0x00FF00FF});
    refresh();
    EXPECT_EQ(on_screen(), want);
    EXPECT_EQ(as_text(box.Image()), want);
}

TEST_F(PictureBoxTest, WithoutAutoRedrawDrawingGoesToTheScreenOnly) {
    start();
    box.PaintPicture(letters(), 1, 1);
    refresh();
    EXPECT_EQ(on_screen(), (std::vector<std::string>{"......", ".abc..", ".def..", "......"}));
    EXPECT_EQ(as_text(box.Image()), (std::vector<std::string>{"......", "......", "......", "......"}));
    // The screen loses it when the window is uncovered, and nobody draws it
    // again: there is no Paint handler.
    display.uncover(Color{0x00FF00FF});
    refresh();
    EXPECT_EQ(on_screen(), (std::vector<std::string>{"......", "......", "......", "......"}));
}

TEST_F(PictureBoxTest, PaintIsRaisedOnTheFirstShowAndOnEveryUncover) {
    int paints = 0;
    box.OnPaint = [&] {
        ++paints;
        box.PaintPicture(letters(), 3, 2);
    };
    start();
    EXPECT_EQ(paints, 1);
    const std::vector<std::string> want = {"......", "......", "...abc", "...def"};
    EXPECT_EQ(on_screen(), want);
    for (int uncover = 1; uncover <= 2; ++uncover) {
        display.uncover(Color{0x00FF00FF});
        refresh();
        EXPECT_EQ(paints, 1 + uncover);
        EXPECT_EQ(on_screen(), want) << "after uncover " << uncover;
    }
    refresh();
    EXPECT_EQ(paints, 3) << "Paint without anything to repaint";
}

TEST_F(PictureBoxTest, PaintIsNotRaisedForABoxWithAutoRedraw) {
    int paints = 0;
    box.OnPaint = [&] { ++paints; };
    box.AutoRedraw(true);
    box.PaintPicture(letters(), 0, 0);
    start();
    display.uncover(Color{0x00FF00FF});
    refresh();
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(on_screen(), (std::vector<std::string>{"abc...", "def...", "......", "......"}));
}

TEST_F(PictureBoxTest, ImageIsACopyThatLaterDrawingLeavesAlone) {
    start();
    box.AutoRedraw(true);
    box.PaintPicture(letters(), 0, 0);
    const Picture before = box.Image();
    const std::vector<std::string> then = {"abc...", "def...", "......", "......"};
    box.PaintPicture(solid(2, 2, kOther), 2, 1);
    EXPECT_EQ(as_text(before), then);
    EXPECT_EQ(as_text(box.Image()), (std::vector<std::string>{"abc...", "deoo..", "..oo..", "......"}));

    // Drawing through the device context copies too.
    const Picture second = box.Image();
    const gdi::HDC mem = gdi::CreateCompatibleDC(0);
    const gdi::HBITMAP black = gdi::CreateCompatibleBitmap(mem, 1, 1);
    const gdi::HGDIOBJ old = gdi::SelectObject(mem, black);
    ASSERT_NE(gdi::BitBlt(box.hDC(), 0, 0, 1, 1, mem, 0, 0, SRCCOPY), 0);
    EXPECT_EQ(as_text(second)[0], "abc...");
    EXPECT_EQ(as_text(box.Image())[0], "kbc...");
    gdi::SelectObject(mem, old);
    gdi::DeleteObject(black);
    gdi::DeleteDC(mem);
}

// ---------------------------------------------------------------------------
// Clearing

TEST_F(PictureBoxTest, BackColorClearsTheImageToTheColourAndThePicture) {
    start();
    box.AutoRedraw(true);
    box.Picture(letters());
    box.PaintPicture(solid(6, 4, kOther), 0, 0);
    box.BackColor(kFore);
    const std::vector<std::string> want = {"abckkk", "defkkk", "kkkkkk", "kkkkkk"};
    EXPECT_EQ(as_text(box.Image()), want);
    refresh();
    EXPECT_EQ(on_screen(), want);
}

TEST_F(PictureBoxTest, PictureClearsTheImageAndSitsAtTheTopLeft) {
    start();
    box.AutoRedraw(true);
    box.PaintPicture(solid(6, 4, kOther), 0, 0);
    box.Picture(letters());
    const std::vector<std::string> want = {"abc...", "def...", "......", "......"};
    EXPECT_EQ(as_text(box.Image()), want);
    refresh();
    EXPECT_EQ(on_screen(), want);
}

TEST_F(PictureBoxTest, BackColorClearsWhatWasDrawnOnTheScreen) {
    start();
    box.PaintPicture(letters(), 0, 0);
    refresh();
    box.BackColor(kFore);
    refresh();
    EXPECT_EQ(on_screen(), (std::vector<std::string>{"kkkkkk", "kkkkkk", "kkkkkk", "kkkkkk"}));
}

// A persistent image kept after AutoRedraw went off is let go by BackColor:
// the box shows the plain background again.
TEST_F(PictureBoxTest, BackColorWithoutAutoRedrawDropsAKeptImage) {
    start();
    box.AutoRedraw(true);
    box.PaintPicture(letters(), 0, 0);
    box.AutoRedraw(false);
    box.BackColor(kFore);
    refresh();
    EXPECT_EQ(on_screen(), (std::vector<std::string>{"kkkkkk", "kkkkkk", "kkkkkk", "kkkkkk"}));
    EXPECT_EQ(as_text(box.Image())[0], "kkkkkk");
}

// ---------------------------------------------------------------------------
// Size

TEST_F(PictureBoxTest, AutoSizeFitsTheClientAreaToThePicture) {
    for (const int border : {1, 0}) {
        SCOPED_TRACE("BorderStyle " + std::to_string(border));
        box.BorderStyle(border);
        box.Move(10, 10, 20, 20);
        box.AutoSize(true);
        box.Picture(letters());
        EXPECT_EQ(box.client_rect(), (Rect{10 + 2 * border, 10 + 2 * border, 3, 2}));
        EXPECT_EQ(box.Width(), 3 + 4 * border);
        EXPECT_EQ(box.Height(), 2 + 4 * border);
        box.AutoSize(false);
        box.Picture(Picture());
    }
    // Turning AutoSize on fits a picture the box has already.
    box.Move(10, 10, 20, 20);
    box.Picture(solid(5, 7, kA));
    EXPECT_EQ(box.Width(), 20);
    box.AutoSize(true);
    EXPECT_EQ(box.Width(), 5);
    EXPECT_EQ(box.Height(), 7);
}

TEST_F(PictureBoxTest, BorderStyleIsZeroOrOne) {
    for (const int style : {-1, 2, 3}) {
        SCOPED_TRACE("BorderStyle " + std::to_string(style));
        try {
            box.BorderStyle(style);
            ADD_FAILURE() << "accepted";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), ErrorNumber::InvalidPropertyValue);
        }
        EXPECT_EQ(box.BorderStyle(), 0);
    }
}

TEST_F(PictureBoxTest, ScaleSizeIsTheClientAreaInTheBoxsOwnUnits) {
    struct SizeCase {
        int border;
        int mode;
        float width, height;
    };
    // The box's outer size is 24 x 14 pixels.
    const SizeCase cases[] = {
        {1, 1, 20 * 15, 10 * 15},
        {1, 3, 20, 10},
        {0, 1, 24 * 15, 14 * 15},
        {0, 3, 24, 14},
    };
    box.Move(0, 0, 24, 14);
    for (const SizeCase& c : cases) {
        SCOPED_TRACE("BorderStyle " + std::to_string(c.border) + ", ScaleMode " + std::to_string(c.mode));
        box.BorderStyle(c.border);
        box.ScaleMode(c.mode);
        EXPECT_EQ(box.ScaleWidth(), c.width);
        EXPECT_EQ(box.ScaleHeight(), c.height);
        EXPECT_EQ(box.Width(), 24) << "the outer size is the form's business";
    }
}

// ---------------------------------------------------------------------------
// hDC

// With AutoRedraw on, a block transfer to the box's device context draws
// into the persistent image at the client area's (0, 0).
TEST_F(PictureBoxTest, HdcWithAutoRedrawDrawsIntoTheImage) {
    PictureBox source(form, "picSource");
    source.BorderStyle(0);
    source.Move(30, 10, 3, 2);
    source.Picture(letters());
    source.AutoRedraw(true);
    start();
    box.AutoRedraw(true);
    ASSERT_NE(gdi::BitBlt(box.hDC(), 2, 1, 3, 2, source.hDC(), 0, 0, SRCCOPY), 0);
    const std::vector<std::string> want = {"......", "..abc.", "..def.", "......"};
    EXPECT_EQ(as_text(box.Image()), want);
    refresh();
    EXPECT_EQ(on_screen(), want);
    // Cut at the image's edges like any other drawing.
    ASSERT_NE(gdi::BitBlt(box.hDC(), 4, 3, 3, 2, source.hDC(), 0, 0, SRCINVERT), 0);
    EXPECT_EQ(as_text(box.Image())[3].substr(0, 4), "....");
    EXPECT_EQ(box.Image().bitmap()->pixel(4, 3), Color{value_of(kA) ^ value_of(kBack)});
    EXPECT_EQ(box.Image().bitmap()->pixel(5, 3), Color{value_of(kB) ^ value_of(kBack)});
}

// The device context's background colour is BackColor, and follows it: a
// monochrome 1 copied to the box becomes that colour, a 0 ForeColor.
TEST_F(PictureBoxTest, HdcBackgroundColourFollowsBackColor) {
    start();
    box.AutoRedraw(true);
    const gdi::HDC dc = box.hDC();
    EXPECT_EQ(gdi::GetBkColor(dc), kBack);
    EXPECT_EQ(gdi::GetTextColor(dc), kFore);
    box.Picture(solid(6, 4, kA));  // so that no colour drawn below is the background's
    box.BackColor(kOther);
    EXPECT_EQ(gdi::GetBkColor(dc), kOther);
    EXPECT_EQ(box.hDC(), dc) << "the box keeps one device context";

    const gdi::HDC mem = gdi::CreateCompatibleDC(0);
    const gdi::HBITMAP bits = gdi::CreateCompatibleBitmap(mem, 4, 1);  // monochrome, all 0
    const gdi::HGDIOBJ old = gdi::SelectObject(mem, bits);
    constexpr std::uint32_t kWhiteness = 0x00FF0062;
    ASSERT_NE(gdi::BitBlt(mem, 0, 0, 2, 1, mem, 0, 0, kWhiteness), 0);  // 1 1 0 0
    ASSERT_NE(gdi::BitBlt(dc, 0, 0, 4, 1, mem, 0, 0, SRCCOPY), 0);
    EXPECT_EQ(as_text(box.Image())[0], "ookkaa");
    gdi::SelectObject(mem, old);
    gdi::DeleteObject(bits);
    gdi::DeleteDC(mem);
}

// With AutoRedraw off the device context draws on the screen, inside the
// client area.
TEST_F(PictureBoxTest, HdcWithoutAutoRedrawDrawsOnTheScreen) {
    PictureBox source(form, "picSource");
    source.BorderStyle(0);
    source.Move(30, 10, 3, 2);
    source.Picture(letters());
    source.AutoRedraw(true);
    start();
    ASSERT_NE(gdi::BitBlt(box.hDC(), 4, -1, 3, 2, source.hDC(), 0, 0, SRCCOPY), 0);
    refresh();
    EXPECT_EQ(on_screen(), (std::vector<std::string>{"....de", "......", "......", "......"}));
    EXPECT_EQ(as_text(display.screen(), {10, 9, 8, 1})[0], "oooooooo") << "above the box";
    EXPECT_EQ(as_text(display.screen(), {16, 10, 1, 1})[0], "o") << "right of the box";
    EXPECT_EQ(as_text(box.Image())[0], "......");
}

}  // namespace
