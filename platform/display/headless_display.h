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
    ~HeadlessDisplay() override;
    HeadlessDisplay(const HeadlessDisplay&) = delete;
    HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

    int screen_width() const override { return screen_width_; }
    int screen_height() const override { return screen_height_; }
    Insets border() const override { return border_; }
    void show(const WindowSpec& window) override;
    void hide() override;
    // Another display on this one's screen and clock (advance() moves both).
    std::unique_ptr<Display> open_another() override;
    void reshape(const WindowSpec& window) override;
    void retitle(const std::string& title) override { window_.title = title; }
    Pixel* lend_frame(int width, int height) override;
    void present(const Bitmap& frame, std::span<const Rect> changed) override;
    std::optional<DisplayEvent> wait_event(std::optional<std::uint64_t> deadline_ms) override;
    std::uint64_t now_ms() const override { return clock_->now_; }
    // Only remembered: the window keeps its size.
    bool fullscreen() const override { return fullscreen_; }
    void set_fullscreen(bool on) override { fullscreen_ = on; }

    // What a test does with it: moves the clock, makes the user's moves and
    // reads back what the window showed.
    void advance(std::uint64_t ms) { clock_->now_ += ms; }
    void press(int x, int y, int button = kLeftButton, int shift = 0);
    void release(int x, int y, int button = kLeftButton, int shift = 0);
    void move_pointer(int x, int y);
    // A key of the keyboard (device 0) or of a game controller.
    void key_down(int key, int shift = 0, int device = 0);
    void key_up(int key, int shift = 0, int device = 0);
    // The window was covered and is uncovered again: what was on the screen
    // is gone (filled with `garbage`) and the runtime is told to repaint.
    void uncover(Color garbage = Color{0x00FF00FF});
    void close();
    // The window manager has put a border of its own around the window.
    void set_border(Insets border) { border_ = border; }

    bool shown() const { return shown_; }
    // The displays open_another() made that are still there, oldest first.
    const std::vector<HeadlessDisplay*>& others() const { return others_; }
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
    HeadlessDisplay* clock_ = this;  // whose clock this display runs on
    HeadlessDisplay* first_ = nullptr;  // the display that opened this one
    std::vector<HeadlessDisplay*> others_;
    bool shown_ = false;
    int shows_ = 0;
    WindowSpec window_;
    Bitmap screen_;
    std::deque<DisplayEvent> queue_;
    std::int64_t presented_ = 0;
    bool lend_screen_ = false;
    bool presented_in_place_ = false;
    bool fullscreen_ = false;
};

}  // namespace platform
