// The web page's input as the runtime's mouse and keys: fingers, mouse
// chords, cancelled pointers, the browser's shortcuts and a lost focus.

#include "platform/display/page_input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using platform::DisplayEvent;
using platform::PageInput;

// With no modifiers the events' shift mask is 0, and taken() adds no "+s".
constexpr PageInput::Modifiers kNone{};
constexpr int kLeft = 1;  // the DOM's buttons bits, which a finger in contact holds too
constexpr int kRight = 2;

// The events not yet taken, one word each: "down 1 (10,20)", "up 1 (10,20)",
// "move 1 (3,4)", "key-down 39", "key-up 39"; shift masks as "+s<n>".
std::string taken(PageInput& input) {
    // Reading empties the queue, so each call shows only what happened since the last one. Tests
    // also call it without using the text, to discard the events of their preparation.
    std::ostringstream out;
    while (const auto e = input.next()) {
        if (out.tellp() > 0) out << ", ";
        switch (e->kind) {
            case DisplayEvent::Kind::MouseDown: out << "down " << e->button; break;
            case DisplayEvent::Kind::MouseUp: out << "up " << e->button; break;
            // On a move the number is the mask of all buttons held: 0 for none, 3 for left and
            // right. On a press or release it is the one button that changed.
            case DisplayEvent::Kind::MouseMove: out << "move " << e->button; break;
            case DisplayEvent::Kind::KeyDown: out << "key-down " << e->key; break;
            case DisplayEvent::Kind::KeyUp: out << "key-up " << e->key; break;
            default: out << "other"; break;
        }
        if (e->kind != DisplayEvent::Kind::KeyDown && e->kind != DisplayEvent::Kind::KeyUp)
            out << " (" << e->x << "," << e->y << ")";
        // The mask is 1 for shift and 2 for ctrl, as the key tests below expect.
        if (e->shift) out << " +s" << e->shift;
    }
    return out.str();
}

TEST(PageInput, AFingerHeldIsTheLeftButtonHeldWhereItIs) {
    PageInput input;
    input.pointer_down(7, kLeft, 112, 268, kNone);
    input.pointer_move(7, kLeft, 114, 270, kNone);
    // The release comes at a new place, so the mouse first moves there with the button still down
    // and then lets go. The 0 is the mask after the lift.
    input.pointer_up(7, 0, 115, 271, kNone);
    EXPECT_EQ(taken(input), "down 1 (112,268), move 1 (114,270), move 1 (115,271), up 1 (115,271)");
}

TEST(PageInput, ASecondFingerTakesTheMouseAndGivesItBackWhenLifted) {
    PageInput input;
    input.pointer_down(1, kLeft, 10, 10, kNone);
    input.pointer_down(2, kLeft, 50, 60, kNone);
    // One pointer at a time is the mouse. The first finger's button goes up where that finger was
    // before the second one's goes down, so two presses never overlap.
    EXPECT_EQ(taken(input), "down 1 (10,10), up 1 (10,10), down 1 (50,60)");
    // The first finger moves while it is not the mouse: nothing is said.
    input.pointer_move(1, kLeft, 12, 11, kNone);
    EXPECT_EQ(taken(input), "");
    input.pointer_up(2, 0, 50, 60, kNone);
    // The first finger presses again at (12,11), not (10,10): its position was kept up to date
    // while it was silent.
    EXPECT_EQ(taken(input), "move 1 (50,60), up 1 (50,60), down 1 (12,11)");
    input.pointer_up(1, 0, 12, 11, kNone);
    EXPECT_EQ(taken(input), "move 1 (12,11), up 1 (12,11)");
}

TEST(PageInput, AFingerLiftedWhileAnotherIsTheMouseChangesNothing) {
    PageInput input;
    input.pointer_down(1, kLeft, 10, 10, kNone);
    input.pointer_down(2, kLeft, 50, 60, kNone);
    taken(input);
    input.pointer_up(1, 0, 10, 10, kNone);
    EXPECT_EQ(taken(input), "");
    input.pointer_up(2, 0, 50, 60, kNone);
    // No press follows the release, as the first finger is gone and there is nobody to give the
    // mouse back to.
    EXPECT_EQ(taken(input), "move 1 (50,60), up 1 (50,60)");
}

TEST(PageInput, AMouseChordPressesAndReleasesTheButtonThatChanged) {
    PageInput input;
    input.pointer_down(1, kLeft, 5, 5, kNone);
    // A further button of a pointer already down arrives as a move with a changed mask. Each call
    // tells the move with the old mask first, then the change: going from 1 to 3 gives "move 1,
    // down 2", and going back gives "move 3, up 2".
    input.pointer_move(1, kLeft | kRight, 5, 5, kNone);
    input.pointer_move(1, kLeft, 5, 5, kNone);
    input.pointer_up(1, 0, 6, 5, kNone);
    EXPECT_EQ(taken(input), "down 1 (5,5), move 1 (5,5), down 2 (5,5), move 3 (5,5), up 2 (5,5), "
                            "move 1 (6,5), up 1 (6,5)");
}

TEST(PageInput, ButtonsTheRuntimeHasNoneOfAreDropped) {
    PageInput input;
    input.pointer_down(1, 8, 5, 5, kNone);  // the back button
    // The release is at another place than the press, yet not even a move is told.
    input.pointer_up(1, 0, 6, 6, kNone);
    EXPECT_EQ(taken(input), "");
}

TEST(PageInput, ThePointerOverTheCanvasHoldingNothingMovesTheMouse) {
    PageInput input;
    input.pointer_move(1, 0, 30, 40, kNone);
    EXPECT_EQ(taken(input), "move 0 (30,40)");
    input.pointer_down(2, kLeft, 1, 1, kNone);
    taken(input);
    input.pointer_move(1, 0, 31, 40, kNone);  // while a finger holds the mouse
    EXPECT_EQ(taken(input), "");
}

TEST(PageInput, ACancelledPointerReleasesWhereItLastWas) {
    PageInput input;
    input.pointer_down(1, kLeft, 10, 10, kNone);
    input.pointer_move(1, kLeft, 20, 10, kNone);
    taken(input);
    // A cancel brings no position, so the release uses the last one known, (20,10). The later lift
    // at (90,90) finds no pointer and adds neither a move nor a release.
    input.pointer_cancel(1);
    input.pointer_up(1, 0, 90, 90, kNone);  // a release after the cancel is no second one
    EXPECT_EQ(taken(input), "up 1 (20,10)");
}

TEST(PageInput, ACancelledFingerThatIsNotTheMouseIsForgotten) {
    PageInput input;
    input.pointer_down(1, kLeft, 10, 10, kNone);
    input.pointer_down(2, kLeft, 50, 50, kNone);
    taken(input);
    input.pointer_cancel(1);
    // Had the cancelled finger been kept, this lift would end with a press at (10,10).
    input.pointer_up(2, 0, 50, 50, kNone);
    EXPECT_EQ(taken(input), "move 1 (50,50), up 1 (50,50)");
}

TEST(PageInput, KeysWithCtrlAltOrMetaAreTheBrowsers) {
    struct Case {
        const char* name;
        PageInput::Modifiers m;
        // The result expected of key_down: true when the program takes the key, false when it is
        // left to the browser.
        bool programs;
    };
    const Case cases[] = {
        {"none", {}, true},
        {"shift", {.shift = true}, true},
        {"ctrl", {.ctrl = true}, false},
        {"alt", {.alt = true}, false},
        {"meta", {.meta = true}, false},
        {"shift and alt", {.shift = true, .alt = true}, false},
    };
    for (const Case& c : cases) {
        // A new input for each case, so that no key is still held from the one before.
        PageInput input;
        EXPECT_EQ(input.key_down(platform::kKeyLeft, false, c.m), c.programs) << c.name;
        EXPECT_EQ(taken(input), c.programs ? std::string("key-down 37") + (c.m.shift ? " +s1" : "") : "") << c.name;
    }
}

TEST(PageInput, OtherKeysAreTheBrowsers) {
    PageInput input;
    EXPECT_FALSE(input.key_down(0, false, kNone));
    EXPECT_FALSE(input.key_up(0, kNone));
    EXPECT_EQ(taken(input), "");
}

TEST(PageInput, AHeldKeyIsReleasedWhateverModifiersComeWithTheRelease) {
    PageInput input;
    EXPECT_TRUE(input.key_down(platform::kKeyRight, false, kNone));
    // Its auto-repeat is the program's still, and no new press.
    EXPECT_TRUE(input.key_down(platform::kKeyRight, true, kNone));
    EXPECT_FALSE(input.key_down(platform::kKeyRight, true, {.ctrl = true}));
    // A release is judged by whether the program holds the key, not by the modifiers. Refusing it
    // because of ctrl would leave the key stuck down in the program.
    EXPECT_TRUE(input.key_up(platform::kKeyRight, {.ctrl = true}));
    EXPECT_FALSE(input.key_up(platform::kKeyRight, kNone));  // released already
    EXPECT_EQ(taken(input), "key-down 39, key-up 39 +s2");
}

TEST(PageInput, ARepeatOfAKeyTheProgramDoesNotHoldIsTheBrowsers) {
    PageInput input;
    // The repeat flag is set but no press came before it, so it must not count as one.
    EXPECT_FALSE(input.key_down(platform::kKeyDown, true, kNone));
    EXPECT_EQ(taken(input), "");
}

TEST(PageInput, LosingTheFocusReleasesEveryHeldKeyAndButtonOnce) {
    PageInput input;
    input.key_down(platform::kKeyRight, false, kNone);
    input.key_down(platform::kKeyUp, false, kNone);
    input.pointer_down(1, kLeft, 10, 10, kNone);
    input.pointer_down(2, kLeft, 40, 40, kNone);
    taken(input);
    input.release_all();
    // The button goes up first, where the second finger has it, then the keys in the order they
    // were pressed. The first finger does not get the mouse back, as it would after a lift.
    EXPECT_EQ(taken(input), "up 1 (40,40), key-up 39, key-up 38");
    // What the browser still delivers of them afterwards is no release of
    // the program's.
    EXPECT_FALSE(input.key_up(platform::kKeyRight, kNone));
    input.pointer_up(2, 0, 40, 40, kNone);
    input.pointer_up(1, 0, 10, 10, kNone);
    input.release_all();
    EXPECT_EQ(taken(input), "");
    // And a new press is one.
    EXPECT_TRUE(input.key_down(platform::kKeyRight, false, kNone));
    EXPECT_EQ(taken(input), "key-down 39");
}

}  // namespace
