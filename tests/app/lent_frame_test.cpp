// The form drawing its frame straight into memory that the display lends
// (as the SDL display lends its window surface): the screen shows exactly
// what a form drawing in memory of its own shows, at every step.

#include <gtest/gtest.h>

#include <string>

#include "tests/app/app_harness.h"
#include "tests/support/describe.h"

namespace {

using test_support::HeadlessProgram;

constexpr int kRight = 2;

struct Program : HeadlessProgram {
    explicit Program(bool lend)
        : HeadlessProgram(test_support::coordinate_world(1024, 768), test_support::test_sprite(32, 32)) {
        display.lend_screen(lend);
        start();
    }
};

using test_support::difference;

// Start-up, the box moving, the world scrolling (the right arrow held past
// the view's edge), the window uncovered, and the lending ending half-way:
// after each step both programs show the same screen.
TEST(LentFrame, TheScreenIsTheSameAsWithAFrameOfItsOwn) {
    Program lent(true), own(false);
    EXPECT_TRUE(lent.display.presented_in_place()) << "the first frame was not drawn in the lent memory";
    EXPECT_FALSE(own.display.presented_in_place());
    EXPECT_EQ(difference(lent.display.screen(), own.display.screen()), "") << "the first frame";

    for (Program* p : {&lent, &own}) p->press(p->form->btnGo[kRight]);
    for (int i = 0; i < 60; ++i) {
        for (Program* p : {&lent, &own}) p->tick();
        ASSERT_EQ(difference(lent.display.screen(), own.display.screen()), "") << "after tick " << i + 1;
    }
    EXPECT_TRUE(lent.display.presented_in_place()) << "the ticks were not drawn in the lent memory";
    ASSERT_EQ(lent.form->state().OffsetX, own.form->state().OffsetX) << "the two programs went apart";
    ASSERT_NE(own.form->state().OffsetX, 337) << "the world did not scroll";

    for (Program* p : {&lent, &own}) {
        p->display.uncover();
        p->pump();
    }
    EXPECT_EQ(difference(lent.display.screen(), own.display.screen()), "") << "after the window was uncovered";

    lent.display.lend_screen(false);
    for (Program* p : {&lent, &own}) p->tick();
    EXPECT_FALSE(lent.display.presented_in_place()) << "the form kept drawing in memory no longer lent";
    EXPECT_EQ(difference(lent.display.screen(), own.display.screen()), "") << "after the lending ended";
}

}  // namespace
