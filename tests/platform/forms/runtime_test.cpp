// The runtime over the headless display: Load before the window is shown,
// failures that end the program, timers on the display's clock, mouse
// routing with capture and the command button's pressed look, keys, closing
// the window, and presenting only what changed.

#include "platform/forms/runtime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/display/headless_display.h"
#include "platform/forms/command_button.h"
#include "platform/forms/form.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/timer.h"
#include "platform/picture/picture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace platform;
using test_support::make_bitmap;

// A form whose Load event runs whatever the test gives it.
class LoadForm : public Form {
public:
    using Form::Form;
    std::function<void()> load;
    void on_load() override {
        if (load) load();
    }
};

// ---------------------------------------------------------------------------
// Start and failures

TEST(RuntimeStart, LoadIsRaisedBeforeTheWindowIsShown) {
    HeadlessDisplay display;
    Runtime rt(display, ".");
    LoadForm form(rt);
    int loads = 0;
    form.load = [&] {
        ++loads;
        EXPECT_EQ(display.shows(), 0);
        EXPECT_FALSE(form.shown());
        form.Caption("Loaded");
    };
    rt.start(form);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(display.shows(), 1);
    EXPECT_EQ(display.window().title, "Loaded") << "the window shows what Load set up";
}

TEST(RuntimeStart, AFailureInLoadLeavesStartAndNoWindowIsShown) {
    HeadlessDisplay display;
    Runtime rt(display, ".");
    LoadForm form(rt);
    form.load = [] { raise(ErrorNumber::FileNotFound, "File not found: ./world.bmp"); };
    try {
        rt.start(form);
        ADD_FAILURE() << "start() returned";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::FileNotFound);
        EXPECT_STREQ(e.what(), "File not found: ./world.bmp");
    }
    EXPECT_EQ(display.shows(), 0);
    EXPECT_FALSE(display.shown());
    EXPECT_FALSE(form.shown());
}

TEST(RuntimeStart, ACaptionSetOnAShownFormRetitlesTheWindow) {
    HeadlessDisplay display;
    Runtime rt(display, ".");
    LoadForm form(rt);
    form.Caption("Before");
    rt.start(form);
    form.Caption("After");
    EXPECT_EQ(display.window().title, "After");
    EXPECT_EQ(display.shows(), 1) << "the same window";
}

TEST(RuntimeStart, FailureLineNamesProgramNumberAndMessage) {
    EXPECT_EQ(failure_line("sprite-demo", RuntimeError(ErrorNumber::FileNotFound, "File not found: /x/world.bmp")),
              "sprite-demo: error 53: File not found: /x/world.bmp");
    EXPECT_EQ(failure_line("p", RuntimeError(ErrorNumber::InvalidPicture, "Invalid picture")),
              "p: error 481: Invalid picture");
}

// ---------------------------------------------------------------------------
// Timers

class TimerForm : public Form {
public:
    explicit TimerForm(Runtime& rt) : Form(rt) {
        timer.OnTimer = [this] { ++ticks; };
        other.OnTimer = [this] { ++other_ticks; };
        other.Enabled(false);
    }
    Timer timer{*this, "timeMover"};
    Timer other{*this, "timeOther"};
    int ticks = 0;
    int other_ticks = 0;
};

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { rt.start(form); }
    // Moves the clock and lets the runtime catch up.
    void advance(std::uint64_t ms) {
        display.advance(ms);
        rt.process_pending(form);
    }

    HeadlessDisplay display;  // the clock starts at 1000
    Runtime rt{display, "."};
    TimerForm form{rt};
    Timer& timer = form.timer;
};

TEST_F(TimerTest, TicksOncePerIntervalAsTheClockAdvances) {
    timer.Interval(36);
    advance(35);
    EXPECT_EQ(form.ticks, 0) << "before the interval has passed";
    advance(1);
    EXPECT_EQ(form.ticks, 1);
    for (int n = 2; n <= 5; ++n) {
        advance(36);
        EXPECT_EQ(form.ticks, n);
    }
    rt.process_pending(form);
    EXPECT_EQ(form.ticks, 5) << "without the clock moving";
}

// A late tick does not move the cadence; a long delay gives one tick, not a
// burst that makes up for the missed ones.
TEST_F(TimerTest, KeepsCadenceAndNeverBursts) {
    timer.Interval(36);
    advance(41);  // 5 ms late
    EXPECT_EQ(form.ticks, 1);
    advance(31);  // 1072: the second tick is on time
    EXPECT_EQ(form.ticks, 2);
    advance(500);
    EXPECT_EQ(form.ticks, 3);
    advance(36);
    EXPECT_EQ(form.ticks, 4);
}

TEST_F(TimerTest, DisabledTimerDoesNotTick) {
    timer.Interval(36);
    timer.Enabled(false);
    advance(100);
    EXPECT_EQ(form.ticks, 0);
    EXPECT_EQ(timer.deadline(), std::nullopt);
    EXPECT_EQ(form.next_deadline(), std::nullopt);
}

TEST_F(TimerTest, EnablingARunningTimerDoesNotRestartIt) {
    timer.Interval(36);
    advance(20);
    timer.Enabled(true);
    advance(16);
    EXPECT_EQ(form.ticks, 1);
}

TEST_F(TimerTest, ReenablingAStoppedTimerStartsTheIntervalAnew) {
    timer.Interval(36);
    advance(20);
    timer.Enabled(false);
    advance(10);
    timer.Enabled(true);  // at 1030
    EXPECT_EQ(timer.deadline(), 1066u);
    advance(35);
    EXPECT_EQ(form.ticks, 0);
    advance(1);
    EXPECT_EQ(form.ticks, 1);
}

TEST_F(TimerTest, SettingTheIntervalStartsItAnew) {
    timer.Interval(36);
    advance(30);
    timer.Interval(36);  // at 1030
    advance(35);
    EXPECT_EQ(form.ticks, 0);
    advance(1);
    EXPECT_EQ(form.ticks, 1);
}

// A held timer raises nothing and has no deadline, whatever Enabled and
// Interval are set to meanwhile; let go, it starts its interval anew.
TEST_F(TimerTest, AHeldTimerKeepsItsSettingsAndTicksAgainWhenLetGo) {
    timer.Interval(36);
    advance(30);
    timer.hold(true);
    advance(100);
    timer.Enabled(false);
    timer.Enabled(true);
    timer.Interval(50);
    advance(100);
    EXPECT_EQ(form.ticks, 0);
    EXPECT_EQ(timer.deadline(), std::nullopt);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 50);
    timer.hold(false);  // at 1230
    EXPECT_EQ(timer.deadline(), 1280u);
    advance(50);
    EXPECT_EQ(form.ticks, 1);
}

TEST_F(TimerTest, IntervalZeroNeverTicks) {
    timer.Interval(0);
    for (int i = 0; i < 3; ++i) advance(1000);
    EXPECT_EQ(form.ticks, 0);
    EXPECT_EQ(timer.deadline(), std::nullopt);
}

TEST_F(TimerTest, IntervalOutOfRangeIsRefused) {
    timer.Interval(36);
    for (const std::int32_t ms : {-1, 65536, -65535, 1 << 30}) {
        SCOPED_TRACE("Interval " + std::to_string(ms));
        try {
            timer.Interval(ms);
            ADD_FAILURE() << "accepted";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), ErrorNumber::InvalidPropertyValue);
        }
        EXPECT_EQ(timer.Interval(), 36);
    }
    timer.Interval(65535);
    EXPECT_EQ(timer.Interval(), 65535);
}

TEST_F(TimerTest, NextDeadlineIsTheEarliestTickOfAnEnabledTimer) {
    EXPECT_EQ(form.next_deadline(), std::nullopt) << "no interval, and the other timer is off";
    timer.Interval(50);
    EXPECT_EQ(form.next_deadline(), 1050u);
    form.other.Interval(20);
    EXPECT_EQ(form.next_deadline(), 1050u) << "a disabled timer has no deadline";
    form.other.Enabled(true);
    EXPECT_EQ(form.next_deadline(), 1020u);
    advance(20);
    EXPECT_EQ(form.other_ticks, 1);
    EXPECT_EQ(form.next_deadline(), 1040u);
    advance(20);
    EXPECT_EQ(form.next_deadline(), 1050u);
}

TEST_F(TimerTest, AFailureInATimerHandlerLeavesProcessPending) {
    timer.Interval(10);
    timer.OnTimer = [] { raise(ErrorNumber::Overflow, "Overflow"); };
    display.advance(10);
    try {
        rt.process_pending(form);
        ADD_FAILURE() << "process_pending() returned";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::Overflow);
    }
}

// ---------------------------------------------------------------------------
// Mouse routing

// Two buttons of one control array, 20 x 20 pixels at (10, 10) and (40, 10),
// on a form in pixels. Every mouse event a handler sees is logged.
class ButtonForm : public Form {
public:
    explicit ButtonForm(Runtime& rt) : Form(rt) {
        ScaleMode(3);
        for (CommandButton* b : {&btn0, &btn1}) {
            b->OnMouseDown = [this](std::int16_t i, std::int16_t button, std::int16_t shift, float x, float y) {
                log.push_back(entry("down", i, button, shift, x, y));
            };
            b->OnMouseUp = [this](std::int16_t i, std::int16_t button, std::int16_t shift, float x, float y) {
                log.push_back(entry("up", i, button, shift, x, y));
            };
        }
        btn0.Move(10, 10, 20, 20);
        btn1.Move(40, 10, 20, 20);
    }
    static std::string entry(const char* what, int i, int button, int shift, float x, float y) {
        return std::string(what) + " " + std::to_string(i) + " b" + std::to_string(button) + " s" +
               std::to_string(shift) + " " + std::to_string(static_cast<int>(x)) + "," +
               std::to_string(static_cast<int>(y));
    }
    CommandButton btn0{*this, "btnGo", 0};
    CommandButton btn1{*this, "btnGo", 1};
    std::vector<std::string> log;
};

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override { rt.start(form); }
    void pump() { rt.process_pending(form); }
    std::vector<std::string> take_log() { return std::exchange(form.log, {}); }

    HeadlessDisplay display;
    Runtime rt{display, "."};
    ButtonForm form{rt};
};

using Log = std::vector<std::string>;

TEST_F(MouseTest, APressAndItsReleaseGoToTheButtonWithItsIndex) {
    display.press(15, 12, kLeftButton);
    display.release(16, 13, kLeftButton);
    display.press(45, 20, kRightButton, kShiftMask | kCtrlMask);
    display.release(45, 20, kRightButton, kShiftMask | kCtrlMask);
    pump();
    EXPECT_EQ(take_log(), (Log{"down 0 b1 s0 5,2", "up 0 b1 s0 6,3", "down 1 b2 s3 5,10", "up 1 b2 s3 5,10"}));
}

TEST_F(MouseTest, MousePositionIsInTheFormsUnits) {
    form.ScaleMode(1);
    display.press(15, 12);
    display.release(15, 12);
    pump();
    EXPECT_EQ(take_log(), (Log{"down 0 b1 s0 75,30", "up 0 b1 s0 75,30"}));
}

TEST_F(MouseTest, TheReleaseGoesToThePressedButtonWhereverThePointerIs) {
    struct ReleaseCase {
        const char* name;
        int x, y;
        Log want;
    };
    const ReleaseCase cases[] = {
        {"over the button", 20, 20, {"down 0 b1 s0 10,10", "up 0 b1 s0 10,10"}},
        {"outside every control", 200, 100, {"down 0 b1 s0 10,10", "up 0 b1 s0 190,90"}},
        {"over the other button", 50, 20, {"down 0 b1 s0 10,10", "up 0 b1 s0 40,10"}},
        {"outside the window", -5, -8, {"down 0 b1 s0 10,10", "up 0 b1 s0 -15,-18"}},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        display.press(20, 20);
        display.move_pointer(c.x, c.y);
        display.release(c.x, c.y);
        pump();
        EXPECT_EQ(take_log(), c.want);
    }
}

// While one mouse button holds a control, the others go to it too, over
// whatever control the pointer is; the capture ends with the last release.
TEST_F(MouseTest, ASecondMouseButtonGoesToTheCapturedButton) {
    display.press(15, 15, kLeftButton);
    display.press(45, 15, kRightButton);
    display.release(45, 15, kLeftButton);
    display.release(45, 15, kRightButton);
    display.press(45, 15, kMiddleButton);
    display.release(45, 15, kMiddleButton);
    pump();
    EXPECT_EQ(take_log(), (Log{"down 0 b1 s0 5,5", "down 0 b2 s0 35,5", "up 0 b1 s0 35,5", "up 0 b2 s0 35,5",
                               "down 1 b4 s0 5,5", "up 1 b4 s0 5,5"}));
}

TEST_F(MouseTest, PressesOutsideEveryButtonGoNowhere) {
    display.press(5, 5);
    display.release(15, 15);  // released over a button
    display.press(35, 15, kRightButton);  // between the buttons
    display.press(15, 15, kLeftButton);   // a second button over one
    display.release(15, 15, kLeftButton);
    display.release(15, 15, kRightButton);
    pump();
    EXPECT_EQ(take_log(), Log{});
    display.press(15, 15);
    display.release(15, 15);
    pump();
    EXPECT_EQ(take_log(), (Log{"down 0 b1 s0 5,5", "up 0 b1 s0 5,5"})) << "the buttons still work afterwards";
}

// The button looks pressed while the left mouse button holds it and the
// pointer is over it, and the screen shows the pressed edge.
TEST_F(MouseTest, PressedLookFollowsTheLeftButtonAndThePointer) {
    struct Step {
        const char* name;
        std::function<void()> act;
        bool pressed;
    };
    const Step steps[] = {
        {"left press", [&] { display.press(15, 15); }, true},
        {"pointer moves within", [&] { display.move_pointer(25, 25); }, true},
        {"pointer leaves", [&] { display.move_pointer(100, 100); }, false},
        {"pointer over the other button", [&] { display.move_pointer(45, 15); }, false},
        {"pointer back", [&] { display.move_pointer(12, 12); }, true},
        {"released", [&] { display.release(12, 12); }, false},
        {"pointer moves after release", [&] { display.move_pointer(15, 15); }, false},
        {"right press", [&] { display.press(15, 15, kRightButton); }, false},
        {"right release", [&] { display.release(15, 15, kRightButton); }, false},
        {"released off the button", [&] {
             display.press(15, 15);
             display.move_pointer(100, 100);
             display.release(100, 100);
         },
         false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        pump();
        EXPECT_EQ(form.btn0.pressed(), s.pressed);
        EXPECT_FALSE(form.btn1.pressed());
        // The top-left pixel of the edge: white raised, dark shadow pressed.
        EXPECT_EQ(display.screen().pixel(10, 10), s.pressed ? kButtonDarkShadow : kWhite);
    }
}

// A left press that a captured button receives while the pointer is over
// another control does not make it look pressed: the pointer is not over it.
TEST_F(MouseTest, ALeftPressCapturedAwayFromTheButtonDoesNotLookPressed) {
    display.press(15, 15, kRightButton);
    display.move_pointer(45, 15);
    display.press(45, 15, kLeftButton);
    pump();
    EXPECT_EQ(take_log(), (Log{"down 0 b2 s0 5,5", "down 0 b1 s0 35,5"}));
    EXPECT_FALSE(form.btn0.pressed());
    EXPECT_FALSE(form.btn1.pressed());
    display.move_pointer(15, 15);
    pump();
    EXPECT_TRUE(form.btn0.pressed()) << "the left button holds it and the pointer is back over it";
    display.release(15, 15, kLeftButton);
    display.release(15, 15, kRightButton);
    pump();
    EXPECT_FALSE(form.btn0.pressed());
}

// ---------------------------------------------------------------------------
// Closing

TEST_F(MouseTest, CloseEndsProcessing) {
    Timer timer(form, "timeMover");
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.Interval(10);
    display.advance(10);
    display.close();
    display.press(15, 15);  // after the window closed
    pump();
    EXPECT_TRUE(rt.closed());
    EXPECT_EQ(take_log(), Log{});
    EXPECT_EQ(ticks, 0) << "a closed window's timers do not tick";
    display.advance(10);
    pump();
    EXPECT_EQ(take_log(), Log{});
    EXPECT_EQ(ticks, 0);
}

// ---------------------------------------------------------------------------
// Keys

// A form that logs its KeyDown and KeyUp events.
class KeyForm : public ButtonForm {
public:
    using ButtonForm::ButtonForm;
    void on_key_down(int key, int shift) override { log.push_back("key down " + std::to_string(key) + " s" + std::to_string(shift)); }
    void on_key_up(int key, int shift) override { log.push_back("key up " + std::to_string(key) + " s" + std::to_string(shift)); }
};

TEST(RuntimeKeys, TheFormSeesKeysWithKeyPreviewOnly) {
    HeadlessDisplay display;
    Runtime rt(display, ".");
    KeyForm form(rt);
    rt.start(form);
    display.key_down(kKeyLeft);
    display.key_up(kKeyLeft);
    rt.process_pending(form);
    EXPECT_EQ(form.log, Log{}) << "KeyPreview is off at first";
    form.KeyPreview(true);
    display.key_down(kKeyLeft, kShiftMask);
    display.key_up(kKeyLeft);
    rt.process_pending(form);
    EXPECT_EQ(form.log, (Log{"key down 37 s1", "key up 37 s0"}));
}

// F11 and, filling the screen, Escape are the window's: the form never sees
// them go down. Escape in the window is the form's again.
TEST(RuntimeKeys, F11AndEscapeInTheFullScreenAreTheWindows) {
    HeadlessDisplay display;
    Runtime rt(display, ".");
    KeyForm form(rt);
    form.KeyPreview(true);
    rt.start(form);
    display.key_down(kKeyF11);
    rt.process_pending(form);
    EXPECT_TRUE(display.fullscreen());
    display.key_down(kKeyEscape);
    rt.process_pending(form);
    EXPECT_FALSE(display.fullscreen()) << "Escape leaves the full screen first";
    EXPECT_FALSE(rt.closed());
    EXPECT_EQ(form.log, Log{});
    display.key_down(kKeyF11);
    display.key_down(kKeyF11);
    display.key_down(kKeyEscape);
    rt.process_pending(form);
    EXPECT_FALSE(display.fullscreen()) << "F11 again gives the window back";
    EXPECT_EQ(form.log, (Log{"key down 27 s0"})) << "then Escape is the form's";
}

// A key holds a button down as the left mouse button does, at its middle;
// the two together hold it once.
TEST(RuntimeKeys, AButtonHeldByAKeyAndTheMouseIsPressedOnce) {
    HeadlessDisplay display;
    Runtime rt(display, ".");
    ButtonForm form(rt);
    rt.start(form);
    form.btn1.press_by_key(kCtrlMask);
    EXPECT_TRUE(form.btn1.pressed());
    form.btn1.press_by_key(0);  // held already
    display.press(45, 15);
    display.move_pointer(200, 100);
    rt.process_pending(form);
    EXPECT_TRUE(form.btn1.pressed()) << "the key holds it wherever the pointer is";
    display.release(200, 100);
    rt.process_pending(form);
    EXPECT_TRUE(form.btn1.pressed());
    form.btn1.release_by_key(0);
    form.btn1.release_by_key(0);  // released already
    EXPECT_FALSE(form.btn1.pressed());
    EXPECT_EQ(form.log, (Log{"down 1 b1 s2 10,10", "up 1 b1 s0 10,10"}));
}

// The buttons of one control array share their holds; a button of another
// name keeps its own: holding it neither takes over nor gives back the
// array's latest press.
TEST(RuntimeKeys, OnlyTheButtonsOfOneArrayShareTheirHolds) {
    HeadlessDisplay display;
    Runtime rt(display, ".");
    ButtonForm form(rt);
    CommandButton other(form, "cmdOther");
    other.Move(10, 40, 20, 20);
    other.OnMouseDown = [&](std::int16_t, std::int16_t b, std::int16_t, float, float) {
        form.log.push_back("other down b" + std::to_string(b));
    };
    other.OnMouseUp = [&](std::int16_t, std::int16_t b, std::int16_t, float, float) {
        form.log.push_back("other up b" + std::to_string(b));
    };
    rt.start(form);
    form.btn1.press_by_key(0);
    display.press(15, 45);
    display.release(15, 45);
    rt.process_pending(form);
    form.btn0.press_by_key(0);
    form.btn0.release_by_key(0);
    form.btn1.release_by_key(0);
    EXPECT_EQ(form.log, (Log{"down 1 b1 s0 10,10", "other down b1", "other up b1", "down 0 b1 s0 10,10",
                             "down 1 b1 s0 10,10", "up 1 b1 s0 10,10"}));
}

TEST(RuntimeKeys, UnloadFromAnyHandlerEndsTheProgram) {
    HeadlessDisplay display;
    Runtime rt(display, ".");
    ButtonForm form(rt);
    Timer timer(form, "timeMover");
    int ticks = 0;
    timer.OnTimer = [&] {
        ++ticks;
        form.Unload();
    };
    timer.Interval(10);
    display.advance(10);
    rt.run(form);  // returns: the tick unloaded the form
    EXPECT_TRUE(rt.closed());
    EXPECT_EQ(ticks, 1);
    display.press(15, 15);
    display.advance(10);
    rt.process_pending(form);
    EXPECT_EQ(ticks, 1) << "no handler runs after the unload";
    EXPECT_EQ(form.log, Log{});
}

TEST(RuntimeRun, RunHandlesEventsUntilTheWindowCloses) {
    HeadlessDisplay display;
    Runtime rt(display, ".");
    ButtonForm form(rt);
    display.press(15, 15);
    display.release(15, 15);
    display.close();
    rt.run(form);
    EXPECT_TRUE(rt.closed());
    EXPECT_EQ(display.shows(), 1);
    EXPECT_EQ(form.log, (Log{"down 0 b1 s0 5,5", "up 0 b1 s0 5,5"}));
}

// Every tick of the held button's timer takes 50 ms of a 36 ms interval, as on
// a loaded machine. During the third tick the user moves the mouse a few
// times and then lets go of the button or closes the window: the loop reads
// all of it before the next tick, so no fourth tick runs.
TEST(RuntimeRun, WhatCameDuringASlowTickIsHandledBeforeAnotherTick) {
    enum class Ending { Release, Close };
    for (const Ending ending : {Ending::Release, Ending::Close}) {
        SCOPED_TRACE(ending == Ending::Release ? "release" : "close");
        HeadlessDisplay display;
        Runtime rt(display, ".");
        ButtonForm form(rt);
        Timer mover(form, "timeMover");
        mover.Interval(36);
        mover.Enabled(false);
        form.btn0.OnMouseDown = [&](std::int16_t, std::int16_t, std::int16_t, float, float) { mover.Enabled(true); };
        form.btn0.OnMouseUp = [&](std::int16_t, std::int16_t, std::int16_t, float, float) { mover.Enabled(false); };
        int ticks = 0;
        mover.OnTimer = [&] {
            ++ticks;
            display.advance(50);
            if (ticks != 3) return;
            for (int i = 0; i < 5; ++i) display.move_pointer(15 + i, 15);
            if (ending == Ending::Release) {
                display.release(20, 15);
            } else {
                display.close();
            }
        };
        // Closes the window a second after start, once the program sleeps.
        Timer watch(form, "watch");
        watch.Interval(1000);
        watch.OnTimer = [&] { display.close(); };
        display.press(15, 15);
        rt.run(form);
        EXPECT_EQ(ticks, 3) << "ticks after the input that came during the third";
        if (ending == Ending::Release) {
            EXPECT_FALSE(mover.Enabled()) << "the release was never handled";
        }
    }
}

// ---------------------------------------------------------------------------
// Presenting

// After the first paint only what changed goes to the screen: a 5 x 5 block
// drawn on a picture box presents 25 pixels, not the window.
// A form in pixels with one picture box, on the headless display.
struct BoxOnAForm {
    explicit BoxOnAForm(float width, float height) {
        form.ScaleMode(3);
        box.ScaleMode(3);
        box.Move(10, 10, width, height);
    }
    HeadlessDisplay display;
    Runtime rt{display, "."};
    Form form{rt};
    PictureBox box{form, "picGameWindow"};
};

TEST(RuntimePresent, OnlyChangedPixelsArePresented) {
    for (const bool auto_redraw : {false, true}) {
        SCOPED_TRACE(auto_redraw ? "AutoRedraw on" : "AutoRedraw off");
        BoxOnAForm on(104, 54);
        HeadlessDisplay& display = on.display;
        Runtime& rt = on.rt;
        Form& form = on.form;
        PictureBox& box = on.box;
        box.AutoRedraw(auto_redraw);
        rt.start(form);
        EXPECT_EQ(display.take_presented_pixels(), std::int64_t{448} * 160) << "the first paint";
        rt.process_pending(form);
        EXPECT_EQ(display.take_presented_pixels(), 0) << "nothing changed";

        constexpr Color red = RGB(0xFF, 0, 0);
        box.PaintPicture(Picture(make_bitmap(5, 5, [](int, int) { return red; })), 7, 3);
        rt.process_pending(form);
        EXPECT_EQ(display.take_presented_pixels(), 25);
        EXPECT_EQ(display.screen().pixel(12 + 7, 12 + 3), red);
        EXPECT_EQ(display.screen().pixel(12 + 11, 12 + 7), red);
    }
}

// Thousands of separate one-pixel drawings straight into the window, as a
// world tiled one pixel at a time would make: every one of them reaches the
// screen, and no pixel outside the box that holds them is presented.
TEST(RuntimePresent, ManySeparateDrawingsAllReachTheScreen) {
    BoxOnAForm on(404, 104);  // a client area of 400 x 100 at (12, 12)
    HeadlessDisplay& display = on.display;
    PictureBox& box = on.box;
    on.rt.start(on.form);
    on.rt.process_pending(on.form);
    display.take_presented_pixels();
    constexpr Color red = RGB(0xFF, 0, 0);
    const Picture dot(make_bitmap(1, 1, [](int, int) { return red; }));
    for (int y = 0; y < 100; y += 2)
        for (int x = 0; x < 400; x += 2) box.PaintPicture(dot, static_cast<float>(x), static_cast<float>(y));
    on.rt.process_pending(on.form);
    const std::int64_t presented = display.take_presented_pixels();
    EXPECT_GE(presented, 200 * 50) << "fewer pixels presented than were drawn";
    EXPECT_LE(presented, 400 * 100) << "pixels outside the drawing presented";
    for (int y = 0; y < 100; y += 2)
        for (int x = 0; x < 400; x += 2)
            ASSERT_EQ(display.screen().pixel(12 + x, 12 + y), red) << "the dot at (" << x << ", " << y << ")";
}

// A button's new look presents the button alone.
TEST_F(MouseTest, APressPresentsOnlyTheButton) {
    display.take_presented_pixels();
    display.press(15, 15);
    pump();
    EXPECT_EQ(display.take_presented_pixels(), 20 * 20);
    display.release(15, 15);
    pump();
    EXPECT_EQ(display.take_presented_pixels(), 20 * 20);
}

TEST_F(MouseTest, AnUncoverRepaintsTheWholeWindow) {
    display.take_presented_pixels();
    display.uncover(Color{0x00FF00FF});
    pump();
    EXPECT_EQ(display.take_presented_pixels(), std::int64_t{448} * 160);
    EXPECT_EQ(display.screen().pixel(0, 0), kButtonFace);
    EXPECT_EQ(display.screen().pixel(10, 10), kWhite);
}

}  // namespace

// ---------------------------------------------------------------------------
// A second form

// A form on a window of its own, with a picture box that keeps an image, and
// a log of its Load and keys.
class SecondForm : public Form {
public:
    explicit SecondForm(Runtime& rt) : Form(rt, OwnWindow{}) {
        KeyPreview(true);
        Caption("Second");
        pic.BorderStyle(0);
        pic.Move(0, 0, 20 * kTwipsPerPixel, 10 * kTwipsPerPixel);
    }
    void on_load() override { log.push_back("load"); }
    void on_key_down(int key, int) override { log.push_back("key " + std::to_string(key)); }
    PictureBox pic{*this, "pic"};
    Log log;
};

struct TwoForms {
    TwoForms() {
        rt.start(first);
        second_display = display.others().at(0);
    }
    void pump() { rt.process_pending(first); }
    HeadlessDisplay display;
    Runtime rt{display, "."};
    KeyForm first{rt};
    SecondForm second{rt};
    HeadlessDisplay* second_display = nullptr;
};

TEST(RuntimeSecondForm, ItIsShownOnlyWhenAskedAndLoadsOnce) {
    TwoForms t;
    EXPECT_EQ(t.second.log, Log{}) << "no Load before Show";
    EXPECT_FALSE(t.second_display->shown());
    EXPECT_EQ(t.second_display->now_ms(), t.display.now_ms()) << "one clock";
    t.second.Show();
    EXPECT_EQ(t.second.log, Log{"load"});
    ASSERT_TRUE(t.second_display->shown());
    EXPECT_EQ(t.second_display->window().title, "Second");
    EXPECT_EQ(t.display.shows(), 1) << "the first window is left as it is";
    t.second.Hide();
    EXPECT_FALSE(t.second_display->shown());
    t.second.Show();
    EXPECT_EQ(t.second.log, Log{"load"}) << "Load is raised once";
    EXPECT_EQ(t.second_display->shows(), 2);
}

// The second window's events go to the second form, the first's to the
// first, in one pump; what a handler of the first draws on the second
// reaches the second window's screen before the pump returns.
TEST(RuntimeSecondForm, EachWindowsEventsGoToItsFormAndEveryFormIsFlushed) {
    TwoForms t;
    t.second.Show();
    t.first.KeyPreview(true);
    t.first.btn0.OnMouseDown = [&t](std::int16_t, std::int16_t, std::int16_t, float, float) {
        t.second.pic.BackColor(RGB(200, 10, 20));
    };
    t.second_display->key_down(kKeyLeft);
    t.display.key_down(kKeyRight);
    t.display.press(15, 15);
    t.pump();
    EXPECT_EQ(t.second.log, (Log{"load", "key 37"}));
    EXPECT_EQ(t.first.log, (Log{"key down 39 s0"}));
    EXPECT_EQ(t.second_display->screen().pixel(5, 5), RGB(200, 10, 20));
}

// A second form that goes while shown leaves the event loop: the loop goes
// on with the first form alone.
TEST(RuntimeSecondForm, ASecondFormThatGoesLeavesTheLoop) {
    HeadlessDisplay display;
    Runtime rt(display, ".");
    KeyForm first(rt);
    rt.start(first);
    {
        SecondForm second(rt);
        second.Show();
        rt.process_pending(first);
    }
    EXPECT_TRUE(display.others().empty());
    display.key_down(kKeyLeft);
    first.KeyPreview(true);
    rt.process_pending(first);
    EXPECT_EQ(first.log, (Log{"key down 37 s0"}));
}

// Closing the second window hides it and the program goes on; closing the
// first ends it.
TEST(RuntimeSecondForm, ClosingItHidesItAndClosingTheFirstEndsTheProgram) {
    TwoForms t;
    t.second.Show();
    t.second_display->close();
    t.pump();
    EXPECT_FALSE(t.second_display->shown());
    EXPECT_FALSE(t.rt.closed());
    t.second.Show();
    t.display.close();
    t.second_display->key_down(kKeyUp);
    t.pump();
    EXPECT_TRUE(t.rt.closed());
    EXPECT_EQ(t.second.log, Log{"load"}) << "no handler runs after the program ends";
}
