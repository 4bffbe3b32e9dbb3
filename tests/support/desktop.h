#pragma once

// Helpers for tests that drive a real X desktop: running programs, reading
// the screen, finding windows and moving the mouse. They talk to the X server
// named by DISPLAY (see xvfb.h) through the standard X command-line tools,
// each run with its arguments passed as an argument vector, never through a
// shell.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/rect.h"
#include "platform/raster/bitmap.h"

namespace test_support {

using namespace std::chrono_literals;

// Changes to the environment a program starts with: a value sets the
// variable, nullopt removes it. Everything else is inherited.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// How a program ended and what it wrote.
struct ProgramResult {
    int exit_code = -1;      // the exit status; -1 when a signal ended it
    int signal = 0;          // the signal that ended it, or 0
    bool timed_out = false;  // it was still running at the time limit and was killed
    std::string out;         // what it wrote to standard output
    std::string err;         // what it wrote to standard error
};

// A program started in its own process group, with standard input from
// /dev/null and its output collected in unlinked temporary files (so a chatty
// program never blocks on a full pipe). The destructor ends it, if it still
// runs, by its process group id: SIGTERM first, SIGKILL after a grace period.
class Program {
public:
    // Starts argv[0] (looked up in PATH) with the given environment changes.
    // `inherited_fd`, when not -1, stays open in the program under the same
    // number. Throws std::runtime_error when the program cannot be started.
    explicit Program(const std::vector<std::string>& argv, const Environment& changes = {},
                     int inherited_fd = -1);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    // True until the program has ended (and then it has been reaped).
    bool running();
    // Waits up to `timeout` for the program to end by itself; if it does not,
    // it is killed and the result says timed_out.
    ProgramResult wait(std::chrono::milliseconds timeout);
    // Ends the program: SIGTERM, then SIGKILL if it is still there after
    // `grace`. Returns how it ended.
    ProgramResult stop(std::chrono::milliseconds grace = 3s);
    // What it has written so far.
    std::string out() const;
    std::string err() const;

private:
    bool reap(int options);
    ProgramResult result() const;

    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
    bool timed_out_ = false;
    int out_fd_ = -1;
    int err_fd_ = -1;
};

// Runs a program to its end (or kills it at `timeout`) and returns how it went.
ProgramResult run_program(const std::vector<std::string>& argv, const Environment& changes = {},
                          std::chrono::milliseconds timeout = 10s);

// Like run_program, but a failure to start, a non-zero exit or a time-out
// throws std::runtime_error naming the command and quoting its stderr.
// Returns its standard output.
std::string run_checked(const std::vector<std::string>& argv, std::chrono::milliseconds timeout = 10s);

// --- The screen -----------------------------------------------------------

// The whole root window as a colour bitmap (0x00BBGGRR), read with xwd.
platform::Bitmap screenshot();

// Decodes an XWD image of a true-colour screen (what `xwd -root` writes).
// Throws std::runtime_error when the bytes are not such an image.
platform::Bitmap decode_xwd(const std::string& bytes);

// --- Windows --------------------------------------------------------------

using WindowId = std::uint64_t;

// A window's client area on the screen: absolute position and size.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    platform::Rect rect() const { return {x, y, width, height}; }
};

// The size limits a window asks of the window manager (WM_NORMAL_HINTS);
// nullopt where the window gives none.
struct SizeHints {
    std::optional<std::pair<int, int>> min_size;
    std::optional<std::pair<int, int>> max_size;
};

// The windows whose title is exactly `title` (UTF-8), right now.
std::vector<WindowId> find_windows(const std::string& title);
// The windows that the process `pid` made (by their _NET_WM_PID), right now.
std::vector<WindowId> find_windows_of(pid_t pid);
// Waits until a window titled `title` exists and is mapped; nullopt if none
// is within `timeout`.
std::optional<WindowId> wait_for_window(const std::string& title, std::chrono::milliseconds timeout = 10s);

// The window's title as UTF-8 (_NET_WM_NAME, or WM_NAME when it has none).
std::string window_title(WindowId id);
// Where the window's client area is and how large it is. Throws when the
// window does not exist.
WindowGeometry window_geometry(WindowId id);
// True when the window exists and is viewable.
bool window_is_mapped(WindowId id);
SizeHints window_size_hints(WindowId id);

// The picture a window gives the window system for its task bar and
// switcher (the first one of _NET_WM_ICON), pixels 0xAARRGGBB row by row.
struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};
// nullopt when the window gives none.
std::optional<WindowIcon> window_icon(WindowId id);

// The desktop's X resources (RESOURCE_MANAGER on the root window), set as
// xrdb sets them: a program reads them when it connects.
void set_x_resources(const std::string& text);

// --- The mouse (through the XTEST extension) --------------------------------

// Buttons as X numbers them: 1 left, 2 middle, 3 right.
void mouse_move(int x, int y);
void mouse_down(int x_button);
void mouse_up(int x_button);
// Keys by their X keysym names ("shift", "ctrl" and "alt" work too).
void key_down(const std::string& key);
void key_up(const std::string& key);
// Presses and releases a key, or a combination such as "shift+Left".
void key_tap(const std::string& key);

// --- Waiting --------------------------------------------------------------

void pause_briefly();  // a short sleep between retries

// Calls `condition` until it returns true or `timeout` has passed, pausing
// briefly between calls. X is asynchronous, so tests wait for what they
// expect instead of sleeping a fixed time. Returns the last answer.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        pause_briefly();
    }
    return true;
}

}  // namespace test_support
