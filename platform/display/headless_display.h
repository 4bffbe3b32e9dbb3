#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/display/display.h"

namespace platform {

// A display that lives in memory: the window's pixels are a bitmap the test
// can read, mouse and key events and uncovering are injected, and the clock
// moves only when the test moves it, or when the program waits for an event
// with nothing queued: then the clock jumps to the wait's deadline. It never
// really waits: with nothing queued it returns at once, so a test steps the
// runtime with process_pending(), or runs it until something it queued (a
// timer's handler, say) closes the window.
class HeadlessDisplay final : public Display {
public:
    // A classic border: 3-pixel edges and a 22-pixel caption bar.
    static constexpr Insets kClassicBorder{3, 22, 3, 3};

    explicit HeadlessDisplay(int screen_width = 1280, int screen_height = 1024, Insets border = kClassicBorder);

    int screen_width() const override { return screen_width_; }
    int screen_height() const override { return screen_height_; }
    Insets border() const override { return border_; }
    void show(const WindowSpec& window) override;
    void reshape(const WindowSpec& window) override;
    Pixel* lend_frame(int width, int height) override;
    void present(const Bitmap& frame, std::span<const Rect> changed) override;
    std::optional<DisplayEvent> wait_event(std::optional<std::uint64_t> deadline_ms) override;
    std::uint64_t now_ms() const override { return now_; }

    // What a test does with it: moves the clock, makes the user's moves and
    // reads back what the window showed.
    void advance(std::uint64_t ms) { now_ += ms; }
    void press(int x, int y, int button = kLeftButton, int shift = 0);
    void release(int x, int y, int button = kLeftButton, int shift = 0);
    void move_pointer(int x, int y);
    void key_down(int key, int shift = 0);
    void key_up(int key, int shift = 0);
    // The window was covered and is uncovered again: what was on the screen
    // is gone (filled with `garbage`) and the runtime is told to repaint.
    void uncover(Color garbage = Color{0x00FF00FF});
    void close();
    // The window manager has put a border of its own around the window.
    void set_border(Insets border) { border_ = border; }

    bool shown() const { return shown_; }
    int shows() const { return shows_; }
    const WindowSpec& window() const { return window_; }
    // The window's client area as it was last presented.
    const Bitmap& screen() const { return screen_; }
    // How many pixels the presents since the last call brought to the screen.
    std::int64_t take_presented_pixels();
    // Whether lend_frame() lends the screen's own memory, as a window
    // surface is lent (off at first); and whether the last present's frame
    // was drawn there, so that it had nothing to copy.
    void lend_screen(bool on) { lend_screen_ = on; }
    bool presented_in_place() const { return presented_in_place_; }

private:
    int screen_width_;
    int screen_height_;
    Insets border_;
    std::uint64_t now_ = 1000;
    bool shown_ = false;
    int shows_ = 0;
    WindowSpec window_;
    Bitmap screen_;
    std::deque<DisplayEvent> queue_;
    std::int64_t presented_ = 0;
    bool lend_screen_ = false;
    bool presented_in_place_ = false;
};

}  // namespace platform
