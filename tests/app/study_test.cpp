// The learner's keys for time, on the in-memory display: Space stops and
// restarts the tick, arrows and "." step it while stopped, "-" and "+" slow
// it, and the title says so. Ticks are counted by where the box is.

#include <gtest/gtest.h>

#include <string>

#include "tests/app/app_harness.h"
#include "tests/support/describe.h"

namespace {

using test_support::HeadlessProgram;
using test_support::coordinate_world;
using test_support::difference;
using test_support::test_sprite;

const std::string kCaption = "遊戲貼圖範例";

struct Program : HeadlessProgram {
    Program() : HeadlessProgram(coordinate_world(1024, 768), test_sprite(32, 32)) { start(); }
    const SceneState& s() const { return form->state(); }
    void key_down(int k) {
        display.key_down(k);
        pump();
    }
    void key_up(int k) {
        display.key_up(k);
        pump();
    }
    void wait(int ms) {
        display.advance(static_cast<std::uint64_t>(ms));
        pump();
    }
    std::string title() const { return display.window().title; }
};

TEST(StudyTime, SpaceStopsTheTickAndAHeldArrowGoesOnAfterIt) {
    Program p;
    p.key_down(platform::kKeyRight);
    p.tick();
    EXPECT_EQ(p.s().BoxX, 159);
    p.key(platform::kKeySpace);
    EXPECT_EQ(p.title(), kCaption + " — paused");
    for (int i = 0; i < 10; ++i) p.tick();
    EXPECT_EQ(p.s().BoxX, 159) << "nothing moves while paused";
    EXPECT_TRUE(p.form->btnGo[2].pressed()) << "the arrow stays held";
    EXPECT_TRUE(p.form->timeMover.Enabled());
    EXPECT_FALSE(p.form->timeMover.deadline()) << "no tick is due: the program sleeps";
    p.key(platform::kKeySpace);
    EXPECT_EQ(p.title(), kCaption);
    p.wait(35);
    EXPECT_EQ(p.s().BoxX, 159) << "the interval starts anew at the resume";
    p.wait(1);
    EXPECT_EQ(p.s().BoxX, 163);
    p.key_up(platform::kKeyRight);
    p.tick();
    EXPECT_EQ(p.s().BoxX, 163);
}

// While paused, every press of an arrow (key or left button) is one tick in
// its direction, "." is one more in the last direction, and nothing else
// moves the box: not holding, not the right button.
TEST(StudyTime, WhilePausedEachPressIsOneTick) {
    Program p;
    p.key(platform::kKeySpace);
    p.key(platform::kKeyRight);
    EXPECT_EQ(p.s().BoxX, 159);
    p.key_down(platform::kKeyRight);
    for (int i = 0; i < 5; ++i) p.tick();
    p.key_up(platform::kKeyRight);
    EXPECT_EQ(p.s().BoxX, 163) << "a held key is one press";
    p.press(p.form->btnGo[3]);
    p.tick();
    p.release(p.form->btnGo[3]);
    EXPECT_EQ(p.s().BoxY, 74) << "a click on ↓ is one tick down";
    p.press(p.form->btnGo[0], platform::kRightButton);
    p.release(p.form->btnGo[0], platform::kRightButton);
    EXPECT_EQ(p.s().BoxX, 163) << "the right button steps nothing";
    p.key(platform::kKeyPeriod);
    p.key(platform::kKeyPeriod);
    EXPECT_EQ(p.s().BoxX, 163);
    EXPECT_EQ(p.s().BoxY, 82) << "two more ticks down";
    p.key(platform::kKeyUp);
    EXPECT_EQ(p.s().BoxY, 78);
    EXPECT_EQ(p.title(), kCaption + " — paused");
}

// With arrows held together, paused: every press is one tick the way of
// the latest press, and letting go of one (which hands the direction back
// to an arrow still held) is no press and moves nothing. A click on the
// arrow that is already the latest is a press too.
TEST(StudyTime, WhilePausedOnlyPressesStepAmongHeldArrows) {
    Program p;
    p.key(platform::kKeySpace);
    p.key_down(platform::kKeyRight);
    EXPECT_EQ(p.s().BoxX, 159);
    p.key_down(platform::kKeyUp);
    EXPECT_EQ(p.s().BoxY, 66) << "the latest press goes up";
    p.key_up(platform::kKeyUp);
    EXPECT_EQ(p.s().StepX, 1) << "the direction falls back to the arrow still held";
    EXPECT_EQ(p.s().BoxX, 159) << "a release is no step";
    EXPECT_EQ(p.s().BoxY, 66);
    p.press(p.form->btnGo[2]);
    EXPECT_EQ(p.s().BoxX, 163) << "a click on the arrow the key holds is a press";
    p.release(p.form->btnGo[2]);
    p.key_up(platform::kKeyRight);
    EXPECT_EQ(p.s().BoxX, 163);
    for (int i = 0; i < 5; ++i) p.tick();
    EXPECT_EQ(p.s().BoxX, 163);
    EXPECT_EQ(p.s().BoxY, 66);
}

// "." while the tick runs stops it first and then steps once.
TEST(StudyTime, APeriodWhileRunningPausesAndSteps) {
    Program p;
    p.key_down(platform::kKeyLeft);
    p.tick();
    p.key(platform::kKeyPeriod);
    EXPECT_EQ(p.s().BoxX, 147);
    EXPECT_TRUE(p.form->study().paused());
    p.tick();
    EXPECT_EQ(p.s().BoxX, 147);
}

// A step at the view's edge scrolls the world as a tick does, and draws it:
// the view shows the same pixels as a program whose held arrow ticked.
TEST(StudyTime, AStepDrawsWhatATickDraws) {
    Program stepped, held;
    stepped.key(platform::kKeySpace);
    held.key_down(platform::kKeyUp);
    for (int i = 0; i < 20; ++i) {
        stepped.key(platform::kKeyUp);
        held.tick();
    }
    EXPECT_EQ(stepped.s().OffsetY, held.s().OffsetY);
    EXPECT_LT(stepped.s().OffsetY, 294) << "the world scrolled";
    stepped.key(platform::kKeySpace);
    held.key_up(platform::kKeyUp);
    EXPECT_EQ(difference(stepped.display.screen(), held.display.screen()), "");
}

TEST(StudyTime, MinusAndPlusSlowTheTickByPowersOfTwo) {
    struct Case {
        const char* keys;  // '-' slower, '+' faster
        int interval;
        const char* title_note;
    };
    const Case cases[] = {
        {"", 36, ""},
        {"-", 72, " — ×2 slower"},
        {"--", 144, " — ×4 slower"},
        {"----", 576, " — ×16 slower"},
        {"------", 576, " — ×16 slower"},
        {"---+", 144, " — ×4 slower"},
        {"--++", 36, ""},
        {"+", 36, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Program p;
        for (const char* k = c.keys; *k; ++k) p.key(*k == '-' ? platform::kKeyMinus : platform::kKeyPlus);
        EXPECT_EQ(p.form->timeMover.Interval(), c.interval);
        EXPECT_EQ(p.title(), kCaption + c.title_note);
        p.key_down(platform::kKeyDown);
        p.wait(c.interval - 1);
        EXPECT_EQ(p.s().BoxY, 70) << "no tick before the longer interval";
        p.wait(1);
        EXPECT_EQ(p.s().BoxY, 74);
        p.wait(c.interval);
        EXPECT_EQ(p.s().BoxY, 78);
    }
}

TEST(StudyTime, TheTitleSaysBothPausedAndSlower) {
    Program p;
    p.key(platform::kKeyMinus);
    p.key(platform::kKeySpace);
    EXPECT_EQ(p.title(), kCaption + " — paused, ×2 slower");
    p.key(platform::kKeyPlus);
    EXPECT_EQ(p.title(), kCaption + " — paused");
    p.key(platform::kKeySpace);
    EXPECT_EQ(p.title(), kCaption);
    EXPECT_EQ(p.form->Caption(), kCaption);
}

// Pausing, stepping and slowing, then switching each off, leaves the program
// drawing exactly what one that never used them draws.
TEST(StudyTime, EverythingOffGivesThePlainProgramBack) {
    Program studied, plain;
    studied.key(platform::kKeyMinus);
    studied.key(platform::kKeyPlus);
    studied.key(platform::kKeySpace);
    studied.key(platform::kKeySpace);
    for (Program* p : {&studied, &plain}) {
        p->press(p->form->btnGo[2]);
        for (int i = 0; i < 45; ++i) p->tick();
        p->release(p->form->btnGo[2]);
    }
    EXPECT_EQ(studied.s().OffsetX, plain.s().OffsetX);
    EXPECT_EQ(studied.s().BoxX, plain.s().BoxX);
    EXPECT_EQ(difference(studied.display.screen(), plain.display.screen()), "");
    EXPECT_EQ(studied.title(), plain.title());
}

}  // namespace
