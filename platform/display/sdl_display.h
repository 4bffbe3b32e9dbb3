#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/display/display.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

// The Display on SDL2's video subsystem: one fixed-size window whose pixels
// are brought to the screen through SDL's window surface, without a renderer.
// It uses no SDL timer thread and waits for events without polling, so an
// idle program sleeps. Single-threaded: every call comes from the thread
// that constructed it.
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
    int scale() const { return scale_; }

    // The picture the window system shows for the window, in its task bar or
    // switcher: width x height pixels 0xAARRGGBB, row by row. Called before
    // show().
    void set_icon(std::span<const std::uint32_t> argb, int width, int height);

    // Raises RuntimeError(DeviceUnavailable) when the window cannot be made.
    // The window is mapped by the first present.
    void show(const WindowSpec& window) override;
    // Precondition: show() has been called. The size limits follow the new
    // size, so the window stays fixed-size.
    void reshape(const WindowSpec& window) override;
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

private:
    // The next event of SDL's, one that is waiting first; false once the
    // deadline has passed with none.
    bool next_event(SDL_Event& event, std::optional<std::uint64_t> deadline_ms);
    std::optional<DisplayEvent> translate(const SDL_Event& event);
    void follow_capture(int button, bool down);
    // present() at a scale above 1.
    void present_scaled(const Bitmap& frame, std::span<const Rect> changed);
    // Brings the changed rectangles (in the frame's pixels, `scale` screen
    // pixels each) of the window surface to the screen; the first time, maps
    // the window with the whole surface.
    void bring_to_screen(std::span<const Rect> changed, Rect area, int scale);
    void apply_icon();

    SDL_Window* window_ = nullptr;
    bool mapped_ = false;  // the first present maps the window
    int scale_ = 1;
    std::vector<std::uint8_t> scaled_row_;  // a row of the frame in the screen's format, before widening
    std::vector<std::uint32_t> icon_;
    int icon_width_ = 0;
    int icon_height_ = 0;
    int held_buttons_ = 0;  // kLeftButton | kRightButton | kMiddleButton
    int screen_width_ = 0;
    int screen_height_ = 0;
};

}  // namespace platform
