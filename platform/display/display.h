#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/core/color.h"
#include "platform/core/rect.h"
#include "platform/raster/bitmap.h"

namespace platform {

// Mouse buttons and shift keys as the runtime reports them to handlers.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;
// Keys as the runtime reports them to handlers, by the classic virtual-key
// codes. Only these keys are reported.
inline constexpr int kKeyEscape = 0x1B;
inline constexpr int kKeyLeft = 0x25;
inline constexpr int kKeyUp = 0x26;
inline constexpr int kKeyRight = 0x27;
inline constexpr int kKeyDown = 0x28;
inline constexpr int kKeyF11 = 0x7A;
inline constexpr int kKeyF12 = 0x7B;
inline constexpr int kKeySpace = 0x20;
inline constexpr int kKeyF1 = 0x70;
// Letters and digits by their capital or digit's code: 'S', 'O', 'X', '1'.
inline constexpr int kKeyDigit1 = 0x31;
inline constexpr int kKeyDigit8 = 0x38;
inline constexpr int kKeyO = 0x4F;
inline constexpr int kKeyS = 0x53;
inline constexpr int kKeyX = 0x58;
// The plus, minus and full-stop keys, of the main keyboard or the keypad
// alike (the main keyboard's plus is its equals key).
inline constexpr int kKeyPlus = 0xBB;
inline constexpr int kKeyMinus = 0xBD;
inline constexpr int kKeyPeriod = 0xBE;

// What the window system tells the runtime. Mouse positions are in the
// window's client pixels. A key held down is reported once, when it goes
// down, and once when it comes up: never its auto-repeat.
struct DisplayEvent {
    enum class Kind { MouseDown, MouseUp, MouseMove, Expose, Close, KeyDown, KeyUp };
    Kind kind = Kind::Expose;
    int x = 0;
    int y = 0;
    int button = 0;  // kLeftButton, kRightButton or kMiddleButton
    int shift = 0;   // kShiftMask | kCtrlMask | kAltMask
    int key = 0;     // for KeyDown and KeyUp: kKeyEscape, kKeyLeft, ...
    int device = 0;  // for KeyDown and KeyUp: 0 the keyboard, else the game controller that pressed it
};

// The one window: its client area's position on the screen and its size,
// both in pixels. The window has a fixed border and no maximize button.
// Where the window system shows it larger than it is (filling the screen),
// the picture is surrounded by the background colour.
struct WindowSpec {
    std::string title;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Color background = kButtonFace;
};

// The thickness of the border that the window system puts around a client
// area: its edges and caption bar, in pixels.
struct Insets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const Insets&, const Insets&) = default;
};

// The runtime's only contact with a window system. Three implementations:
// the SDL window (sdl_display.h), the web page's canvas (canvas_display.h)
// and an in-memory one for tests (headless_display.h). Everything else of
// the runtime works on plain bitmaps and never sees which one it has.
class Display {
public:
    virtual ~Display() = default;

    // The screen's size in pixels.
    virtual int screen_width() const = 0;
    virtual int screen_height() const = 0;
    // The border that surrounds the client area of a fixed-border window. A
    // window manager may tell it only once the window is shown; until then
    // it is what the display expects, and it may change then.
    virtual Insets border() const = 0;

    // Creates the window, or brings a hidden one back at `window`. A new
    // window appears on the screen with the first present, so the first
    // thing the user sees of it is a whole frame, never an empty window.
    virtual void show(const WindowSpec& window) = 0;

    // Takes the shown window off the screen, until show() brings it back.
    // Events that were waiting for it are dropped.
    virtual void hide() = 0;

    // A display for another window of the same program, on the same screen
    // and clock: what a second form shows itself on. Its own wait_event
    // returns the events of its window; the wait of any of the program's
    // displays ends, with nothing, when the window system has something for
    // one of the others, so that waiting on one display serves them all.
    // It must go before this one.
    virtual std::unique_ptr<Display> open_another() = 0;

    // Moves and resizes the shown window to `window` (title unchanged).
    virtual void reshape(const WindowSpec& window) = 0;

    // Gives the shown window a new title.
    virtual void retitle(const std::string& title) = 0;

    // Memory of the window itself that the frame of `width` x `height` can be
    // drawn in (stored pixels, rows `width` apart), so that present() has
    // nothing to copy; null when the display has none of that size and
    // order. What is drawn there stays until the next call returns other
    // memory or null; the memory lent stays valid until then. Called before
    // every present, and never before show().
    virtual Pixel* lend_frame(int /*width*/, int /*height*/) { return nullptr; }

    // Brings the given rectangles of `frame` (the whole client area, as large
    // as the window) to the screen; the rest of the screen is left as it is.
    // `frame` may be drawn in memory that lend_frame() lent.
    virtual void present(const Bitmap& frame, std::span<const Rect> changed) = 0;

    // The next event. One that is already waiting is returned whatever the
    // deadline, also one that has passed; otherwise it waits, with a deadline
    // (on now_ms()'s clock) until then, returning nothing if no event came,
    // and without one as long as it takes.
    virtual std::optional<DisplayEvent> wait_event(std::optional<std::uint64_t> deadline_ms) = 0;

    // Milliseconds on a monotonic clock.
    virtual std::uint64_t now_ms() const = 0;

    // Whether the window fills the screen, and the request that it fill it
    // or be itself again; a display without the choice ignores it.
    virtual bool fullscreen() const { return false; }
    virtual void set_fullscreen(bool /*on*/) {}
};

}  // namespace platform
