#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/page_input.h"

namespace platform {

// The Display of the web page: the page's canvas (the element the page names
// Module.canvas) is the window's client area, and the page's title is its
// caption. Presenting puts the changed rectangles on the canvas. Pointers
// pressed on the canvas (mouse, pen, fingers: see PageInput), their moves
// and releases anywhere while they hold a button, and the runtime's keys
// pressed anywhere on the page become events; a lost focus releases what
// they held. The browser owns the event loop, so wait_event never waits: it
// returns what the browser has delivered since the last call, or nothing
// (see run_in_browser). Built for the browser only.
class CanvasDisplay final : public Display {
public:
    CanvasDisplay();
    ~CanvasDisplay() override;
    CanvasDisplay(const CanvasDisplay&) = delete;
    CanvasDisplay& operator=(const CanvasDisplay&) = delete;

    // The browser's screen, in CSS pixels.
    int screen_width() const override { return screen_width_; }
    int screen_height() const override { return screen_height_; }
    // The page draws no frame around the canvas.
    Insets border() const override { return {}; }

    // Sizes the canvas to the client area and titles the page; the place on
    // the screen is the page's to choose.
    void show(const WindowSpec& window) override;
    void reshape(const WindowSpec& window) override;
    // Hides another window's canvas; what its pointers held is let go.
    void hide() override;
    // A canvas of its own after the last one ("canvas-2", ...), hidden
    // until shown; its pointers are its own, and the keys stay the first
    // canvas's. Its title is the canvas's.
    std::unique_ptr<Display> open_another() override;
    // The page's title.
    void retitle(const std::string& title) override;
    // Rectangles are clipped to the canvas.
    void present(const Bitmap& frame, std::span<const Rect> changed) override;
    // The oldest event the browser has delivered, or nothing; never waits.
    std::optional<DisplayEvent> wait_event(std::optional<std::uint64_t> deadline_ms) override;
    // The page's clock (performance.now()), in whole milliseconds.
    std::uint64_t now_ms() const override;

private:
    struct Another {};
    CanvasDisplay(Another, const CanvasDisplay& first, int number);

    // The browser's callbacks hand their events to input_; positions in
    // canvas pixels.
    friend struct CanvasEvents;
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    std::string id_;  // the canvas element's; "" for the page's own (Module.canvas)
    int others_made_ = 0;
    bool listening_ = false;
    int screen_width_ = 0;
    int screen_height_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool shown_ = false;  // the first frame is on the canvas
    PageInput input_;
    std::vector<std::uint8_t> rgba_;  // one rectangle's pixels on their way to the canvas
};

// Hands the program to the browser: from now on `step` runs at every
// animation frame of the page, and this returns at once, so that main can
// return and leave the page running. `step` handles what has come in and
// what is due (Runtime::process_pending).
void run_in_browser(std::function<void()> step);
// No more steps: the program has ended.
void stop_running_in_browser();

// Puts `line` on the page in place of the canvas: how the page tells the
// person looking at it that the program ended, and why. The page styles the
// two kinds of note (classes "failure" and "ended"); beside an ended one it
// offers a button that runs `start_again`.
enum class PageNote { Failure, Ended };
void show_on_page_instead_of_canvas(const std::string& line, PageNote note, std::function<void()> start_again = {});

}  // namespace platform
