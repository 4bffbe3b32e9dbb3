#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/game_controllers.h"

struct SDL_Surface;
struct SDL_Window;
union SDL_Event;

namespace platform {

// The Display on SDL2's video subsystem: one fixed-size window whose pixels
// are brought to the screen through SDL's window surface, without a renderer.
// It uses no SDL timer thread and waits for events without polling, so an
// idle program sleeps. Single-threaded: every call comes from the thread
// that constructed it.
//
// Game controllers, plugged in at any time and any number of them, hold the
// arrow keys down with their d-pads and left sticks, and B and Back press
// Escape (game_controllers.h).
//
// On a screen of high density each of the window's pixels is shown as a
// block of scale() x scale() of the screen's pixels. Everything the display
// is told and tells (the screen's size, the window's place and size, frames,
// mouse positions) is in the window's own pixels; only the screen sees them
// scaled.
class SdlDisplay final : public Display {
public:
    // Initialises SDL's video, so that the screen's size is known before the
    // window exists, and takes the given scale (1 to 8), or else the one the
    // screen's density calls for (screen_density.h). Raises
    // RuntimeError(DeviceUnavailable) with SDL's reason when no display can
    // be opened (e.g. DISPLAY is not set).
    explicit SdlDisplay(std::optional<int> scale = std::nullopt);
    ~SdlDisplay() override;
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    int screen_width() const override { return screen_width_; }
    int screen_height() const override { return screen_height_; }
    Insets border() const override;
    // The scale the window is shown at: the one asked for, or the screen's
    // density's, lowered where the window would not fit the screen's work
    // area with the window manager's border; settled by show().
    int scale() const { return scale_; }
    // Where the display says what it did otherwise than asked, in one line
    // without the program's name: a scale asked for that did not fit.
    void on_notice(std::function<void(const std::string&)> notice) { notice_ = std::move(notice); }

    // The picture the window system shows for the window, in its task bar or
    // switcher: width x height pixels 0xAARRGGBB, row by row. Called before
    // show().
    void set_icon(std::span<const std::uint32_t> argb, int width, int height);

    // Raises RuntimeError(DeviceUnavailable) when the window cannot be made.
    // The window is mapped by the first present, also after hide(). The scale
    // is lowered here if the window would not fit the screen, and the window
    // is kept on the screen's work area, here and by reshape(): where the
    // window is larger than it, the title bar stays on the screen.
    void show(const WindowSpec& window) override;
    void hide() override;
    // A second window on the same SDL, at the same scale and with the same
    // icon. The events of every window come through SDL's one queue; each
    // display takes its own and leaves the others' for theirs.
    std::unique_ptr<Display> open_another() override;
    // Precondition: show() has been called. The size limits follow the new
    // size, so the window stays fixed-size.
    void reshape(const WindowSpec& window) override;
    // Precondition: show() has been called.
    void retitle(const std::string& title) override;
    // The window surface, where it stores pixels as bitmaps do (X11 with a
    // 24- or 32-bit visual) and has the size asked for. Precondition: show()
    // has been called.
    Pixel* lend_frame(int width, int height) override;
    // Precondition: show() has been called and `frame` is as large as the
    // window. Rectangles are clipped to the window; a frame drawn in the
    // window surface itself is not copied.
    void present(const Bitmap& frame, std::span<const Rect> changed) override;
    std::optional<DisplayEvent> wait_event(std::optional<std::uint64_t> deadline_ms) override;
    std::uint64_t now_ms() const override;

    // Whether the window fills the screen, by SDL's doing or the window
    // manager's: then it shows its picture at the largest whole scale that
    // fits, in the middle, on the window's background colour, and mouse
    // positions are told in the picture's pixels. Called before show(),
    // set_fullscreen(true) makes the window appear filling the screen.
    bool fullscreen() const override;
    void set_fullscreen(bool on) override;

private:
    struct Another {};
    SdlDisplay(Another, SdlDisplay& first);

    // The display whose window an event of SDL's is for: the first display
    // for what is for no window (SDL_QUIT).
    SdlDisplay& owner_of(const SDL_Event& event);
    // The next event of SDL's, one that is waiting first; false once the
    // deadline has passed with none.
    bool next_event(SDL_Event& event, std::optional<std::uint64_t> deadline_ms);
    std::optional<DisplayEvent> translate(const SDL_Event& event);
    std::optional<DisplayEvent> next_pending();
    void follow_capture(int button, bool down);
    // present() at a scale above 1, or elsewhere than at the corner: the
    // frame's pixels as blocks of s x s, its corner at `at`.
    void present_scaled(const Bitmap& frame, std::span<const Rect> changed, SDL_Surface& surface, int s, Point at);
    // present() in a window larger than the picture.
    void present_fitted(const Bitmap& frame, std::span<const Rect> changed, SDL_Surface& surface);
    // Lays the picture out for a window of width x height screen pixels.
    void follow_size(int width, int height);
    // Follows the window manager's full screen, whoever asked for it.
    void follow_window_manager();
    // Gives the window its own place and size again, after the full screen.
    void leave_fullscreen_size();
    Insets in_window_pixels(const Insets& in) const;
    // Brings the changed rectangles (in the frame's pixels, `scale` screen
    // pixels each, the frame's corner at `at`) of the window surface to the
    // screen; the first time, maps the window with the whole surface.
    void bring_to_screen(std::span<const Rect> changed, Rect area, int scale, Point at);
    void apply_icon();
    // The border the window manager will put around the window, in the
    // screen's pixels, before it is mapped: zero without a manager.
    Insets border_to_come() const;
    // Where windows may go: the screen without panels and docks.
    Rect usable_area() const;
    void fit_to_screen(const WindowSpec& window);
    // Gives the window its place and size at the scale, on the screen.
    void place(const WindowSpec& window, const Insets& border);

    SDL_Window* window_ = nullptr;
    SdlDisplay* first_ = nullptr;       // for another window: the display that opened it
    bool mapped_ = false;  // the first present maps the window
    int scale_ = 1;
    bool scale_asked_ = false;
    // Added to a place on the screen at the scale, where the scale was
    // lowered after the window was placed.
    int shift_x_ = 0;
    int shift_y_ = 0;
    std::function<void(const std::string&)> notice_;
    // The picture as the window shows it: its size in its own pixels, the
    // scale and the place of its corner in the window, whether the window is
    // larger than the picture (filling the screen), and whether the ground
    // around it is yet to be painted.
    WindowSpec spec_;  // the window as the form last asked for it
    int shown_scale_ = 1;
    Point shown_at_{0, 0};
    bool fitted_ = false;
    bool ground_due_ = false;
    bool start_fullscreen_ = false;
    bool managed_fullscreen_ = false;  // the window manager shows the window filling the screen
    mutable Insets windowed_border_;    // the last border() told outside the full screen
    GameControllers controllers_;
    // This window's events yet to be returned: what one SDL event said
    // beyond one event, and what another display took from the queue for it.
    std::deque<DisplayEvent> pending_;
    std::vector<std::uint8_t> scaled_row_;  // a row of the frame in the screen's format, before widening
    std::vector<std::uint32_t> icon_;
    int icon_width_ = 0;
    int icon_height_ = 0;
    int held_buttons_ = 0;  // kLeftButton | kRightButton | kMiddleButton
    int screen_width_ = 0;
    int screen_height_ = 0;
};

}  // namespace platform
