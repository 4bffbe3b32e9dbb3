#include "platform/display/x_window_border.h"

// On Windows the window is no X window: no X window manager tells its
// border or shows it filling the screen. SDL measures the Win32 frame
// itself (SDL_GetWindowBordersSize) and makes the window fill the screen
// with its own fullscreen.

namespace platform {

std::optional<Insets> x_border_to_come(SDL_Window*, int) { return std::nullopt; }

std::optional<Insets> x_border_now(SDL_Window*) { return std::nullopt; }

bool x_ask_fullscreen(SDL_Window*, bool, bool) { return false; }

bool x_shown_fullscreen(SDL_Window*) { return false; }

}  // namespace platform
