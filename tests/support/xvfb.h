#pragma once

// A private X server for tests that need a display. It works the same with
// or without a desktop around the tests (CI runs as root with no DISPLAY):
// the tests never touch the user's own display.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/desktop.h"

namespace test_support {

// Starts `Xvfb -displayfd <fd> -screen 0 1280x1024x24 -nolisten tcp
// -noreset -dpi 96` on a display number the server picks itself, and points
// DISPLAY at it for this process (and the programs it starts). Without
// -noreset the server resets whenever its last client leaves, and a client
// connecting during the reset (the next test's window) is refused. The
// screen's density is 96 dots per inch, at which the program shows its
// window unscaled, unless the server is asked for another. The destructor
// stops the server by its process id and puts DISPLAY back as it was.
class Xvfb {
public:
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;
    static constexpr int kDpi = 96;

    // A server whose screen has `dpi` dots per inch (which Xvfb gives as the
    // screen's size in millimetres). Throws std::runtime_error, with the
    // server's own complaint, when the server does not report a display
    // within `timeout`.
    explicit Xvfb(int dpi = kDpi, std::chrono::milliseconds timeout = 20s);
    // A server whose screen is `width` x `height` pixels.
    Xvfb(int dpi, int width, int height, std::chrono::milliseconds timeout = 20s);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":<number>", as DISPLAY holds it.
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<Program> server_;
    std::string display_;
    std::optional<std::string> previous_display_;
};

// One server for the whole test program, started at the first call and
// stopped when the program exits.
Xvfb& shared_xvfb();

// A fixture for tests that need a display: the suite starts (or reuses) the
// shared server. Several tests share it, so each test cleans up its windows.
class XvfbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared_xvfb(); }
};

}  // namespace test_support
