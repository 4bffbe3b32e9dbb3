#pragma once

#include "platform/core/rect.h"
#include "platform/display/display.h"

namespace platform {

// How a window of the program's own pixels fits the part of the screen that
// windows may use (the desktop's work area, without panels and docks).

// The largest whole scale from 1 to `most` at which a client area of
// `width` x `height` pixels, each shown as scale x scale of the screen's,
// fits `usable` with the window manager's `border` (in the screen's pixels)
// around it; 1 when none does.
int fitting_scale(int most, int width, int height, const Insets& border, Rect usable);

// The client area `client` (on the screen, in its pixels) moved, as little
// as it takes, so that it and its `border` lie within `usable`; where they
// are larger than `usable`, the border's top-left corner is at its top-left
// corner, so that the title bar stays on the screen.
Rect kept_on_screen(Rect client, const Insets& border, Rect usable);

}  // namespace platform
