#pragma once

#include <optional>

#include "platform/display/display.h"

struct SDL_Window;

namespace platform {

// The border the window manager will put around `window`, asked of it
// before the window is mapped (_NET_REQUEST_FRAME_EXTENTS), in the screen's
// pixels. Nothing when the window is no X window, when no window manager
// offers to tell it, or when it has not told it within `wait_ms`.
std::optional<Insets> x_border_to_come(SDL_Window* window, int wait_ms);

// The border the window manager says it has put around `window` now
// (_NET_FRAME_EXTENTS), in the screen's pixels; nothing where it says none.
std::optional<Insets> x_border_now(SDL_Window* window);

// Asks the window manager to make `window` fill the screen, or to show it
// as itself again (_NET_WM_STATE_FULLSCREEN): of a `mapped` window by a
// request, of one yet to be mapped by its state. False when no window
// manager runs that offers it.
bool x_ask_fullscreen(SDL_Window* window, bool on, bool mapped);

// Whether the window manager shows `window` filling the screen
// (_NET_WM_STATE_FULLSCREEN); false for a window that is no X window.
bool x_shown_fullscreen(SDL_Window* window);

}  // namespace platform
