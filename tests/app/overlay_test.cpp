// What the learner's keys draw over the view, on the in-memory display: the
// list of keys (F1) and the outlines of the world's pieces and the box (O).
// Both are drawn over the picture on its way to the screen only: the frame
// the form draws in keeps the program's own pixels, and switching them off
// gives the plain program's screen back exactly.

#include <gtest/gtest.h>

#include "tests/app/app_harness.h"
#include "tests/support/describe.h"

namespace {

using platform::Color;
using test_support::HeadlessProgram;
using test_support::coordinate_world;
using test_support::difference;
using test_support::test_sprite;

const Color kMain = platform::RGB(255, 64, 64);
const Color kBottom = platform::RGB(64, 255, 64);
const Color kRight = platform::RGB(255, 255, 64);
const Color kCorner = platform::RGB(255, 64, 255);
const Color kBox = platform::RGB(64, 255, 255);
const Color kHelpGround = platform::RGB(24, 28, 40);

struct Program : HeadlessProgram {
    explicit Program(bool lend = false) : HeadlessProgram(coordinate_world(1024, 768), test_sprite(32, 32)) {
        display.lend_screen(lend);
        start();
    }
    // A pixel of the view as the screen shows it.
    Color view(int x, int y) const {
        const platform::Rect v = form->picGameWindow.client_rect();
        return display.screen().pixel(v.x + x, v.y + y);
    }
    const SceneState& s() const { return form->state(); }
};

// F1 lists the keys over the view until the next key, which then does what
// it does; the frame keeps the program's pixels meanwhile, so the window is
// the plain program's again at once.
TEST(Overlay, F1ListsTheKeysUntilTheNextKey) {
    Program p(true), plain(true);
    p.key(platform::kKeyF1);
    EXPECT_TRUE(p.form->study().help_shown());
    EXPECT_EQ(p.view(1, 1), kHelpGround);
    EXPECT_EQ(p.view(349, 179), kHelpGround);
    EXPECT_FALSE(p.display.presented_in_place()) << "drawn over a copy, not in the window's own memory";
    const platform::Rect buffer = p.form->picSave.client_rect();
    EXPECT_EQ(p.display.screen().pixel(buffer.x, buffer.y), plain.display.screen().pixel(buffer.x, buffer.y))
        << "only the view is covered";
    p.display.key_down(platform::kKeyRight);
    p.pump();
    EXPECT_FALSE(p.form->study().help_shown());
    EXPECT_EQ(difference(p.display.screen(), plain.display.screen()).find("at (96"), 0u)
        << "the screen is the plain program's but for the arrow's pressed look";
    p.tick();
    EXPECT_EQ(p.s().BoxX, 159) << "the key that ended the list moves as ever";
    p.display.key_up(platform::kKeyRight);
    p.pump();
    plain.display.key_down(platform::kKeyRight);
    plain.pump();
    plain.tick();
    plain.display.key_up(platform::kKeyRight);
    plain.pump();
    EXPECT_EQ(difference(p.display.screen(), plain.display.screen()), "");
    EXPECT_TRUE(p.display.presented_in_place()) << "back in the window's own memory";
}

TEST(Overlay, F1AgainHidesTheList) {
    Program p, plain;
    p.key(platform::kKeyF1);
    p.key(platform::kKeyF1);
    EXPECT_FALSE(p.form->study().help_shown());
    EXPECT_EQ(difference(p.display.screen(), plain.display.screen()), "");
}

// O outlines the one piece of the start, and the box; they follow the box
// as it moves, and O again gives the plain screen back.
TEST(Overlay, OOutlinesTheOnePieceAndTheBox) {
    Program p, plain;
    p.key(platform::kKeyO);
    EXPECT_EQ(p.view(0, 0), kMain);
    EXPECT_EQ(p.view(349, 179), kMain);
    EXPECT_EQ(p.view(100, 0), kMain);
    EXPECT_EQ(p.view(155, 70), kBox);
    EXPECT_EQ(p.view(155 + 39, 70 + 39), kBox);
    EXPECT_NE(p.view(155 + 40, 70 + 39), kBox);
    for (Program* q : {&p, &plain}) {
        q->display.key_down(platform::kKeyDown);
        q->pump();
        q->tick();
        q->display.key_up(platform::kKeyDown);
        q->pump();
    }
    EXPECT_EQ(p.view(155, 74), kBox) << "the box's outline follows the box";
    EXPECT_NE(p.view(155, 70), kBox);
    p.key(platform::kKeyO);
    EXPECT_EQ(difference(p.display.screen(), plain.display.screen()), "");
}

// Scrolled across the world's right seam, then its bottom seam, the view is
// two pieces, then four, each in its own colour, meeting at the seam; the
// outlines follow every scroll.
TEST(Overlay, OOutlinesTwoAndFourPiecesAcrossTheSeams) {
    Program p;
    p.key(platform::kKeyO);
    p.display.key_down(platform::kKeyRight);
    p.pump();
    for (int i = 0; i < 38 + 90; ++i) p.tick();  // to the edge, then 90 scrolls: 337 + 360 > 1024 - 350
    p.display.key_up(platform::kKeyRight);
    p.pump();
    const int seam_x = static_cast<int>(p.s().MapWidth - p.s().OffsetX);
    ASSERT_GT(seam_x, 0);
    ASSERT_LT(seam_x, 350) << "the view crosses the right seam";
    EXPECT_EQ(p.view(seam_x - 1, 0), kMain) << "the main piece ends at the seam";
    EXPECT_EQ(p.view(seam_x, 0), kRight) << "the right piece begins there";
    EXPECT_EQ(p.view(349, 179), kRight);
    p.display.key_down(platform::kKeyDown);
    p.pump();
    for (int i = 0; i < 17 + 80; ++i) p.tick();
    p.display.key_up(platform::kKeyDown);
    p.pump();
    const int seam_y = static_cast<int>(p.s().MapHeight - p.s().OffsetY);
    const int seam_x2 = static_cast<int>(p.s().MapWidth - p.s().OffsetX);
    ASSERT_GT(seam_y, 0);
    ASSERT_LT(seam_y, 180) << "the view crosses the bottom seam";
    EXPECT_EQ(p.view(0, seam_y - 1), kMain);
    EXPECT_EQ(p.view(0, seam_y), kBottom);
    EXPECT_EQ(p.view(seam_x2, 0), kRight);
    EXPECT_EQ(p.view(seam_x2, seam_y), kCorner);
    EXPECT_EQ(p.view(349, 179), kCorner);
}

}  // namespace
