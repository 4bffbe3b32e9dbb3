#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/core/error.h"
#include "platform/display/native_window_system.h"
#include "platform/display/screen_density.h"
#include "platform/display/window_system_failures.h"

// The window system below SDL on Linux: X11, or Wayland where it is named.

namespace platform {

namespace {

bool is_set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

[[noreturn]] void no_window_system() {
    const char* named = std::getenv(is_set("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY");
    raise(ErrorNumber::DeviceUnavailable,
          std::string("Cannot open the display: no window system answers at ") + named);
}

bool on_x11() { return std::string(SDL_GetCurrentVideoDriver()) == "x11"; }

}  // namespace

void prepare_window_system(bool requested) {
    // Left to itself, SDL falls back to a window that nobody sees (or to the
    // console) when no window system answers; a desktop program should rather
    // say that it has no display.
    if (!requested && !is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY"))
        raise(ErrorNumber::DeviceUnavailable, "Cannot open the display: DISPLAY is not set");
    // Without a Wayland display there is nothing for SDL to try after X; its
    // Wayland attempt would only print a complaint of libwayland's own.
    if (!requested && !is_set("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
}

void window_system_failed(bool requested) {
    if (!requested) no_window_system();
    raise(ErrorNumber::DeviceUnavailable, std::string("Cannot open the display: ") + SDL_GetError());
}

void check_window_system(bool requested) {
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (!requested && driver != "x11" && driver != "wayland") {
        SDL_Quit();
        no_window_system();
    }
    if (driver == "x11") follow_x_failures();
}

std::optional<double> native_screen_dpi() {
    if (on_x11()) return x_screen_dpi();
    return std::nullopt;
}

}  // namespace platform
