#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/display/display.h"

namespace platform {

class Form;

// What a form needs of the program it runs in: the display that shows the
// program's first window, with the screen's metrics and the clock, the
// folder the program was started from, showing and hiding a form's window,
// and the end of the program. The event loop, Runtime, is one; a form asks
// nothing more of it.
class Environment {
public:
    Environment(Display& display, std::string app_path) : display_(display), app_path_(std::move(app_path)) {}
    virtual ~Environment() = default;
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    Display& display() const { return display_; }
    // The program's folder, without a trailing separator.
    const std::string& app_path() const { return app_path_; }
    // Milliseconds on the display's monotonic clock.
    std::uint64_t now_ms() const { return display_.now_ms(); }

    // Ends the program as closing its window does: the event loop stops once
    // the running handler returns, and no other handler runs.
    void close() { closed_ = true; }
    bool closed() const { return closed_; }

    // Puts a loaded form's window on the screen, and from then on its
    // events and changes are handled with the first form's; or takes it off.
    virtual void show_form(Form& form) = 0;
    virtual void hide_form(Form& form) = 0;

protected:
    bool closed_ = false;

private:
    Display& display_;
    std::string app_path_;
};

}  // namespace platform
