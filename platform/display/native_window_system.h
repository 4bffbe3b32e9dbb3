#pragma once

#include <optional>

// What SdlDisplay leaves to the window system below SDL, one file a system:
// X11 and Wayland on Linux (native_window_system_x11.cpp), Windows
// (native_window_system_windows.cpp).
namespace platform {

// Before SDL's video starts: raises RuntimeError(DeviceUnavailable) when no
// window system can be there at all, and may choose SDL's video driver.
// `requested`: whoever runs the program chose the driver.
void prepare_window_system(bool requested);

// Starts SDL's video (SDL_Init), with what the window system needs around
// it; when it cannot start, raises the reason, as the window system gives it.
void start_video(bool requested);

// Once SDL's video has started: raises when SDL took a driver that shows
// nobody a window (and then shuts SDL down); otherwise takes over the
// window system's own ways of ending the program (window_system_failures.h).
void check_window_system(bool requested);

// From here the program closes its window and SDL its connections: what the
// window system refuses now ends nothing (a lost connection still does).
void closing_window_system();

// The density of the screen the window appears on, in dots per inch, where
// the window system tells it; nothing where it does not.
std::optional<double> native_screen_dpi();

}  // namespace platform
