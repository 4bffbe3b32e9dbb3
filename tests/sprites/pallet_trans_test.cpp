/*
 * Runs MakeMask, MakeWhite and MakeBlack on small sprites built in memory and compares the results
 * with bitmaps computed by plain pixel loops. The fixture owns a form whose controls carry the
 * data: a sprite goes into bench.sprite, MakeMask fills bench.mask, and MakeWhite and MakeBlack
 * take both to fill bench.variant. The mask therefore has to be in place before a variant is asked
 * for. Further tests vary the size and settings of the borrowed work surface, and check that it is
 * restored, that no graphics objects remain, and that a missing sprite is reported as an error.
 */
#include "sprites/pallet_trans.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/display/headless_display.h"
#include "platform/forms/form.h"
#include "platform/forms/image.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/runtime.h"
#include "platform/raster/bitmap.h"
#include "platform/raster/gdi.h"
#include "tests/support/describe.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::hex;

using platform::Bitmap;
using platform::Color;
using platform::RGB;

// The colour value keeps blue in its high byte and red in its low byte, so 0x00FF0000 equals
// RGB(0, 0, 255).
constexpr Color kKey{0x00FF0000};  // pure blue, the key colour
constexpr Color kWhite{0x00FFFFFF};
constexpr Color kBlack{0x00000000};

// A form with nothing but what the procedures touch: the work surface and
// the sprite, mask and variant images, all measured in pixels. It is never
// shown; picture boxes with AutoRedraw on draw into their own images.
class Bench : public platform::Form {
public:
    // The controls are built after the Form base because each takes the form itself as its first
    // argument.
    explicit Bench(platform::Runtime& rt)
        : platform::Form(rt), work(*this, "work"), sprite(*this, "sprite"), mask(*this, "mask"),
          variant(*this, "variant") {
        // The form's scale mode governs the units in which its controls are placed and sized, so
        // size_work can pass plain pixel counts.
        ScaleMode(3);
        work.ScaleMode(3);
    }

    platform::PictureBox work;
    platform::Image sprite;
    platform::Image mask;
    platform::Image variant;
};

class PalletTransTest : public ::testing::Test {
protected:
    // Gives the work surface a client area of w x h pixels.
    void size_work(int w, int h) {
        // The outer size is 4 pixels more than the client area in each direction, so a 37 x 23
        // client area is set as 41 x 27.
        bench.work.Width(static_cast<float>(w + 4));
        bench.work.Height(static_cast<float>(h + 4));
    }

    // Leaves the sprite in bench.sprite and its mask in bench.mask, which later MakeWhite and
    // MakeBlack calls in the same test use as input. The returned bitmap is a copy for comparing.
    Bitmap make_mask(const Bitmap& sprite) {
        bench.sprite.Picture(platform::Picture(sprite));
        PalletTrans::MakeMask(bench.work, bench.sprite, bench.mask, kKey);
        return pixels(bench.mask);
    }

    // An image without a bitmap gives a default Bitmap, so a null pointer is not dereferenced and
    // the caller's size check can report the problem.
    static Bitmap pixels(const platform::Image& image) {
        const Bitmap* b = image.Picture().bitmap();
        return b ? *b : Bitmap();
    }

    // The order of these members matters: the runtime is built from the display and the form from
    // the runtime, and they are destroyed in the reverse order.
    platform::HeadlessDisplay display;
    platform::Runtime rt{display, "."};
    Bench bench{rt};
};

// What the mask must hold for a sprite: white exactly at key pixels.
Bitmap expected_mask(const Bitmap& sprite) {
    // Computed without PalletTrans, so that the expected values do not share a mistake with the
    // code under test.
    Bitmap m(sprite.width(), sprite.height());
    for (int y = 0; y < sprite.height(); ++y)
        for (int x = 0; x < sprite.width(); ++x) m.set_pixel(x, y, sprite.pixel(x, y) == kKey ? kWhite : kBlack);
    return m;
}

void expect_same_pixels(const Bitmap& got, const Bitmap& want, const std::string& what) {
    // The sizes are settled first because the loops run over the size of want and would otherwise
    // read outside a smaller got. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    ASSERT_EQ(got.width(), want.width()) << what;
    ASSERT_EQ(got.height(), want.height()) << what;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            EXPECT_EQ(got.pixel(x, y), want.pixel(x, y))
                << what << " at (" << x << ", " << y << "): expected " << hex(want.pixel(x, y)) << ", got "
                << hex(got.pixel(x, y));
}

// A 5 x 3 sprite with the key colour, its nearest neighbours, pure white,
// pure black and ordinary colours.
Bitmap mixed_sprite() {
    // Five of the fifteen pixels are key pixels, in corners, on edges and inside. The three
    // neighbours differ from the key by 1 in a single channel, which a comparison with any
    // tolerance would get wrong.
    const Color rows[3][5] = {
        {kKey, RGB(0, 0, 254), RGB(0, 1, 255), RGB(1, 0, 255), kKey},
        {kWhite, kBlack, kKey, RGB(200, 30, 120), RGB(255, 255, 254)},
        {RGB(10, 200, 20), kKey, RGB(0, 0, 128), kKey, RGB(128, 128, 128)},
    };
    return test_support::make_bitmap(5, 3, [&](int x, int y) { return rows[y][x]; });
}

TEST_F(PalletTransTest, MaskIsWhiteExactlyWhereTheSpriteHasTheKeyColour) {
    struct Case {
        const char* name;
        Color pixel;
        Color mask;
    };
    const Case cases[] = {
        {"pure blue (the key)", kKey, kWhite},
        {"blue 254", RGB(0, 0, 254), kBlack},
        {"blue with green 1", RGB(0, 1, 255), kBlack},
        {"blue with red 1", RGB(1, 0, 255), kBlack},
        {"pure white", kWhite, kBlack},
        {"pure black", kBlack, kBlack},
        {"grey", RGB(128, 128, 128), kBlack},
    };
    size_work(20, 20);
    // The cases share one fixture, so each mask replaces the one before it.
    for (const Case& c : cases) {
        // The pixel under test sits among pixels of the other kind, so that a
        // mask that is all one colour fails too.
        const Color other = c.pixel == kKey ? kBlack : kKey;
        // Only the centre of the 3 x 3 sprite has the colour under test. For "blue 254" the other
        // eight pixels are key, so the mask must be black at (1, 1) and white at (0, 0).
        const Bitmap sprite = test_support::make_bitmap(3, 3, [&](int x, int y) {
            return x == 1 && y == 1 ? c.pixel : other;
        });
        const Bitmap mask = make_mask(sprite);
        ASSERT_EQ(mask.width(), 3) << c.name;
        ASSERT_EQ(mask.height(), 3) << c.name;
        EXPECT_EQ(mask.pixel(1, 1), c.mask) << c.name << ": expected " << hex(c.mask) << ", got "
                                           << hex(mask.pixel(1, 1));
        EXPECT_EQ(mask.pixel(0, 0), other == kKey ? kWhite : kBlack) << c.name << ": the surrounding pixel";
    }
}

TEST_F(PalletTransTest, MaskOfAMixedSpriteMatchesItPixelForPixel) {
    size_work(12, 9);
    const Bitmap sprite = mixed_sprite();
    expect_same_pixels(make_mask(sprite), expected_mask(sprite), "mask");
}

TEST_F(PalletTransTest, AllKeySpriteGivesAnAllWhiteMaskAndKeyFreeAnAllBlackOne) {
    size_work(10, 10);
    const Bitmap all_key = test_support::make_bitmap(4, 3, [](int, int) { return kKey; });
    expect_same_pixels(make_mask(all_key), test_support::make_bitmap(4, 3, [](int, int) { return kWhite; }),
                       "all-key mask");
    // Squares with an odd x + y are white and the others have blue 254, one short of the key. At
    // (0, 0) this gives RGB(0, 0, 254), the closest miss in blue.
    const Bitmap key_free = test_support::make_bitmap(4, 3, [](int x, int y) {
        return (x + y) % 2 ? kWhite : RGB(x * 40, y * 60, 254);
    });
    expect_same_pixels(make_mask(key_free), test_support::make_bitmap(4, 3, [](int, int) { return kBlack; }),
                       "key-free mask");
}

TEST_F(PalletTransTest, ResultsHaveTheSpritesSizeWhateverTheWorkSurfaceSize) {
    const Bitmap sprite = mixed_sprite();
    // The sprite is 5 x 3, so the 2 x 1 surface is too small both ways, and the 9 x 2 one is wide
    // enough but too low.
    const struct {
        const char* name;
        int w, h;
    } surfaces[] = {{"larger", 40, 30}, {"smaller", 2, 1}, {"wider, lower", 9, 2}, {"same", 5, 3}};
    for (const auto& s : surfaces) {
        size_work(s.w, s.h);
        expect_same_pixels(make_mask(sprite), expected_mask(sprite), std::string("mask, work surface ") + s.name);
        // The size is set again before each procedure, so that each starts from the stated surface
        // whatever the previous call did to it.
        size_work(s.w, s.h);
        // Uses the sprite and mask that make_mask has just left in the bench. Only the size of the
        // variant is checked here; its pixels are checked in the tests that follow.
        PalletTrans::MakeWhite(bench.work, bench.sprite, bench.mask, bench.variant);
        EXPECT_EQ(pixels(bench.variant).width(), 5) << "white variant, work surface " << s.name;
        EXPECT_EQ(pixels(bench.variant).height(), 3) << "white variant, work surface " << s.name;
        size_work(s.w, s.h);
        PalletTrans::MakeBlack(bench.work, bench.sprite, bench.mask, bench.variant);
        EXPECT_EQ(pixels(bench.variant).width(), 5) << "black variant, work surface " << s.name;
        EXPECT_EQ(pixels(bench.variant).height(), 3) << "black variant, work surface " << s.name;
    }
}

// Key pixels take `ground`; every other pixel keeps its colour.
Bitmap on_ground(const Bitmap& sprite, Color ground) {
    Bitmap out = sprite;
    for (int y = 0; y < sprite.height(); ++y)
        for (int x = 0; x < sprite.width(); ++x)
            if (sprite.pixel(x, y) == kKey) out.set_pixel(x, y, ground);
    return out;
}

TEST_F(PalletTransTest, VariantsPutKeyPixelsOnWhiteAndOnBlackAndKeepEveryOtherPixel) {
    const Bitmap sprite = mixed_sprite();
    size_work(30, 30);
    // The returned bitmap is not needed; the call is made to fill bench.sprite and bench.mask.
    make_mask(sprite);
    PalletTrans::MakeWhite(bench.work, bench.sprite, bench.mask, bench.variant);
    expect_same_pixels(pixels(bench.variant), on_ground(sprite, kWhite), "sprite on white");
    // Runs on the same sprite and mask as MakeWhite, so it also shows that MakeWhite left its
    // inputs usable.
    PalletTrans::MakeBlack(bench.work, bench.sprite, bench.mask, bench.variant);
    expect_same_pixels(pixels(bench.variant), on_ground(sprite, kBlack), "sprite on black");
}

TEST_F(PalletTransTest, KeyFreeSpriteGivesVariantsEqualToTheSprite) {
    const Bitmap sprite = test_support::make_bitmap(4, 4, [](int x, int y) {
        const Color some[] = {kWhite, kBlack, RGB(0, 0, 254), RGB(77, 150, 3)};
        // Each row holds all four colours: row 0 takes entries 0, 1, 2, 3 and row 1 takes 2, 3, 0,
        // 1. None is the key, so neither ground colour may show in a variant.
        return some[(x + 2 * y) % 4];
    });
    size_work(8, 8);
    make_mask(sprite);
    PalletTrans::MakeWhite(bench.work, bench.sprite, bench.mask, bench.variant);
    expect_same_pixels(pixels(bench.variant), sprite, "sprite on white");
    PalletTrans::MakeBlack(bench.work, bench.sprite, bench.mask, bench.variant);
    expect_same_pixels(pixels(bench.variant), sprite, "sprite on black");
}

// The work surface comes back as it was lent, and nothing made is left alive.
TEST_F(PalletTransTest, EachProcedureGivesTheWorkSurfaceBackAndFreesWhatItMade) {
    struct Lent {
        const char* name;
        int client_w, client_h;
        Color back;
        bool auto_redraw;
    };
    // The two entries differ in every property a procedure might change, so a fixed value put back
    // at the end would fail for at least one of them.
    const Lent lent[] = {
        {"redrawing, red, large", 37, 23, RGB(255, 0, 0), true},
        {"not redrawing, green, small", 2, 3, RGB(0, 255, 0), false},
    };
    using Procedure = void (*)(Bench&);
    // The lambdas capture nothing, which is what lets them convert to plain function pointers; the
    // bench has to come in as an argument.
    const struct {
        const char* name;
        Procedure run;
    } procedures[] = {
        {"MakeMask", [](Bench& b) { PalletTrans::MakeMask(b.work, b.sprite, b.mask, kKey); }},
        {"MakeWhite", [](Bench& b) { PalletTrans::MakeWhite(b.work, b.sprite, b.mask, b.variant); }},
        {"MakeBlack", [](Bench& b) { PalletTrans::MakeBlack(b.work, b.sprite, b.mask, b.variant); }},
    };
    const Bitmap sprite = mixed_sprite();
    bench.sprite.Picture(platform::Picture(sprite));
    // The mask is put in directly, so the variant procedures have a proper input that does not
    // depend on MakeMask.
    bench.mask.Picture(platform::Picture(expected_mask(sprite)));
    for (const Lent& l : lent) {
        for (const auto& p : procedures) {
            const std::string what = std::string(p.name) + ", work surface " + l.name;
            size_work(l.client_w, l.client_h);
            bench.work.AutoRedraw(l.auto_redraw);
            bench.work.BackColor(l.back);
            // The size is read back from the control, so the later comparison is with what the
            // control itself reported before the call.
            const float width = bench.work.Width();
            const float height = bench.work.Height();
            // Counted after the setup, so that objects made by resizing or recolouring the surface
            // are not charged to the procedure.
            const std::size_t live = platform::gdi::live_objects();

            p.run(bench);

            EXPECT_EQ(bench.work.Width(), width) << what;
            EXPECT_EQ(bench.work.Height(), height) << what;
            EXPECT_EQ(bench.work.BackColor(), l.back) << what << ": got " << hex(bench.work.BackColor());
            EXPECT_EQ(bench.work.AutoRedraw(), l.auto_redraw) << what;
            EXPECT_TRUE(bench.work.Picture().empty()) << what;
            EXPECT_EQ(platform::gdi::live_objects(), live) << what;
        }
    }
}


// A graphics call that fails must not pass for a mask: without a sprite
// picture there is no bitmap to make, and the failure is reported after
// what was made is freed, instead of a wrong mask being handed on.
TEST_F(PalletTransTest, AFailingGraphicsCallIsReportedAndLeavesNothingBehind) {
    const std::size_t live = platform::gdi::live_objects();
    // The fixture is new for each test, so bench.mask starts empty and can only be filled by the
    // call below.
    bench.sprite.Picture(platform::Picture());
    try {
        PalletTrans::MakeMask(bench.work, bench.sprite, bench.mask, kKey);
        // Reached only when nothing was thrown. An exception of another type is not caught here,
        // and the test framework reports it as a failure.
        ADD_FAILURE() << "MakeMask made a mask of nothing";
    } catch (const platform::RuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("mask"), std::string::npos) << e.what();
    }
    EXPECT_EQ(platform::gdi::live_objects(), live);
    EXPECT_TRUE(bench.mask.Picture().empty()) << "no mask was handed on";
}

}  // namespace
