// The SDL window on a private X server: what it shows on the screen, how the
// window system sees it, and which events come back from it.

#include "platform/display/sdl_display.h"

#include <SDL.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/error.h"
#include "platform/display/window_system_failures.h"
#include "tests/support/desktop.h"
#include "tests/support/xvfb.h"

namespace {

using platform::Bitmap;
using platform::Color;
using platform::DisplayEvent;
using platform::Rect;
using platform::SdlDisplay;
using platform::WindowSpec;
using test_support::WindowId;

const WindowSpec kSpec{"遊戲貼圖範例", 100, 120, 350, 180};

// Every pixel different from its neighbours, so that a shifted or swapped
// channel shows.
Bitmap pattern(int width, int height, int seed) {
    Bitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.set_pixel(x, y, platform::RGB(x * 7 + seed, y * 13 + seed * 3, x + y + 5));
    return b;
}

// Where the screen differs from `expected` placed at `where`, or "" when it
// does not; the message names the first differing pixel.
std::string difference(const Bitmap& screen, const Bitmap& expected, platform::Point where, Rect only) {
    for (int y = only.y; y < only.bottom(); ++y)
        for (int x = only.x; x < only.right(); ++x) {
            const Color want = expected.pixel(x, y);
            const Color got = screen.pixel(where.x + x, where.y + y);
            if (want != got) {
                std::ostringstream s;
                s << "at client (" << x << ", " << y << ") expected 0x" << std::hex << platform::value_of(want)
                  << ", got 0x" << platform::value_of(got);
                return s.str();
            }
        }
    return "";
}

// `before` with the rectangles `changed` of `after` over it (clipped to it):
// what the screen shows when only those are presented.
Bitmap with_changes(const Bitmap& before, const Bitmap& after, const std::vector<Rect>& changed) {
    Bitmap expected = before;
    for (const Rect& r : changed) {
        const Rect inside = r.intersected(before.bounds());
        for (int y = inside.y; y < inside.bottom(); ++y)
            for (int x = inside.x; x < inside.right(); ++x) expected.set_pixel(x, y, after.pixel(x, y));
    }
    return expected;
}

class SdlDisplayTest : public test_support::XvfbTest {
protected:
    void SetUp() override { display = std::make_unique<SdlDisplay>(requested_scale); }

    // Shows the window with a first frame and waits until X has mapped it
    // and SDL has said so. The window is found as this process's, whatever
    // its title.
    WindowId show(const WindowSpec& window = kSpec) {
        display->show(window);
        const Bitmap first = pattern(window.width, window.height, 7);
        const Rect all = first.bounds();
        display->present(first, std::span(&all, 1));
        std::optional<WindowId> id;
        test_support::eventually([&] {
            for (WindowId w : test_support::find_windows_of(getpid()))
                if (test_support::window_is_mapped(w)) return id = w, true;
            return false;
        });
        if (!id) throw std::runtime_error("the window did not appear");
        if (!wait_for(DisplayEvent::Kind::Expose)) throw std::runtime_error("the new window was not exposed");
        return *id;
    }

    // The next event of `kind`, skipping others. The bound is generous: on a
    // loaded machine the X server and xdotool can take seconds to answer.
    std::optional<DisplayEvent> wait_for(DisplayEvent::Kind kind) {
        const std::uint64_t deadline = display->now_ms() + 15000;
        while (auto e = display->wait_event(deadline))
            if (e->kind == kind) return e;
        return std::nullopt;
    }

    // Waits until the screen shows `expected` at the window's place (in the
    // rectangle `only` of the client area); returns the last difference.
    std::string screen_shows(const Bitmap& expected, Rect only) {
        std::string diff;
        test_support::eventually([&] {
            diff = difference(test_support::screenshot(), expected, {kSpec.x, kSpec.y}, only);
            return diff.empty();
        });
        return diff;
    }

    std::optional<int> requested_scale;
    std::unique_ptr<SdlDisplay> display;
};

TEST_F(SdlDisplayTest, ScreenMetricsAreTheDesktopsSize) {
    EXPECT_EQ(display->screen_width(), test_support::Xvfb::kScreenWidth);
    EXPECT_EQ(display->screen_height(), test_support::Xvfb::kScreenHeight);
}

TEST_F(SdlDisplayTest, WindowHasTheGivenTitlePlaceAndSize) {
    const WindowId id = show();
    EXPECT_EQ(test_support::window_title(id), kSpec.title);
    EXPECT_EQ(test_support::find_windows(kSpec.title), std::vector{id});
    const auto g = test_support::window_geometry(id);
    EXPECT_EQ(g.rect(), (Rect{kSpec.x, kSpec.y, kSpec.width, kSpec.height}))
        << "got " << g.x << ", " << g.y << ", " << g.width << " x " << g.height;
}

TEST_F(SdlDisplayTest, TheWindowGivesTheWindowSystemItsIcon) {
    // Every pixel differs, and so does its opacity.
    std::vector<std::uint32_t> argb(16 * 12);
    for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = static_cast<std::uint32_t>(i * 0x01020304u + 0x10203040u);
    display->set_icon(argb, 16, 12);
    const auto icon = test_support::window_icon(show());
    ASSERT_TRUE(icon) << "the window has no _NET_WM_ICON";
    EXPECT_EQ(icon->width, 16);
    EXPECT_EQ(icon->height, 12);
    EXPECT_EQ(icon->argb, argb);
}

TEST_F(SdlDisplayTest, WindowCannotBeResized) {
    const auto hints = test_support::window_size_hints(show());
    const std::pair size{kSpec.width, kSpec.height};
    ASSERT_TRUE(hints.min_size && hints.max_size) << "the window gives no size limits";
    EXPECT_EQ(*hints.min_size, size);
    EXPECT_EQ(*hints.max_size, size);
}

// The window stays off the screen until its first frame is in it: the user
// never sees it empty.
TEST_F(SdlDisplayTest, TheWindowAppearsWithItsFirstFrame) {
    display->show(kSpec);
    const std::vector<WindowId> made = test_support::find_windows_of(getpid());
    ASSERT_EQ(made.size(), 1u) << "show() made no window, or more than one";
    EXPECT_FALSE(test_support::window_is_mapped(made[0])) << "the window was mapped before anything was presented";
    const Bitmap frame = pattern(kSpec.width, kSpec.height, 3);
    const Rect all = frame.bounds();
    display->present(frame, std::span(&all, 1));
    EXPECT_TRUE(test_support::window_is_mapped(made[0])) << "the first present did not map the window";
    EXPECT_EQ(screen_shows(frame, all), "");
}

// On a 24-bit screen the window surface is lent for a frame of the window's
// size only; a frame drawn in it reaches the screen as one drawn elsewhere.
TEST_F(SdlDisplayTest, TheWindowSurfaceIsLentForAFrameOfItsSize) {
    show();
    EXPECT_EQ(display->lend_frame(kSpec.width + 1, kSpec.height), nullptr) << "lent for a frame one pixel wider";
    EXPECT_EQ(display->lend_frame(kSpec.width, kSpec.height - 1), nullptr) << "lent for a frame one pixel lower";
    platform::Pixel* memory = display->lend_frame(kSpec.width, kSpec.height);
    ASSERT_NE(memory, nullptr) << "the window surface was not lent";
    EXPECT_EQ(display->lend_frame(kSpec.width, kSpec.height), memory) << "the same window lent other memory";
    Bitmap frame = Bitmap::over(memory, kSpec.width, kSpec.height);
    const Bitmap expected = pattern(kSpec.width, kSpec.height, 11);
    for (int y = 0; y < kSpec.height; ++y)
        for (int x = 0; x < kSpec.width; ++x) frame.set_pixel(x, y, expected.pixel(x, y));
    const Rect all = frame.bounds();
    display->present(frame, std::span(&all, 1));
    EXPECT_EQ(screen_shows(expected, all), "");
}

TEST_F(SdlDisplayTest, PresentedFrameAppearsPixelForPixel) {
    show();
    const Bitmap frame = pattern(kSpec.width, kSpec.height, 1);
    const Rect all = frame.bounds();
    display->present(frame, std::span(&all, 1));
    EXPECT_EQ(screen_shows(frame, all), "");
}

TEST_F(SdlDisplayTest, OnlyTheChangedRectanglesReachTheScreen) {
    show();
    const Bitmap before = pattern(kSpec.width, kSpec.height, 1);
    const Rect all = before.bounds();
    display->present(before, std::span(&all, 1));
    ASSERT_EQ(screen_shows(before, all), "");

    // The whole frame changes, but only three rectangles are presented; the
    // last one reaches past the window's corner and is clipped.
    const Bitmap after = pattern(kSpec.width, kSpec.height, 90);
    const std::vector<Rect> changed{{10, 20, 30, 40}, {200, 100, 50, 30}, {330, 170, 50, 50}};
    display->present(after, changed);
    const Bitmap expected = with_changes(before, after, changed);
    EXPECT_EQ(screen_shows(expected, all), "");
    // Nothing was drawn beyond the window's right and bottom edges.
    const Bitmap screen = test_support::screenshot();
    for (int y = kSpec.y; y < kSpec.y + kSpec.height + 30; ++y)
        for (int x = kSpec.x + kSpec.width; x < kSpec.x + kSpec.width + 30; ++x)
            ASSERT_EQ(screen.pixel(x, y), platform::kBlack) << "at screen (" << x << ", " << y << ")";
}

struct ButtonCase {
    int x_button;             // as X and xdotool number them
    const char* held_key;     // a key held during the click, or nullptr
    int expected_button;      // as the runtime reports them
    int expected_shift;
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << "X button " << c.x_button << (c.held_key ? std::string(" with ") + c.held_key : std::string());
}

class SdlDisplayButtonTest : public SdlDisplayTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(SdlDisplayButtonTest, PressAndReleaseArriveWithButtonShiftAndClientPosition) {
    const ButtonCase c = GetParam();
    show();
    test_support::mouse_move(kSpec.x + 30, kSpec.y + 40);
    if (c.held_key) test_support::key_down(c.held_key);
    test_support::mouse_down(c.x_button);
    const auto down = wait_for(DisplayEvent::Kind::MouseDown);
    test_support::mouse_up(c.x_button);
    const auto up = wait_for(DisplayEvent::Kind::MouseUp);
    if (c.held_key) test_support::key_up(c.held_key);

    ASSERT_TRUE(down && up);
    EXPECT_EQ(down->button, c.expected_button);
    EXPECT_EQ(up->button, c.expected_button);
    EXPECT_EQ((platform::Point{down->x, down->y}), (platform::Point{30, 40}));
    EXPECT_EQ((platform::Point{up->x, up->y}), (platform::Point{30, 40}));
    EXPECT_EQ(down->shift, c.expected_shift);
    EXPECT_EQ(up->shift, c.expected_shift);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, SdlDisplayButtonTest,
    ::testing::Values(ButtonCase{1, nullptr, platform::kLeftButton, 0},
                      ButtonCase{3, nullptr, platform::kRightButton, 0},
                      ButtonCase{2, nullptr, platform::kMiddleButton, 0},
                      ButtonCase{1, "shift", platform::kLeftButton, platform::kShiftMask},
                      ButtonCase{1, "ctrl", platform::kLeftButton, platform::kCtrlMask},
                      ButtonCase{3, "alt", platform::kRightButton, platform::kAltMask}));

TEST_F(SdlDisplayTest, ReleaseOutsideTheWindowStillArrives) {
    show();
    test_support::mouse_move(kSpec.x + 10, kSpec.y + 10);
    test_support::mouse_down(1);
    ASSERT_TRUE(wait_for(DisplayEvent::Kind::MouseDown));
    test_support::mouse_move(kSpec.x + kSpec.width + 100, kSpec.y + 10);
    test_support::mouse_up(1);
    const auto up = wait_for(DisplayEvent::Kind::MouseUp);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->button, platform::kLeftButton);
    EXPECT_EQ(up->x, kSpec.width + 100) << "the position is in client pixels, outside the window";
}

TEST_F(SdlDisplayTest, APressTheMomentTheWindowIsShownArrives) {
    // Without a window manager SDL focuses a new window itself; the press is
    // made before anything of that has been read, so that the focus and the
    // press are read together, and it must not be taken for the click that
    // only focused the window. The window is shown by its first frame.
    display->show(kSpec);
    const Bitmap first = pattern(kSpec.width, kSpec.height, 5);
    const Rect all = first.bounds();
    display->present(first, std::span(&all, 1));
    test_support::mouse_move(kSpec.x + 10, kSpec.y + 10);
    test_support::mouse_down(1);
    const auto down = wait_for(DisplayEvent::Kind::MouseDown);
    test_support::mouse_up(1);
    ASSERT_TRUE(down) << "the press was lost";
    EXPECT_EQ((platform::Point{down->x, down->y}), (platform::Point{10, 10}));
}

TEST_F(SdlDisplayTest, MotionReportsTheHeldButtons) {
    show();
    test_support::mouse_move(kSpec.x + 10, kSpec.y + 10);
    test_support::mouse_down(1);
    ASSERT_TRUE(wait_for(DisplayEvent::Kind::MouseDown));
    test_support::mouse_move(kSpec.x + 50, kSpec.y + 60);
    std::optional<DisplayEvent> move;
    while ((move = wait_for(DisplayEvent::Kind::MouseMove)) && !(move->x == 50 && move->y == 60)) {
    }
    test_support::mouse_up(1);
    ASSERT_TRUE(move) << "no motion to (50, 60) arrived";
    EXPECT_EQ(move->button, platform::kLeftButton);
}

struct KeyCase {
    const char* x_key;  // as xdotool names it
    int key;            // as the runtime reports it
    int shift;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.x_key; }

class SdlDisplayKeyTest : public SdlDisplayTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SdlDisplayKeyTest, KeyDownAndUpArriveWithTheKeyAndShift) {
    const KeyCase c = GetParam();
    show();
    test_support::key_tap(c.x_key);
    const auto down = wait_for(DisplayEvent::Kind::KeyDown);
    const auto up = wait_for(DisplayEvent::Kind::KeyUp);
    ASSERT_TRUE(down && up);
    EXPECT_EQ(down->key, c.key);
    EXPECT_EQ(up->key, c.key);
    EXPECT_EQ(down->shift, c.shift);
}

INSTANTIATE_TEST_SUITE_P(Keys, SdlDisplayKeyTest,
                         ::testing::Values(KeyCase{"Escape", platform::kKeyEscape, 0},
                                           KeyCase{"Left", platform::kKeyLeft, 0}, KeyCase{"Up", platform::kKeyUp, 0},
                                           KeyCase{"Right", platform::kKeyRight, 0},
                                           KeyCase{"Down", platform::kKeyDown, 0},
                                           KeyCase{"shift+Left", platform::kKeyLeft, platform::kShiftMask},
                                           KeyCase{"ctrl+Down", platform::kKeyDown, platform::kCtrlMask},
                                           KeyCase{"space", platform::kKeySpace, 0},
                                           KeyCase{"period", platform::kKeyPeriod, 0},
                                           KeyCase{"KP_Decimal", platform::kKeyPeriod, 0},
                                           KeyCase{"minus", platform::kKeyMinus, 0},
                                           KeyCase{"KP_Subtract", platform::kKeyMinus, 0},
                                           KeyCase{"equal", platform::kKeyPlus, 0},
                                           KeyCase{"KP_Add", platform::kKeyPlus, 0},
                                           KeyCase{"F1", platform::kKeyF1, 0},
                                           KeyCase{"s", platform::kKeyS, 0},
                                           KeyCase{"o", platform::kKeyO, 0},
                                           KeyCase{"x", platform::kKeyX, 0},
                                           KeyCase{"1", platform::kKeyDigit1, 0},
                                           KeyCase{"8", platform::kKeyDigit8, 0}));

TEST_F(SdlDisplayTest, KeysTheRuntimeDoesNotKnowAreNotReported) {
    show();
    for (const char* key : {"a", "Return", "Tab", "F2", "9", "Escape"}) test_support::key_tap(key);
    const auto first = wait_for(DisplayEvent::Kind::KeyDown);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->key, platform::kKeyEscape) << "the first key reported is Escape, the last pressed";
}

// The X server repeats a key held down (after 660 ms, 25 times a second);
// SDL passes the repeats on, marked, and the display drops them.
TEST_F(SdlDisplayTest, AHeldKeyIsReportedOnceDownAndOnceUpWhateverItsAutoRepeat) {
    show();
    int repeats = 0;
    const SDL_EventFilter count_repeats = [](void* n, SDL_Event* e) {
        if (e->type == SDL_KEYDOWN && e->key.repeat) ++*static_cast<int*>(n);
        return 1;
    };
    SDL_AddEventWatch(count_repeats, &repeats);
    test_support::key_down("Right");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // held, as a user holds it
    test_support::key_up("Right");
    // Every key event up to the release, and any for a while after it.
    std::vector<DisplayEvent> keys;
    const auto is_key = [](const DisplayEvent& e) {
        return e.kind == DisplayEvent::Kind::KeyDown || e.kind == DisplayEvent::Kind::KeyUp;
    };
    const std::uint64_t deadline = display->now_ms() + 15000;
    while (keys.empty() || keys.back().kind != DisplayEvent::Kind::KeyUp) {
        const auto e = display->wait_event(deadline);
        if (!e) break;
        if (is_key(*e)) keys.push_back(*e);
    }
    const std::uint64_t quiet = display->now_ms() + 300;
    while (const auto e = display->wait_event(quiet))
        if (is_key(*e)) keys.push_back(*e);
    SDL_DelEventWatch(count_repeats, &repeats);
    EXPECT_GT(repeats, 0) << "the server did not repeat the key: the test shows nothing";
    ASSERT_EQ(keys.size(), 2u) << "one press and one release";
    EXPECT_EQ(keys[0].kind, DisplayEvent::Kind::KeyDown);
    EXPECT_EQ(keys[1].kind, DisplayEvent::Kind::KeyUp);
    EXPECT_EQ(keys[0].key, platform::kKeyRight);
    EXPECT_EQ(keys[1].key, platform::kKeyRight);
}

TEST_F(SdlDisplayTest, ReshapeMovesAndResizesAndKeepsTheSizeFixed) {
    const WindowId id = show();
    const WindowSpec moved{kSpec.title, 300, 250, 420, 200};
    display->reshape(moved);
    const Rect wanted{moved.x, moved.y, moved.width, moved.height};
    EXPECT_TRUE(test_support::eventually([&] { return test_support::window_geometry(id).rect() == wanted; }));
    const auto hints = test_support::window_size_hints(id);
    EXPECT_EQ(hints.min_size, std::pair(moved.width, moved.height));
    EXPECT_EQ(hints.max_size, std::pair(moved.width, moved.height));

    // As the runtime does: the frame of the new size right away, and again
    // whenever the window is exposed.
    const Bitmap frame = pattern(moved.width, moved.height, 7);
    const Rect all = frame.bounds();
    display->present(frame, std::span(&all, 1));
    while (auto e = display->wait_event(display->now_ms() + 300))
        if (e->kind == DisplayEvent::Kind::Expose) display->present(frame, std::span(&all, 1));
    std::string diff;
    test_support::eventually([&] {
        diff = difference(test_support::screenshot(), frame, {moved.x, moved.y}, all);
        return diff.empty();
    });
    EXPECT_EQ(diff, "");
}

TEST_F(SdlDisplayTest, UncoveredWindowIsExposedAndRedrawn) {
    show();
    const Bitmap frame = pattern(kSpec.width, kSpec.height, 3);
    const Rect all = frame.bounds();
    display->present(frame, std::span(&all, 1));
    ASSERT_EQ(screen_shows(frame, all), "");
    while (display->wait_event(display->now_ms() + 200)) {
    }

    // Another program's window over ours, then gone again.
    {
        test_support::Program cover({"xlogo", "-title", "cover", "-geometry",
                                     "120x80+" + std::to_string(kSpec.x + 20) + "+" + std::to_string(kSpec.y + 30)});
        ASSERT_TRUE(test_support::wait_for_window("cover")) << cover.err();
    }
    const auto exposed = wait_for(DisplayEvent::Kind::Expose);
    ASSERT_TRUE(exposed) << "no Expose after the cover went";
    display->present(frame, std::span(&all, 1));
    EXPECT_EQ(screen_shows(frame, all), "");
}

TEST_F(SdlDisplayTest, TerminationSignalArrivesAsClose) {
    // SIGTERM (and SIGINT, and SIGHUP) end the program the way closing its
    // window does.
    show();
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    EXPECT_TRUE(wait_for(DisplayEvent::Kind::Close));
    EXPECT_EQ(platform::ending_signal(), SIGTERM) << "the first signal is the one that ended it";
}

TEST_F(SdlDisplayTest, HangupArrivesAsClose) {
    show();
    ASSERT_EQ(kill(getpid(), SIGHUP), 0);
    EXPECT_TRUE(wait_for(DisplayEvent::Kind::Close));
}

TEST_F(SdlDisplayTest, IdleWaitEndsAtTheDeadlineWithNothing) {
    show();
    // Whatever the window system still has to say about the new window is
    // drained first; then nothing happens until the deadline.
    std::optional<DisplayEvent> e;
    for (int i = 0; i < 50; ++i) {
        const std::uint64_t deadline = display->now_ms() + 200;
        e = display->wait_event(deadline);
        if (!e) {
            EXPECT_GE(display->now_ms(), deadline) << "returned before its deadline";
            break;
        }
    }
    EXPECT_FALSE(e) << "events kept arriving from an idle window";
}

TEST_F(SdlDisplayTest, PastDeadlineWithNothingWaitingReturnsNothing) {
    show();
    while (display->wait_event(display->now_ms() + 200)) {
    }
    EXPECT_FALSE(display->wait_event(display->now_ms() - 1));
}

// A program whose timer ticks are all late asks with deadlines that have
// passed; what waits must still come, or it never reads its input.
TEST_F(SdlDisplayTest, PastDeadlineStillReturnsAWaitingEvent) {
    show();
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    std::optional<DisplayEvent> e;
    while ((e = display->wait_event(display->now_ms() - 1)) && e->kind != DisplayEvent::Kind::Close) {
    }
    ASSERT_TRUE(e) << "the waiting close was not read";
}

// ---------------------------------------------------------------------------
// A scale of 2: the window's pixels as 2 x 2 blocks of the screen's.

// Where the screen differs from `expected` shown at `scale` with its client
// area at the screen's `origin`, or "" when it does not.
std::string scaled_difference(const Bitmap& screen, const Bitmap& expected, platform::Point origin, int scale) {
    for (int y = 0; y < expected.height() * scale; ++y)
        for (int x = 0; x < expected.width() * scale; ++x) {
            const Color want = expected.pixel(x / scale, y / scale);
            const Color got = screen.pixel(origin.x + x, origin.y + y);
            if (want != got) {
                std::ostringstream s;
                s << "at the screen's (" << origin.x + x << ", " << origin.y + y << ") in the block of client ("
                  << x / scale << ", " << y / scale << ") expected 0x" << std::hex << platform::value_of(want)
                  << ", got 0x" << platform::value_of(got);
                return s.str();
            }
        }
    return "";
}

class ScaledSdlDisplayTest : public SdlDisplayTest {
protected:
    static constexpr int kScale = 2;
    ScaledSdlDisplayTest() { requested_scale = kScale; }

    std::string screen_shows_scaled(const Bitmap& expected) {
        std::string diff;
        test_support::eventually([&] {
            diff = scaled_difference(test_support::screenshot(), expected, {kSpec.x * kScale, kSpec.y * kScale}, kScale);
            return diff.empty();
        });
        return diff;
    }
};

TEST_F(ScaledSdlDisplayTest, ScreenAndWindowAreMeasuredInTheWindowsOwnPixels) {
    EXPECT_EQ(display->scale(), kScale);
    EXPECT_EQ(display->screen_width(), test_support::Xvfb::kScreenWidth / kScale);
    EXPECT_EQ(display->screen_height(), test_support::Xvfb::kScreenHeight / kScale);
    const WindowId id = show();
    const Rect on_screen{kSpec.x * kScale, kSpec.y * kScale, kSpec.width * kScale, kSpec.height * kScale};
    const auto g = test_support::window_geometry(id);
    EXPECT_EQ(g.rect(), on_screen) << "got " << g.x << ", " << g.y << ", " << g.width << " x " << g.height;
    const auto hints = test_support::window_size_hints(id);
    EXPECT_EQ(hints.min_size, std::pair(on_screen.w, on_screen.h));
    EXPECT_EQ(hints.max_size, std::pair(on_screen.w, on_screen.h));
}

TEST_F(ScaledSdlDisplayTest, EachPixelIsABlockAndOnlyChangedRectanglesReachTheScreen) {
    show();
    const Bitmap before = pattern(kSpec.width, kSpec.height, 1);
    const Rect all = before.bounds();
    display->present(before, std::span(&all, 1));
    ASSERT_EQ(screen_shows_scaled(before), "");

    const Bitmap after = pattern(kSpec.width, kSpec.height, 90);
    const std::vector<Rect> changed{{10, 20, 30, 40}, {330, 170, 50, 50}};
    display->present(after, changed);
    const Bitmap expected = with_changes(before, after, changed);
    EXPECT_EQ(screen_shows_scaled(expected), "");
}

// A position on the screen falls in one block, the window's pixel it shows;
// to the left of and above the window too.
TEST_F(ScaledSdlDisplayTest, MousePositionsMapBackToTheirBlock) {
    show();
    struct Case {
        int screen_dx, screen_dy;  // from the window's corner, in the screen's pixels
        platform::Point client;
    };
    const Case cases[] = {{0, 0, {0, 0}}, {1, 1, {0, 0}}, {2, 3, {1, 1}}, {61, 80, {30, 40}}, {699, 359, {349, 179}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen_dx) + ", " + std::to_string(c.screen_dy));
        test_support::mouse_move(kSpec.x * kScale + c.screen_dx, kSpec.y * kScale + c.screen_dy);
        test_support::mouse_down(1);
        const auto down = wait_for(DisplayEvent::Kind::MouseDown);
        test_support::mouse_up(1);
        const auto up = wait_for(DisplayEvent::Kind::MouseUp);
        ASSERT_TRUE(down && up);
        EXPECT_EQ((platform::Point{down->x, down->y}), c.client);
        EXPECT_EQ((platform::Point{up->x, up->y}), c.client);
    }
    // Released 3 screen pixels left of the window: in the block left of 0.
    test_support::mouse_move(kSpec.x * kScale + 10, kSpec.y * kScale + 10);
    test_support::mouse_down(1);
    ASSERT_TRUE(wait_for(DisplayEvent::Kind::MouseDown));
    test_support::mouse_move(kSpec.x * kScale - 3, kSpec.y * kScale + 10);
    test_support::mouse_up(1);
    const auto up = wait_for(DisplayEvent::Kind::MouseUp);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->x, -2);
    EXPECT_EQ(up->y, 5);
}

// ---------------------------------------------------------------------------
// The scale chosen for the screen's density, each on a server of its own.

struct DensityCase {
    const char* name;
    int dpi;                    // the server's
    const char* resources;      // the desktop's X resources, or nullptr
    std::optional<int> asked;   // the scale asked for, if any
    int scale;
};

void PrintTo(const DensityCase& c, std::ostream* os) { *os << c.name; }

class SdlDisplayDensity : public ::testing::TestWithParam<DensityCase> {};

TEST_P(SdlDisplayDensity, ChoosesTheScaleForTheScreen) {
    const DensityCase& c = GetParam();
    const test_support::Xvfb server(c.dpi);
    if (c.resources) test_support::set_x_resources(c.resources);
    const SdlDisplay display(c.asked);
    EXPECT_EQ(display.scale(), c.scale);
    EXPECT_EQ(display.screen_width(), test_support::Xvfb::kScreenWidth / c.scale);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SdlDisplayDensity,
    ::testing::Values(DensityCase{"At96Dpi", 96, nullptr, std::nullopt, 1},
                      DensityCase{"At192Dpi", 192, nullptr, std::nullopt, 2},
                      DensityCase{"At288Dpi", 288, nullptr, std::nullopt, 3},
                      DensityCase{"XftDpiBeforeTheScreensSize", 96, "Xft.dpi:\t192\n", std::nullopt, 2},
                      DensityCase{"XftDpi96OnA192DpiScreen", 192, "Xft.antialias:\t1\nXft.dpi:\t96\n", std::nullopt, 1},
                      DensityCase{"OtherResourcesLeaveTheScreensSize", 192, "Xcursor.size:\t48\n", std::nullopt, 2},
                      DensityCase{"AskedScaleBeforeTheDensity", 192, nullptr, 1, 1},
                      DensityCase{"AskedScale3At96Dpi", 96, nullptr, 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets environment variables for the scope of a test and restores them.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const test_support::Environment& changes) {
        for (const auto& [name, value] : changes) {
            const char* old = getenv(name.c_str());
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    test_support::Environment saved_;
};

struct NoDisplayCase {
    std::optional<std::string> display;
    std::string reason;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << "DISPLAY " << (c.display ? "\"" + *c.display + "\"" : std::string("unset"));
}

class SdlDisplayWithoutX : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(SdlDisplayWithoutX, OpeningFailsWithAClearReason) {
    // As on a server without a desktop: SDL would otherwise settle for its
    // invisible offscreen window.
    const ScopedEnvironment environment(test_support::Environment{
        {"DISPLAY", GetParam().display}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}});
    try {
        SdlDisplay display;
        ADD_FAILURE() << "opened a display";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number(), platform::ErrorNumber::DeviceUnavailable);
        EXPECT_EQ(std::string(e.what()), "Cannot open the display: " + GetParam().reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Displays, SdlDisplayWithoutX,
    ::testing::Values(NoDisplayCase{std::nullopt, "DISPLAY is not set"}, NoDisplayCase{"", "DISPLAY is not set"},
                      NoDisplayCase{":987", "no window system answers at :987"}));

}  // namespace

// A second window of the same program: each display takes its own window's
// events from SDL's one queue, a wait on the first ends (with nothing) when
// the second's window has something, and hiding takes the window off the
// screen until it is shown again.
TEST_F(SdlDisplayTest, AnotherWindowGetsItsOwnEvents) {
    show();
    std::unique_ptr<platform::Display> second = display->open_another();
    const WindowSpec spec2{"second", kSpec.x + kSpec.width + 40, kSpec.y, 60, 40};
    second->show(spec2);
    const Bitmap first = pattern(spec2.width, spec2.height, 3);
    const Rect all = first.bounds();
    second->present(first, std::span(&all, 1));
    std::optional<WindowId> id2;
    ASSERT_TRUE(test_support::eventually([&] {
        const auto ids = test_support::find_windows("second");
        return ids.size() == 1 && test_support::window_is_mapped(ids[0]) && (id2 = ids[0]);
    }));
    test_support::mouse_move(spec2.x + 10, spec2.y + 20);
    test_support::mouse_down(1);
    test_support::mouse_up(1);
    std::optional<DisplayEvent> down;
    const std::uint64_t deadline = display->now_ms() + 15000;
    while (!down && display->now_ms() < deadline) {
        if (auto e = display->wait_event(deadline)) {
            ASSERT_NE(e->kind, DisplayEvent::Kind::MouseDown) << "the first display took the second's press";
        }
        while (auto e = second->wait_event(display->now_ms()))
            if (e->kind == DisplayEvent::Kind::MouseDown) down = e;
    }
    ASSERT_TRUE(down) << "the second window's press never came";
    EXPECT_EQ(down->x, 10);
    EXPECT_EQ(down->y, 20);
    second->hide();
    EXPECT_TRUE(test_support::eventually([&] { return !test_support::window_is_mapped(*id2); }));
    second->show(spec2);
    second->present(first, std::span(&all, 1));
    EXPECT_TRUE(test_support::eventually([&] { return test_support::window_is_mapped(*id2); }));
}
