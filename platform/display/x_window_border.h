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

}  // namespace platform
