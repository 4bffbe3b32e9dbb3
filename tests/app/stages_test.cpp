// The stages window on the in-memory display: S shows it, each panel shows
// the work buffer at one stage of the composition (or the picture drawn in
// that stage), magnified block by block, and it follows every tick, step
// and magnification. The expected stages are worked out here from the
// world and the sprite by the colour-key rule, pass by pass.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/app/app_harness.h"
#include "tests/support/describe.h"

namespace {

using platform::Bitmap;
using platform::Color;
using test_support::HeadlessProgram;
using test_support::coordinate_world;
using test_support::make_bitmap;
using test_support::test_sprite;

constexpr int kSprite = 32;
constexpr int kBox = 40;

struct Program : HeadlessProgram {
    Program() : HeadlessProgram(coordinate_world(1024, 768), test_sprite(kSprite, kSprite)), sprite(test_sprite(kSprite, kSprite)) {
        world = coordinate_world(1024, 768);
        start();
    }
    const frmStages& stages() const { return *form->study().stages(); }
    platform::HeadlessDisplay& stages_display() const { return *display.others().at(0); }

    // The world under the box now, as the buffer captures it.
    Bitmap background() const {
        const SceneState& s = form->state();
        const int wx = static_cast<int>(s.OffsetX + s.BoxX), wy = static_cast<int>(s.OffsetY + s.BoxY);
        return make_bitmap(kBox, kBox, [&](int x, int y) {
            return world.pixel((wx + x) % world.width(), (wy + y) % world.height());
        });
    }
    bool key_at(int x, int y) const { return sprite.pixel(x, y) == KeyColor; }
    Bitmap on_white() const {
        return make_bitmap(kSprite, kSprite, [&](int x, int y) { return key_at(x, y) ? platform::kWhite : sprite.pixel(x, y); });
    }
    Bitmap on_black() const {
        return make_bitmap(kSprite, kSprite, [&](int x, int y) { return key_at(x, y) ? platform::kBlack : sprite.pixel(x, y); });
    }
    Bitmap mask() const {
        return make_bitmap(kSprite, kSprite, [&](int x, int y) { return key_at(x, y) ? platform::kWhite : platform::kBlack; });
    }
    // `buffer` with `image` combined in at (4, 4) by `op`.
    static Bitmap pass(const Bitmap& buffer, const Bitmap& image, Color (*op)(Color, Color)) {
        Bitmap out = buffer;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                out.set_pixel(x + 4, y + 4, op(buffer.pixel(x + 4, y + 4), image.pixel(x, y)));
        return out;
    }

    // The first block of the panel that is not `want` magnified, in words.
    std::string panel_difference(int panel, const Bitmap& want) const {
        const platform::PictureBox& pic = stages().picStage[panel];
        if (!pic.Visible()) return "the panel is hidden";
        const platform::Rect r = pic.client_rect();
        const int f = form->study().magnification();
        if (r.w != want.width() * f || r.h != want.height() * f)
            return "the panel is " + test_support::text(r) + " for a picture of " + std::to_string(want.width());
        const Bitmap& screen = stages_display().screen();
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                if (screen.pixel(r.x + x, r.y + y) != want.pixel(x / f, y / f))
                    return "block (" + std::to_string(x / f) + ", " + std::to_string(y / f) + ") shows " +
                           test_support::hex(screen.pixel(r.x + x, r.y + y)) + ", expected " +
                           test_support::hex(want.pixel(x / f, y / f));
        return "";
    }

    // Every panel of the mask method against the stages worked out here.
    void expect_mask_method_stages() const {
        const Bitmap bg = background();
        const Bitmap after_and = pass(bg, on_white(), [](Color d, Color p) { return Color{platform::value_of(d) & platform::value_of(p)}; });
        const Bitmap after_or = pass(after_and, on_black(), [](Color d, Color p) { return Color{platform::value_of(d) | platform::value_of(p)}; });
        EXPECT_EQ(panel_difference(0, bg), "") << "background under the box";
        EXPECT_EQ(panel_difference(1, mask()), "") << "mask";
        EXPECT_EQ(panel_difference(2, on_white()), "") << "AND sprite on white";
        EXPECT_EQ(panel_difference(3, after_and), "") << "after AND";
        EXPECT_EQ(panel_difference(4, on_black()), "") << "OR sprite on black";
        EXPECT_EQ(panel_difference(5, after_or), "") << "after OR";
        EXPECT_FALSE(stages().picStage[6].Visible()) << "two passes only";
        // The last stage is the box the view shows.
        const SceneState& s = form->state();
        const Bitmap& screen = display.screen();
        const platform::Rect view = form->picGameWindow.client_rect();
        const Bitmap shown = make_bitmap(kBox, kBox, [&](int x, int y) {
            return screen.pixel(view.x + static_cast<int>(s.BoxX) + x, view.y + static_cast<int>(s.BoxY) + y);
        });
        EXPECT_EQ(test_support::difference(shown, after_or), "") << "the view's box";
    }

    // Every panel of the XOR method against the stages worked out here.
    void expect_xor_method_stages() const {
        const Bitmap bg = background();
        const auto xor_op = [](Color d, Color p) { return Color{platform::value_of(d) ^ platform::value_of(p)}; };
        const Bitmap after_xor = pass(bg, sprite, xor_op);
        const Bitmap after_and = pass(after_xor, mask(), [](Color d, Color p) { return Color{platform::value_of(d) & platform::value_of(p)}; });
        const Bitmap box = pass(after_and, sprite, xor_op);
        EXPECT_EQ(panel_difference(0, bg), "") << "background under the box";
        EXPECT_FALSE(stages().picStage[1].Visible()) << "the mask is a pass of its own";
        EXPECT_EQ(panel_difference(2, sprite), "") << "XOR sprite";
        EXPECT_EQ(panel_difference(3, after_xor), "") << "after XOR";
        EXPECT_EQ(panel_difference(4, mask()), "") << "AND mask";
        EXPECT_EQ(panel_difference(5, after_and), "") << "after AND";
        EXPECT_EQ(panel_difference(6, sprite), "") << "XOR sprite";
        EXPECT_EQ(panel_difference(7, box), "") << "after XOR";
        const std::string captions[] = {"XOR sprite", "after XOR", "AND mask", "after AND", "XOR sprite", "after XOR = the box"};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(stages().lblStage[2 + i].Caption(), captions[i]);
    }

    Bitmap world;
    Bitmap sprite;
};

TEST(Stages, SShowsTheStagesOfTheBoxJustDrawnAndHidesThem) {
    Program p;
    EXPECT_TRUE(p.display.others().empty()) << "no second window before S";
    const Bitmap before = p.display.screen();
    p.key(platform::kKeyS);
    ASSERT_TRUE(p.stages_display().shown());
    EXPECT_EQ(p.stages_display().window().title, "遊戲貼圖範例 — stages");
    p.expect_mask_method_stages();
    EXPECT_EQ(test_support::difference(p.display.screen(), before), "") << "the main window is untouched";
    const std::string captions[] = {"background under the box", "mask: white where key blue",
                                    "AND sprite on white", "after AND", "OR sprite on black", "after OR = the box"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.stages().lblStage[i].Caption(), captions[i]);
    p.key(platform::kKeyS);
    EXPECT_FALSE(p.stages_display().shown());
    p.key(platform::kKeyS);
    EXPECT_TRUE(p.stages_display().shown());
    p.expect_mask_method_stages();
}

// Every tick composes the box anew, and the stages follow it: moving,
// scrolling across the world's seams (the box's background then comes in
// two or four pieces), paused and stepped.
TEST(Stages, TheStagesFollowEveryTickAndStep) {
    Program p;
    p.key(platform::kKeyS);
    p.display.key_down(platform::kKeyRight);
    for (int i = 0; i < 3; ++i) p.tick();
    {
        SCOPED_TRACE("moved");
        p.expect_mask_method_stages();
    }
    for (int i = 0; i < 200; ++i) p.tick();  // past the world's right seam
    p.display.key_up(platform::kKeyRight);
    p.pump();
    {
        SCOPED_TRACE("scrolled");
        p.expect_mask_method_stages();
    }
    p.key(platform::kKeySpace);
    p.key(platform::kKeyDown);
    p.key(platform::kKeyPeriod);
    {
        SCOPED_TRACE("stepped");
        p.expect_mask_method_stages();
    }
}

TEST(Stages, DigitsMagnifyByWholeFactors) {
    Program p;
    p.key(platform::kKeyS);
    EXPECT_EQ(p.form->study().magnification(), 4) << "4 at first";
    for (int k : {1, 8, 2}) {
        SCOPED_TRACE(k);
        p.key(platform::kKeyDigit1 + k - 1);
        EXPECT_EQ(p.form->study().magnification(), k);
        p.expect_mask_method_stages();
    }
}

// Closed by the window manager, the stages window is hidden as by S: the
// story over the view goes, and S shows it again.
TEST(Stages, ClosingTheStagesWindowHidesItAsSDoes) {
    Program p, plain;
    p.key(platform::kKeyS);
    const platform::Rect view = p.form->picGameWindow.client_rect();
    p.display.move_pointer(view.x + 155 + 20, view.y + 70 + 5);
    p.pump();
    ASSERT_FALSE(p.form->Overlay().empty());
    p.stages_display().close();
    p.pump();
    EXPECT_FALSE(p.stages_display().shown());
    EXPECT_FALSE(p.runtime.closed()) << "the program goes on";
    EXPECT_TRUE(p.form->Overlay().empty()) << "the story over the view went with it";
    EXPECT_EQ(test_support::difference(p.display.screen(), plain.display.screen()), "");
    p.key(platform::kKeyS);
    EXPECT_TRUE(p.stages_display().shown());
    p.expect_mask_method_stages();
}

// Keys pressed in the stages window are the main window's.
TEST(Stages, KeysInTheStagesWindowWorkTheMainWindow) {
    Program p;
    p.key(platform::kKeyS);
    p.stages_display().key_down(platform::kKeyRight);
    p.pump();
    p.tick();
    p.stages_display().key_up(platform::kKeyRight);
    p.pump();
    EXPECT_EQ(p.form->state().BoxX, 159);
    p.stages_display().key_down(platform::kKeyS);
    p.pump();
    EXPECT_FALSE(p.stages_display().shown());
}

// X composes the box by the XOR method: the stages window shows its three
// passes, the title says so, and the view's pixels stay what the mask
// method gives. X again gives the mask method back.
TEST(Stages, XShowsTheXorMethodsStages) {
    Program p;
    p.key(platform::kKeyS);
    const Bitmap before = p.display.screen();
    p.key(platform::kKeyX);
    EXPECT_EQ(p.display.window().title, "遊戲貼圖範例 — XOR method");
    p.expect_xor_method_stages();
    EXPECT_EQ(p.stages().lblStatus.Caption(),
              "XOR method: XOR sprite, AND mask, XOR sprite\nthe mask method gives the same box");
    EXPECT_EQ(test_support::difference(p.display.screen(), before), "");
    p.key(platform::kKeyX);
    EXPECT_EQ(p.display.window().title, "遊戲貼圖範例");
    p.expect_mask_method_stages();
    EXPECT_EQ(p.stages().lblStatus.Caption(),
              "mask method: AND sprite on white, OR sprite on black\nthe XOR method gives the same box");
}

// Both methods through holds and every kind of seam: right past the
// world's right seam, down past its bottom seam (the box's background in
// one, two and four pieces), then left and up back across them. At every
// tick the line says both give the same box, and the window shows exactly
// what the plain program's shows.
TEST(Stages, BothMethodsGiveTheSameBoxAtEveryTickAcrossTheSeams) {
    Program xor_method, plain;
    xor_method.key(platform::kKeyS);
    xor_method.key(platform::kKeyX);
    const struct {
        int key;
        int ticks;
    } holds[] = {{platform::kKeyRight, 220}, {platform::kKeyDown, 160}, {platform::kKeyLeft, 240}, {platform::kKeyUp, 180}};
    int tick = 0;
    for (const auto& h : holds) {
        for (Program* p : {&xor_method, &plain}) {
            p->display.key_down(h.key);
            p->pump();
        }
        for (int i = 0; i < h.ticks; ++i, ++tick) {
            xor_method.tick();
            plain.tick();
            const std::string& line = xor_method.stages().lblStatus.Caption();
            ASSERT_NE(line.find("the mask method gives the same box"), std::string::npos) << "tick " << tick << ": " << line;
            const platform::Rect v = plain.form->picGameWindow.client_rect();
            const Bitmap& a = xor_method.display.screen();
            const Bitmap& b = plain.display.screen();
            for (int y = v.y; y < v.bottom(); y += 1)
                for (int x = v.x; x < v.right(); ++x)
                    ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << "tick " << tick << " at view pixel " << x << ", " << y;
        }
        for (Program* p : {&xor_method, &plain}) {
            p->display.key_up(h.key);
            p->pump();
        }
    }
    EXPECT_EQ(xor_method.form->state().OffsetX, plain.form->state().OffsetX);
    EXPECT_NE(xor_method.form->state().OffsetX, 337) << "the world scrolled";
    xor_method.expect_xor_method_stages();
}

// 0xBBGGRR, as the stories write colours.
std::string hex6(Color c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", platform::value_of(c));
    return text;
}

// Pointing at a panel of the stages window tells, below the panels, what
// happened to that pixel of the box: over a key-coloured sprite pixel the
// background comes through both passes; over an opaque one the sprite's
// own colour comes out. A sprite image's panel points at the box pixel its
// pixel was drawn on.
TEST(Stages, PointingAtAPanelTellsThePixelsStory) {
    Program p;
    p.key(platform::kKeyS);
    const int f = p.form->study().magnification();
    const auto point = [&](int panel, int x, int y) {
        const platform::Rect r = p.stages().picStage[panel].client_rect();
        p.stages_display().move_pointer(r.x + x * f + f / 2, r.y + y * f + f / 2);
        p.pump();
        return p.stages().lblPixel.Caption();
    };
    const Color bg = p.background().pixel(4, 4);
    EXPECT_EQ(point(0, 4, 4), "pixel (4, 4) of the box\nsprite 0xFF0000: the key colour, so the background shows\n"
                              "background " + hex6(bg) + "\n" + hex6(bg) + " AND 0xFFFFFF = " + hex6(bg) + "\n" +
                              hex6(bg) + " OR 0x000000 = " + hex6(bg));
    const Color under = p.background().pixel(5, 5);
    const Color grey = p.sprite.pixel(1, 1);
    const Color anded{platform::value_of(under) & platform::value_of(grey)};
    EXPECT_EQ(point(2, 1, 1), "pixel (5, 5) of the box\nsprite " + hex6(grey) + ": its own colour shows\n"
                              "background " + hex6(under) + "\n" + hex6(under) + " AND " + hex6(grey) + " = " +
                              hex6(anded) + "\n" + hex6(anded) + " OR " + hex6(grey) + " = " + hex6(grey));
    EXPECT_EQ(point(5, 1, 1), "pixel (1, 1) of the box, in the margin\nbackground " + hex6(p.background().pixel(1, 1)) +
                              ", and no pass draws here");
    p.stages_display().move_pointer(2, 2);  // on no panel
    p.pump();
    EXPECT_EQ(p.stages().lblPixel.Caption(), "");
}

// Pointing at the box in the view, while the stages window is shown, tells
// the pixel's story over the view; off the box, or without the stages
// window, the view is the plain program's.
TEST(Stages, PointingAtTheBoxInTheViewTellsItThere) {
    Program p, plain;
    const platform::Rect view = p.form->picGameWindow.client_rect();
    p.display.move_pointer(view.x + 155 + 20, view.y + 70 + 5);
    p.pump();
    EXPECT_TRUE(p.form->Overlay().empty()) << "nothing without the stages window";
    EXPECT_EQ(test_support::difference(p.display.screen(), plain.display.screen()), "");
    p.key(platform::kKeyS);
    p.display.move_pointer(view.x + 155 + 20, view.y + 70 + 5);
    p.pump();
    std::vector<std::string> texts;
    for (const auto& shape : p.form->Overlay())
        if (shape.kind == platform::Form::OverlayShape::Kind::Text) texts.push_back(shape.text);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "pixel (20, 5) of the box");
    EXPECT_EQ(texts[1], "sprite 0xFFFFFF: its own colour shows");
    EXPECT_TRUE(texts[4].ends_with(" OR 0xFFFFFF = 0xFFFFFF")) << texts[4];
    EXPECT_NE(p.display.screen().pixel(view.x + 1, view.y + 1), plain.display.screen().pixel(view.x + 1, view.y + 1))
        << "the story is over the view";
    p.display.move_pointer(view.x + 2, view.y + 150);
    p.pump();
    EXPECT_TRUE(p.form->Overlay().empty());
    EXPECT_EQ(test_support::difference(p.display.screen(), plain.display.screen()), "");
}

}  // namespace
