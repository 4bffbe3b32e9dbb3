#include "platform/display/sdl_display.h"

#include <SDL.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/core/error.h"
#include "platform/core/pixel.h"
#include "platform/display/screen_density.h"
#include "platform/display/window_system_failures.h"

namespace platform {

namespace {

bool is_set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Whoever runs the program chose the video driver (tests choose
// SDL_VIDEODRIVER=offscreen); then SDL's choice is not second-guessed.
bool driver_requested() {
    const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return driver && *driver;
}

// Left to itself, SDL falls back to a window that nobody sees (or to the
// console) when no window system answers; a desktop program should rather
// say that it has no display.
void check_display_named() {
    if (!driver_requested() && !is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY"))
        raise(ErrorNumber::DeviceUnavailable, "Cannot open the display: DISPLAY is not set");
}

[[noreturn]] void no_window_system() {
    const char* named = std::getenv(is_set("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY");
    raise(ErrorNumber::DeviceUnavailable,
          std::string("Cannot open the display: no window system answers at ") + named);
}

void check_window_system(bool requested) {
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (requested || driver == "x11" || driver == "wayland") return;
    SDL_Quit();
    no_window_system();
}

int button_of(Uint8 sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return kLeftButton;
        case SDL_BUTTON_RIGHT: return kRightButton;
        case SDL_BUTTON_MIDDLE: return kMiddleButton;
        default: return 0;  // the extra buttons mean nothing to the runtime
    }
}

int buttons_of(Uint32 sdl_state) {
    return (sdl_state & SDL_BUTTON_LMASK ? kLeftButton : 0) | (sdl_state & SDL_BUTTON_RMASK ? kRightButton : 0) |
           (sdl_state & SDL_BUTTON_MMASK ? kMiddleButton : 0);
}

int shift_of(Uint16 mod) {
    return (mod & KMOD_SHIFT ? kShiftMask : 0) | (mod & KMOD_CTRL ? kCtrlMask : 0) | (mod & KMOD_ALT ? kAltMask : 0);
}

int shift_state() { return shift_of(SDL_GetModState()); }

int key_of(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_ESCAPE: return kKeyEscape;
        case SDLK_LEFT: return kKeyLeft;
        case SDLK_UP: return kKeyUp;
        case SDLK_RIGHT: return kKeyRight;
        case SDLK_DOWN: return kKeyDown;
        default: return 0;  // keys that mean nothing to the runtime
    }
}

// The scale the screen's density calls for: Xft.dpi or the screen's size in
// millimetres on X, else the density SDL reports, else none.
int density_scale() {
    if (std::string(SDL_GetCurrentVideoDriver()) == "x11")
        if (const auto dpi = x_screen_dpi()) return scale_for_dpi(*dpi);
    float dpi = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) == 0) return scale_for_dpi(dpi);
    return 1;
}

// A position on the screen's pixels in the window's own: the block it falls
// in, also left of or above the window.
int unscaled(int position, int scale) {
    return position >= 0 ? position / scale : -((-position + scale - 1) / scale);
}

// A length on the screen's pixels in the window's own, to the nearest.
int nearest_unscaled(int length, int scale) { return (length + scale / 2) / scale; }

std::optional<DisplayEvent> window_event(const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: return DisplayEvent{.kind = DisplayEvent::Kind::Expose};
        case SDL_WINDOWEVENT_CLOSE: return DisplayEvent{.kind = DisplayEvent::Kind::Close};
        default: return std::nullopt;
    }
}

// How bitmaps store their pixels (platform/core/pixel.h): 0x00RRGGBB.
constexpr Uint32 kFrameFormat = SDL_PIXELFORMAT_RGB888;
static_assert(pixel_of(RGB(0x12, 0x34, 0x56)) == Pixel{0x00123456}, "bitmaps store SDL_PIXELFORMAT_RGB888");

// The part `r` of the frame into the window surface. On X11 with a 24- or
// 32-bit visual the surface stores pixels as the frame does, and this is a
// plain row copy; on any other visual SDL converts them.
void copy_to_surface(const Bitmap& frame, Rect r, SDL_Surface& surface) {
    if (r.is_empty()) return;
    auto* target = static_cast<Uint8*>(surface.pixels) + r.y * surface.pitch + r.x * surface.format->BytesPerPixel;
    const Pixel* source = frame.row32(r.y) + r.x;
    const int source_pitch = frame.width() * static_cast<int>(sizeof(Pixel));
    if (surface.format->format != kFrameFormat) {
        SDL_ConvertPixels(r.w, r.h, kFrameFormat, source, source_pitch, surface.format->format, target, surface.pitch);
        return;
    }
    const auto row_bytes = static_cast<std::size_t>(r.w) * sizeof(Pixel);
    for (int y = 0; y < r.h; ++y, target += surface.pitch, source += frame.width()) std::memcpy(target, source, row_bytes);
}

// Tells SDL which parts of the window surface to bring to the screen: the
// rectangles clipped to `area`, in the frame's pixels, each `scale` times as
// large on the screen. They are handed over in batches from the stack, so
// that presenting allocates nothing.
void update_window(SDL_Window* window, std::span<const Rect> changed, Rect area, int scale = 1) {
    SDL_Rect batch[16];
    int n = 0;
    for (const Rect& wanted : changed) {
        const Rect r = wanted.intersected(area);
        if (r.is_empty()) continue;
        batch[n++] = {r.x * scale, r.y * scale, r.w * scale, r.h * scale};
        if (n == static_cast<int>(std::size(batch))) {
            SDL_UpdateWindowSurfaceRects(window, batch, n);
            n = 0;
        }
    }
    if (n > 0) SDL_UpdateWindowSurfaceRects(window, batch, n);
}

}  // namespace

SdlDisplay::SdlDisplay(std::optional<int> scale) {
    assert(!scale || (*scale >= 1 && *scale <= 8));
    // Without this SDL puts an accelerated renderer behind the window surface
    // and recreates the X window for it at the first paint, which costs 60-80 ms
    // at start-up and buys nothing for a window this small.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Closing the window is reported once, as its close event; SDL_QUIT then
    // only comes from SIGINT or SIGTERM.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SDL drops a press that it reads within 10 ms of the window gaining the
    // focus, taking it for the click that focused the window. Here every
    // press on an arrow is meant, the first one too; and without a window
    // manager SDL focuses a new window itself, so a press made as the window
    // appears would be lost.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    check_display_named();
    const bool requested = driver_requested();
    // Without a Wayland display there is nothing for SDL to try after X; its
    // Wayland attempt would only print a complaint of libwayland's own.
    if (!requested && !is_set("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (!requested) no_window_system();
        raise(ErrorNumber::DeviceUnavailable, std::string("Cannot open the display: ") + SDL_GetError());
    }
    check_window_system(requested);
    follow_ending_signals();
    if (std::string(SDL_GetCurrentVideoDriver()) == "x11") follow_x_failures();
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        const std::string reason = SDL_GetError();
        SDL_Quit();
        raise(ErrorNumber::DeviceUnavailable, "Cannot open the display: " + reason);
    }
    scale_ = scale ? *scale : density_scale();
    screen_width_ = mode.w / scale_;
    screen_height_ = mode.h / scale_;
}

SdlDisplay::~SdlDisplay() {
    if (window_) SDL_DestroyWindow(window_);
    end_following_signals();
    SDL_Quit();
}

Insets SdlDisplay::border() const {
    // The window manager chooses the border around our client area, and SDL can
    // only tell it (SDL_GetWindowBordersSize) once the window is mapped and the
    // manager has answered. Until then the border counts as zero: without a
    // window manager it stays so, and the client area is exactly where it is
    // asked to be.
    Insets in;
    if (window_ && SDL_GetWindowBordersSize(window_, &in.top, &in.left, &in.bottom, &in.right) != 0) return {};
    // The border is the window manager's, in the screen's pixels; the form
    // measures it in the window's own, to the nearest.
    if (scale_ > 1) in = {nearest_unscaled(in.left, scale_), nearest_unscaled(in.top, scale_),
                          nearest_unscaled(in.right, scale_), nearest_unscaled(in.bottom, scale_)};
    return in;
}

void SdlDisplay::show(const WindowSpec& window) {
    assert(!window_ && "show() is called once");
    // Not resizable: SDL then sets the minimum and the maximum size to the
    // window's size, so window managers offer neither resizing nor maximize.
    // Hidden until the first present has put a whole frame into its surface.
    const int s = scale_;
    window_ = SDL_CreateWindow(window.title.c_str(), window.x * s, window.y * s, window.width * s, window.height * s,
                               SDL_WINDOW_HIDDEN);
    if (!window_) raise(ErrorNumber::DeviceUnavailable, std::string("Cannot create the window: ") + SDL_GetError());
    apply_icon();
}

void SdlDisplay::reshape(const WindowSpec& window) {
    assert(window_);
    // SDL moves the minimum and maximum size along with the size of a window
    // that is not resizable. The new size reaches the window surface once X
    // confirms it; until then present() clips to the old one, and the Expose
    // that follows the change brings the rest.
    SDL_SetWindowSize(window_, window.width * scale_, window.height * scale_);
    SDL_SetWindowPosition(window_, window.x * scale_, window.y * scale_);
}

Pixel* SdlDisplay::lend_frame(int width, int height) {
    assert(window_);
    // SDL makes a new surface after a size change, and frees the old one,
    // only when asked for it: here and in present(), nowhere else.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w != width || surface->h != height || surface->format->format != kFrameFormat ||
        surface->pitch != width * static_cast<int>(sizeof(Pixel)) || SDL_MUSTLOCK(surface))
        return nullptr;
    return static_cast<Pixel*>(surface->pixels);
}

void SdlDisplay::present(const Bitmap& frame, std::span<const Rect> changed) {
    if (scale_ > 1) return present_scaled(frame, changed);
    assert(window_ && !frame.is_mono());
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) raise(ErrorNumber::DeviceUnavailable, std::string("Cannot draw in the window: ") + SDL_GetError());
    const Rect area = frame.bounds().intersected({0, 0, surface->w, surface->h});
    if (frame.borrowed() != surface->pixels) {
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        for (const Rect& wanted : changed) copy_to_surface(frame, wanted.intersected(area), *surface);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    }
    bring_to_screen(changed, area, 1);
}

void SdlDisplay::bring_to_screen(std::span<const Rect> changed, Rect area, int scale) {
    if (!mapped_) {
        // SDL_ShowWindow returns once X has mapped the window, so the frame
        // reaches it at once, the whole surface as it now is.
        SDL_ShowWindow(window_);
        mapped_ = true;
        SDL_UpdateWindowSurface(window_);
        return;
    }
    update_window(window_, changed, area, scale);
}

void SdlDisplay::present_scaled(const Bitmap& frame, std::span<const Rect> changed) {
    assert(window_ && !frame.is_mono());
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) raise(ErrorNumber::DeviceUnavailable, std::string("Cannot draw in the window: ") + SDL_GetError());
    const int s = scale_;
    const int bytes = surface->format->BytesPerPixel;
    const Rect area = frame.bounds().intersected({0, 0, surface->w / s, surface->h / s});
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (const Rect& wanted : changed) {
        const Rect r = wanted.intersected(area);
        if (r.is_empty()) continue;
        // Each row of the frame is converted once to the screen's format,
        // each pixel of it copied s times across into the block's first row,
        // and that row copied into the block's other s - 1 rows.
        scaled_row_.resize(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(bytes));
        const std::size_t block_row = scaled_row_.size() * static_cast<std::size_t>(s);
        for (int y = r.y; y < r.bottom(); ++y) {
            SDL_ConvertPixels(r.w, 1, kFrameFormat, frame.row32(y) + r.x,
                              r.w * static_cast<int>(sizeof(Pixel)), surface->format->format,
                              scaled_row_.data(), r.w * bytes);
            auto* first = static_cast<Uint8*>(surface->pixels) + y * s * surface->pitch + r.x * s * bytes;
            for (int x = 0; x < r.w; ++x)
                for (int k = 0; k < s; ++k) std::memcpy(first + (x * s + k) * bytes, &scaled_row_[x * bytes], bytes);
            for (int k = 1; k < s; ++k) std::memcpy(first + k * surface->pitch, first, block_row);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    bring_to_screen(changed, area, s);
}

void SdlDisplay::set_icon(std::span<const std::uint32_t> argb, int width, int height) {
    assert(argb.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    icon_.assign(argb.begin(), argb.end());
    icon_width_ = width;
    icon_height_ = height;
}

void SdlDisplay::apply_icon() {
    if (icon_.empty()) return;
    // SDL copies the pixels into the window's _NET_WM_ICON; the surface
    // only lends them for the call. An icon SDL cannot make is left out.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(icon_.data(), icon_width_, icon_height_, 32,
                                                           icon_width_ * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

std::optional<DisplayEvent> SdlDisplay::wait_event(std::optional<std::uint64_t> deadline_ms) {
    SDL_Event event;
    while (next_event(event, deadline_ms))
        if (auto translated = translate(event)) return translated;
    return std::nullopt;
}

bool SdlDisplay::next_event(SDL_Event& event, std::optional<std::uint64_t> deadline_ms) {
    // SDL_WaitEvent and SDL_WaitEventTimeout read the window system before
    // they wait, and at every wake. Past the deadline there is no wait, and
    // what is already waiting must still come first, whatever the deadline:
    // a program whose every timer tick runs late still reads its input
    // between ticks. SDL_PollEvent would not do for that: it reads the
    // window system only once the events of its last reading are used up,
    // and may answer "nothing" while the window system or a signal has
    // something new; so the window system is read here explicitly.
    if (!deadline_ms) {
        if (!SDL_WaitEvent(&event))
            raise(ErrorNumber::DeviceUnavailable, std::string("Lost the display: ") + SDL_GetError());
        return true;
    }
    for (bool waited = false;; waited = true) {
        const std::uint64_t now = now_ms();
        if (now >= *deadline_ms) {
            // A wait that has just ended has read the window system already.
            if (waited) return false;
            SDL_PumpEvents();
            return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
        }
        const auto timeout = static_cast<int>(std::min<std::uint64_t>(*deadline_ms - now, INT_MAX));
        if (SDL_WaitEventTimeout(&event, timeout)) return true;  // else the time is checked again
    }
}

std::uint64_t SdlDisplay::now_ms() const { return SDL_GetTicks64(); }

std::optional<DisplayEvent> SdlDisplay::translate(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = button_of(event.button.button);
            if (!button) return std::nullopt;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            follow_capture(button, down);
            return DisplayEvent{.kind = down ? DisplayEvent::Kind::MouseDown : DisplayEvent::Kind::MouseUp,
                                .x = unscaled(event.button.x, scale_),
                                .y = unscaled(event.button.y, scale_),
                                .button = button,
                                .shift = shift_state()};
        }
        case SDL_MOUSEMOTION:
            return DisplayEvent{.kind = DisplayEvent::Kind::MouseMove,
                                .x = unscaled(event.motion.x, scale_),
                                .y = unscaled(event.motion.y, scale_),
                                .button = buttons_of(event.motion.state),
                                .shift = shift_state()};
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key's auto-repeat is no new press.
            const int key = key_of(event.key.keysym.sym);
            if (!key || event.key.repeat) return std::nullopt;
            return DisplayEvent{.kind = event.type == SDL_KEYDOWN ? DisplayEvent::Kind::KeyDown : DisplayEvent::Kind::KeyUp,
                                .shift = shift_of(event.key.keysym.mod),
                                .key = key};
        }
        case SDL_WINDOWEVENT: return window_event(event.window);
        case SDL_QUIT: return DisplayEvent{.kind = DisplayEvent::Kind::Close};
        default: return std::nullopt;
    }
}

void SdlDisplay::follow_capture(int button, bool down) {
    // While a button is held the mouse stays ours, so that its release
    // arrives even when it happens outside the window.
    const int before = held_buttons_;
    held_buttons_ = down ? held_buttons_ | button : held_buttons_ & ~button;
    if (!before && held_buttons_) SDL_CaptureMouse(SDL_TRUE);
    if (before && !held_buttons_) SDL_CaptureMouse(SDL_FALSE);
}

}  // namespace platform
