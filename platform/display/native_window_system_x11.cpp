#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/error.h"
#include "platform/display/native_window_system.h"
#include "platform/display/screen_density.h"
#include "platform/display/window_system_failures.h"
#include "platform/display/x_server_probe.h"

// The window system below SDL on Linux: X11, or Wayland where it is named.

namespace platform {

namespace {

bool is_set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// SDL says only that it found no video device. When it tried X, the cause
// is found by connecting as Xlib does; `error` is the errno SDL's attempt
// left, which tells a limit that the probe, made once SDL has let go of its
// files, may no longer meet.
[[noreturn]] void no_window_system(int error = 0) {
    const std::string named = std::getenv(is_set("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY");
    const std::string opening = "Cannot open the display: ";
    if (is_set("DISPLAY")) {
        if (const auto failure = probe_x_server(named)) raise(failure->number, opening + failure->reason);
        if (error == EMFILE || error == ENFILE)
            raise(ErrorNumber::DeviceUnavailable, opening + "no more files may be opened to connect to " + named +
                                                      " (" + std::strerror(error) + ")");
        if (error == ENOMEM) raise(ErrorNumber::OutOfMemory, opening + "out of memory to connect to " + named);
    }
    raise(ErrorNumber::DeviceUnavailable, opening + "no window system answers at " + named);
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

void start_video(bool requested) {
    // SDL restores the X error handler it finds here before it closes its
    // connections in SDL_Quit, and the errors read then come to it.
    follow_x_failures();
    // Xlib writes a server's refusal on standard error itself; the program
    // says it in its own line instead.
    HeldErrors xlib_says;
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return;
    const int error = errno;
    xlib_says.drop();
    if (!requested) no_window_system(error);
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

void closing_window_system() { closing_x_connections(); }

std::optional<double> native_screen_dpi() {
    if (on_x11()) return x_screen_dpi();
    return std::nullopt;
}

}  // namespace platform
