#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <windows.h>
#include <shellscalingapi.h>

#include <string>

#include "platform/core/error.h"
#include "platform/display/native_window_system.h"

// The window system below SDL on Windows.

namespace platform {

void prepare_window_system(bool) {
    // The program has its own main(), not SDL's.
    SDL_SetMainReady();
    // The manifest declares the program aware of each monitor's DPI; SDL is
    // told so too, so that it neither scales the window itself nor asks
    // again.
    SDL_SetHint("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2");
}

void start_video(bool) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        raise(ErrorNumber::DeviceUnavailable, std::string("Cannot open the display: ") + SDL_GetError());
}

void check_window_system(bool) {}

void closing_window_system() {}

std::optional<double> native_screen_dpi() {
    // The window is centred on the primary monitor, so its DPI is the
    // window's.
    const HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    UINT x = 0, y = 0;
    if (monitor && GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y) == S_OK && x > 0) return x;
    return std::nullopt;
}

}  // namespace platform
