/*
 * Plays a window system in memory: injected events go into a queue, and wait_event() takes them
 * out in order. show() makes the bitmap that serves as the screen, and present() brings the
 * changed parts of a frame to it. Displays made by open_another() have their own queue and screen
 * but share a clock; their opener keeps unowned pointers to them and must outlive them.
 */
#include "platform/display/headless_display.h"

#include "platform/raster/raster.h"

namespace platform {

HeadlessDisplay::HeadlessDisplay(int screen_width, int screen_height, Insets border)
    : screen_width_(screen_width), screen_height_(screen_height), border_(border) {}

HeadlessDisplay::~HeadlessDisplay() {
    if (first_) std::erase(first_->others_, this);
}

std::unique_ptr<Display> HeadlessDisplay::open_another() {
    auto other = std::make_unique<HeadlessDisplay>(screen_width_, screen_height_, border_);
    // Passing on clock_ rather than `this` keeps a display opened from an opened one on the same
    // clock.
    other->clock_ = clock_;
    other->first_ = this;
    others_.push_back(other.get());
    return other;
}

void HeadlessDisplay::show(const WindowSpec& window) {
    window_ = window;
    screen_ = Bitmap(window.width, window.height);
    shown_ = true;
    ++shows_;
}

void HeadlessDisplay::hide() {
    shown_ = false;
    queue_.clear();
}

void HeadlessDisplay::reshape(const WindowSpec& window) {
    const std::string title = window_.title;
    window_ = window;
    window_.title = title;
    // At an unchanged size the bitmap and its pixels stay.
    if (screen_.width() != window.width || screen_.height() != window.height) screen_ = Bitmap(window.width, window.height);
}

Pixel* HeadlessDisplay::lend_frame(int width, int height) {
    if (!lend_screen_ || width != screen_.width() || height != screen_.height() || screen_.empty()) return nullptr;
    return screen_.row32(0);
}

void HeadlessDisplay::present(const Bitmap& frame, std::span<const Rect> changed) {
    // A frame whose memory starts at the screen's first row was drawn in what lend_frame() lent,
    // so its pixels are already there and the copy below is skipped.
    presented_in_place_ = !screen_.empty() && frame.borrowed() == screen_.row32(0);
    for (const Rect& r : changed) {
        const Rect drawn = r.intersected(frame.bounds()).intersected(screen_.bounds());
        if (!presented_in_place_) bit_blt({screen_, screen_.bounds()}, drawn, frame, {drawn.x, drawn.y}, RasterOp::copy());
        // Counted even when nothing is copied: a 10 x 5 rectangle adds 50, and overlapping
        // rectangles count twice.
        presented_ += std::int64_t{drawn.w} * drawn.h;
    }
}

std::optional<DisplayEvent> HeadlessDisplay::wait_event(std::optional<std::uint64_t> deadline_ms) {
    // Only a wait that finds every queue checked here empty moves the clock: at 1000, a deadline
    // of 1500 sets it to 1500 for the displays sharing it, while one of 900 leaves it, so time
    // never runs backwards.
    if (queue_.empty()) {
        // Something for another window ends the wait at once.
        const HeadlessDisplay& first = first_ ? *first_ : *this;
        if (!first.queue_.empty()) return std::nullopt;
        for (const HeadlessDisplay* other : first.others_)
            if (!other->queue_.empty()) return std::nullopt;
        // Nothing will come while the program sleeps: its sleep ends at the deadline.
        if (deadline_ms && *deadline_ms > clock_->now_) clock_->now_ = *deadline_ms;
        return std::nullopt;
    }
    const DisplayEvent e = queue_.front();
    queue_.pop_front();
    return e;
}

void HeadlessDisplay::press(int x, int y, int button, int shift) {
    queue_.push_back({DisplayEvent::Kind::MouseDown, x, y, button, shift});
}

void HeadlessDisplay::release(int x, int y, int button, int shift) {
    queue_.push_back({DisplayEvent::Kind::MouseUp, x, y, button, shift});
}

void HeadlessDisplay::move_pointer(int x, int y) { queue_.push_back({DisplayEvent::Kind::MouseMove, x, y, 0, 0}); }

void HeadlessDisplay::key_down(int key, int shift, int device) {
    queue_.push_back({.kind = DisplayEvent::Kind::KeyDown, .shift = shift, .key = key, .device = device});
}

void HeadlessDisplay::key_up(int key, int shift, int device) {
    queue_.push_back({.kind = DisplayEvent::Kind::KeyUp, .shift = shift, .key = key, .device = device});
}

void HeadlessDisplay::uncover(Color garbage) {
    // Overwriting the pixels lets a test see which parts the repaint missed.
    screen_.fill(garbage);
    queue_.push_back({DisplayEvent::Kind::Expose});
}

void HeadlessDisplay::close() { queue_.push_back({DisplayEvent::Kind::Close}); }

std::int64_t HeadlessDisplay::take_presented_pixels() {
    const std::int64_t n = presented_;
    presented_ = 0;
    return n;
}

}  // namespace platform
