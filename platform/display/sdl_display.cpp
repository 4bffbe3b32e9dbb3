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
#include "platform/display/native_window_system.h"
#include "platform/display/screen_density.h"
#include "platform/display/game_controllers.h"
#include "platform/display/screen_fit.h"
#include "platform/display/window_system_failures.h"
#include "platform/display/x_window_border.h"

namespace platform {

namespace {

// Whoever runs the program chose the video driver (tests choose
// SDL_VIDEODRIVER=offscreen); then SDL's choice is not second-guessed.
bool driver_requested() {
    const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return driver && *driver;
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
        case SDLK_F11: return kKeyF11;
        case SDLK_F12: return kKeyF12;
        case SDLK_SPACE: return kKeySpace;
        case SDLK_F1: return kKeyF1;
        case SDLK_o: return kKeyO;
        case SDLK_s: return kKeyS;
        case SDLK_x: return kKeyX;
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS: return kKeyPlus;
        case SDLK_MINUS:
        case SDLK_KP_MINUS: return kKeyMinus;
        case SDLK_PERIOD:
        case SDLK_KP_PERIOD: return kKeyPeriod;
        default:
            if (sym >= SDLK_1 && sym <= SDLK_8) return kKeyDigit1 + (sym - SDLK_1);
            return 0;  // keys that mean nothing to the runtime
    }
}

// The scale the screen's density calls for: what the window system says
// (Xft.dpi or the screen's size in millimetres on X, the monitor's DPI on
// Windows), else the density SDL reports, else none.
int density_scale() {
    if (const auto dpi = native_screen_dpi()) return scale_for_dpi(*dpi);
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
// large on the screen, the frame's corner at `at`. They are handed over in
// batches from the stack, so that presenting allocates nothing.
void update_window(SDL_Window* window, std::span<const Rect> changed, Rect area, int scale = 1, Point at = {0, 0}) {
    SDL_Rect batch[16];
    int n = 0;
    for (const Rect& wanted : changed) {
        const Rect r = wanted.intersected(area);
        if (r.is_empty()) continue;
        batch[n++] = {at.x + r.x * scale, at.y + r.y * scale, r.w * scale, r.h * scale};
        if (n == static_cast<int>(std::size(batch))) {
            SDL_UpdateWindowSurfaceRects(window, batch, n);
            n = 0;
        }
    }
    if (n > 0) SDL_UpdateWindowSurfaceRects(window, batch, n);
}

// The program's displays, the first one first: whose window an event is for.
std::vector<SdlDisplay*>& displays() {
    static std::vector<SdlDisplay*> all;
    return all;
}

// The window an event of SDL's is for, or 0 for none.
Uint32 window_of(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return event.button.windowID;
        case SDL_MOUSEMOTION: return event.motion.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return event.key.windowID;
        case SDL_WINDOWEVENT: return event.window.windowID;
        default: return 0;
    }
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
    const bool requested = driver_requested();
    prepare_window_system(requested);
    start_video(requested);
    check_window_system(requested);
    follow_ending_signals();
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        const std::string reason = SDL_GetError();
        SDL_Quit();
        raise(ErrorNumber::DeviceUnavailable, "Cannot open the display: " + reason);
    }
    scale_asked_ = scale.has_value();
    scale_ = scale ? *scale : density_scale();
    screen_width_ = mode.w / scale_;
    screen_height_ = mode.h / scale_;
    displays().push_back(this);
}

SdlDisplay::SdlDisplay(Another, SdlDisplay& first)
    : first_(&first),
      scale_(first.scale_),
      icon_(first.icon_),
      icon_width_(first.icon_width_),
      icon_height_(first.icon_height_),
      screen_width_(first.screen_width_),
      screen_height_(first.screen_height_) {
    displays().push_back(this);
}

std::unique_ptr<Display> SdlDisplay::open_another() {
    return std::unique_ptr<Display>(new SdlDisplay(Another{}, first_ ? *first_ : *this));
}

SdlDisplay::~SdlDisplay() {
    // Another window goes alone; the first one's display closes SDL.
    if (first_) {
        if (window_) SDL_DestroyWindow(window_);
        std::erase(displays(), this);
        return;
    }
    closing_window_system();
    controllers_.stop();
    if (window_) SDL_DestroyWindow(window_);
    std::erase(displays(), this);
    end_following_signals();
    SDL_Quit();
}

Insets SdlDisplay::border() const {
    // The window manager chooses the border around our client area, and SDL can
    // only tell it (SDL_GetWindowBordersSize) once the window is mapped and the
    // manager has answered. Until then the border counts as zero: without a
    // window manager it stays so, and the client area is exactly where it is
    // asked to be. Filling the screen, the window has none; the border it
    // has as itself is the one the form keeps laying out with.
    if (fullscreen()) return windowed_border_;
    Insets in;
    if (window_ && SDL_GetWindowBordersSize(window_, &in.top, &in.left, &in.bottom, &in.right) != 0) return {};
    if (window_ && mapped_ && in_window_pixels(in) != windowed_border_) {
        // SDL learns of a new border some events after the window manager
        // has set it, and the manager takes it away for its full screen
        // before the display has seen that it shows the window so: a change
        // is checked with the manager itself.
        if (x_shown_fullscreen(window_)) return windowed_border_;
        if (const auto now = x_border_now(window_)) in = *now;
    }
    windowed_border_ = in_window_pixels(in);
    return windowed_border_;
}

Insets SdlDisplay::in_window_pixels(const Insets& in) const {
    // The border is the window manager's, in the screen's pixels; the form
    // measures it in the window's own, to the nearest.
    if (scale_ == 1) return in;
    return {nearest_unscaled(in.left, scale_), nearest_unscaled(in.top, scale_), nearest_unscaled(in.right, scale_),
            nearest_unscaled(in.bottom, scale_)};
}

void SdlDisplay::show(const WindowSpec& window) {
    if (window_) {
        reshape(window);
        return;  // mapped again by the next present
    }
    // Not resizable: SDL then sets the minimum and the maximum size to the
    // window's size, so window managers offer neither resizing nor maximize.
    // Hidden until the first present has put a whole frame into its surface.
    const int s = scale_;
    window_ = SDL_CreateWindow(window.title.c_str(), window.x * s, window.y * s, window.width * s, window.height * s,
                               SDL_WINDOW_HIDDEN);
    if (!window_) raise(ErrorNumber::DeviceUnavailable, std::string("Cannot create the window: ") + SDL_GetError());
    apply_icon();
    spec_ = window;
    fit_to_screen(window);
    shown_scale_ = scale_;
    if (start_fullscreen_) set_fullscreen(true);
}

Insets SdlDisplay::border_to_come() const {
    // A window manager answers at once; one that never does costs this wait.
    constexpr int kMostWait = 250;
    return x_border_to_come(window_, kMostWait).value_or(Insets{});
}

Rect SdlDisplay::usable_area() const {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) return {0, 0, screen_width_ * scale_, screen_height_ * scale_};
    return {r.x, r.y, r.w, r.h};
}

void SdlDisplay::fit_to_screen(const WindowSpec& window) {
    const Insets border = border_to_come();
    const int fitting = fitting_scale(scale_, window.width, window.height, border, usable_area());
    if (fitting < scale_) {
        if (scale_asked_ && notice_)
            notice_("--scale " + std::to_string(scale_) + " does not fit the screen; the scale is " +
                    std::to_string(fitting));
        // The window was placed on the screen as measured at the old scale;
        // on the screen as it measures now, it keeps its place relative to
        // the middle, so a centred window stays centred.
        const int wider = screen_width_ * scale_ / fitting - screen_width_;
        const int taller = screen_height_ * scale_ / fitting - screen_height_;
        shift_x_ = wider / 2 * fitting;
        shift_y_ = taller / 2 * fitting;
        screen_width_ = screen_width_ * scale_ / fitting;
        screen_height_ = screen_height_ * scale_ / fitting;
        scale_ = fitting;
    }
    place(window, border);
}

void SdlDisplay::place(const WindowSpec& window, const Insets& border) {
    const int s = scale_;
    const Rect wanted{window.x * s + shift_x_, window.y * s + shift_y_, window.width * s, window.height * s};
    const Rect r = kept_on_screen(wanted, border, usable_area());
    // SDL waits on X for a window to take a new size or place; a window
    // already there (as a new one mostly is) is left as it is.
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetWindowPosition(window_, &x, &y);
    if (w != r.w || h != r.h) SDL_SetWindowSize(window_, r.w, r.h);
    if (x != r.x || y != r.y) SDL_SetWindowPosition(window_, r.x, r.y);
}

void SdlDisplay::hide() {
    assert(window_);
    SDL_HideWindow(window_);
    mapped_ = false;
    pending_.clear();
}

void SdlDisplay::reshape(const WindowSpec& window) {
    assert(window_);
    // SDL moves the minimum and maximum size along with the size of a window
    // that is not resizable. The new size reaches the window surface once X
    // confirms it; until then present() clips to the old one, and the Expose
    // that follows the change brings the rest.
    spec_ = window;
    // Filling the screen, the window keeps its size; the picture is laid
    // out anew in it, and the new place is for when it is itself again.
    if (fullscreen()) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return follow_size(w, h);
    }
    Insets border;
    if (SDL_GetWindowBordersSize(window_, &border.top, &border.left, &border.bottom, &border.right) != 0) border = {};
    place(window, border);
}

void SdlDisplay::retitle(const std::string& title) {
    assert(window_);
    SDL_SetWindowTitle(window_, title.c_str());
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
    assert(window_ && !frame.is_mono());
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) raise(ErrorNumber::DeviceUnavailable, std::string("Cannot draw in the window: ") + SDL_GetError());
    follow_size(surface->w, surface->h);
    if (fitted_) return present_fitted(frame, changed, *surface);
    if (scale_ > 1) return present_scaled(frame, changed, *surface, scale_, {0, 0});
    const Rect area = frame.bounds().intersected({0, 0, surface->w, surface->h});
    if (frame.borrowed() != surface->pixels) {
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        for (const Rect& wanted : changed) copy_to_surface(frame, wanted.intersected(area), *surface);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    }
    bring_to_screen(changed, area, 1, {0, 0});
}

void SdlDisplay::bring_to_screen(std::span<const Rect> changed, Rect area, int scale, Point at) {
    if (!mapped_) {
        // SDL_ShowWindow returns once X has mapped the window, so the frame
        // reaches it at once, the whole surface as it now is.
        SDL_ShowWindow(window_);
        mapped_ = true;
        SDL_UpdateWindowSurface(window_);
        // Game controllers once the window is there, so that looking for them
        // does not delay its first frame; those already plugged in are
        // announced as added. They are the first window's.
        if (!first_) controllers_.start();
        return;
    }
    update_window(window_, changed, area, scale, at);
}

void SdlDisplay::present_scaled(const Bitmap& frame, std::span<const Rect> changed, SDL_Surface& surface, int s,
                                Point at) {
    const int bytes = surface.format->BytesPerPixel;
    const Rect area = frame.bounds().intersected({0, 0, (surface.w - at.x) / s, (surface.h - at.y) / s});
    if (SDL_MUSTLOCK(&surface)) SDL_LockSurface(&surface);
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
                              r.w * static_cast<int>(sizeof(Pixel)), surface.format->format,
                              scaled_row_.data(), r.w * bytes);
            auto* first =
                static_cast<Uint8*>(surface.pixels) + (at.y + y * s) * surface.pitch + (at.x + r.x * s) * bytes;
            for (int x = 0; x < r.w; ++x)
                for (int k = 0; k < s; ++k) std::memcpy(first + (x * s + k) * bytes, &scaled_row_[x * bytes], bytes);
            for (int k = 1; k < s; ++k) std::memcpy(first + k * surface.pitch, first, block_row);
        }
    }
    if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
    bring_to_screen(changed, area, s, at);
}

void SdlDisplay::present_fitted(const Bitmap& frame, std::span<const Rect> changed, SDL_Surface& surface) {
    if (ground_due_) {
        // The picture's new place: the ground around it first, and all of
        // the picture (the form repaints it all on the Expose that follows a
        // change of size, but what it presents before then comes first).
        ground_due_ = false;
        const Color c = spec_.background;
        SDL_FillRect(&surface, nullptr, SDL_MapRGB(surface.format, red_of(c), green_of(c), blue_of(c)));
        const Rect all = frame.bounds();
        present_scaled(frame, std::span<const Rect>(&all, 1), surface, shown_scale_, shown_at_);
        SDL_UpdateWindowSurface(window_);
        return;
    }
    present_scaled(frame, changed, surface, shown_scale_, shown_at_);
}

void SdlDisplay::follow_size(int width, int height) {
    const int fw = std::max(1, spec_.width), fh = std::max(1, spec_.height);
    const bool fitted = width != fw * scale_ || height != fh * scale_;
    int s = scale_;
    Point at{0, 0};
    if (fitted) {
        // The largest whole scale at which the picture fits, in the middle.
        s = std::max(1, std::min(width / fw, height / fh));
        at = {(width - fw * s) / 2, (height - fh * s) / 2};
    }
    if (fitted == fitted_ && s == shown_scale_ && at.x == shown_at_.x && at.y == shown_at_.y) return;
    fitted_ = fitted;
    shown_scale_ = s;
    shown_at_ = at;
    ground_due_ = fitted;
}

bool SdlDisplay::fullscreen() const { return window_ && (fitted_ || managed_fullscreen_); }

void SdlDisplay::follow_window_manager() {
    if (!mapped_) return;
    const bool shown = x_shown_fullscreen(window_);
    if (shown == managed_fullscreen_) return;
    managed_fullscreen_ = shown;
    // A window of fixed size stays so in the window manager's full screen,
    // in its corner: so its size is let free while the manager shows it
    // there, and the manager gives it the screen's size. Once it is itself
    // again, its size is fixed and given back.
    if (shown) return SDL_SetWindowResizable(window_, SDL_TRUE);
    // Its own size first, while the size is free, and then the limits that
    // fix it: limits of the screen's size, however brief, leave some window
    // managers decorating the window as one that can be resized.
    leave_fullscreen_size();
    SDL_SetWindowResizable(window_, SDL_FALSE);
}

void SdlDisplay::leave_fullscreen_size() {
    const Insets in = windowed_border_;
    const int s = scale_;
    place(spec_, {in.left * s, in.top * s, in.right * s, in.bottom * s});
}

void SdlDisplay::set_fullscreen(bool on) {
    if (!window_) {
        start_fullscreen_ = on;
        return;
    }
    if (on == fullscreen()) return;
    // The window manager's full screen where there is one to ask; without
    // one the window covers the screen itself, borderless as every window
    // is then.
    if (on && mapped_) SDL_SetWindowResizable(window_, SDL_TRUE);  // see follow_window_manager()
    if (x_ask_fullscreen(window_, on, mapped_)) return;
    if (on && mapped_) SDL_SetWindowResizable(window_, SDL_FALSE);
    if (!on) return leave_fullscreen_size();
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(0, &screen) != 0) return;
    SDL_SetWindowSize(window_, screen.w, screen.h);
    SDL_SetWindowPosition(window_, screen.x, screen.y);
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
    if (auto e = next_pending()) return e;
    SDL_Event event;
    while (next_event(event, deadline_ms)) {
        SdlDisplay& owner = owner_of(event);
        if (&owner == this) {
            if (auto translated = translate(event)) return translated;
            if (auto e = next_pending()) return e;
            continue;
        }
        // The other window's display takes it at its next call (before what
        // else its translation said); this wait ends so that its caller can
        // make that call.
        const std::size_t before = owner.pending_.size();
        if (auto translated = owner.translate(event))
            owner.pending_.insert(owner.pending_.begin() + static_cast<std::ptrdiff_t>(before), *translated);
        if (owner.pending_.size() > before) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<DisplayEvent> SdlDisplay::next_pending() {
    if (pending_.empty()) return std::nullopt;
    const DisplayEvent e = pending_.front();
    pending_.pop_front();
    return e;
}

SdlDisplay& SdlDisplay::owner_of(const SDL_Event& event) {
    // The one-window program asks nothing more.
    if (displays().size() == 1) return *this;
    SdlDisplay& first = first_ ? *first_ : *this;
    const Uint32 id = window_of(event);
    if (id != 0)
        for (SdlDisplay* d : displays())
            if (d->window_ && SDL_GetWindowID(d->window_) == id) return *d;
    return first;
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
                                .x = unscaled(event.button.x - shown_at_.x, shown_scale_),
                                .y = unscaled(event.button.y - shown_at_.y, shown_scale_),
                                .button = button,
                                .shift = shift_state()};
        }
        case SDL_MOUSEMOTION:
            return DisplayEvent{.kind = DisplayEvent::Kind::MouseMove,
                                .x = unscaled(event.motion.x - shown_at_.x, shown_scale_),
                                .y = unscaled(event.motion.y - shown_at_.y, shown_scale_),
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
        case SDL_WINDOWEVENT:
            follow_window_manager();
            // A new size: the window manager or SDL made the window fill the
            // screen, or gave it back its own size. The picture is laid out
            // anew, and the form paints it all.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                follow_size(event.window.data1, event.window.data2);
                return DisplayEvent{.kind = DisplayEvent::Kind::Expose};
            }
            return window_event(event.window);
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            controllers_.follow(event, pending_);
            return std::nullopt;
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
