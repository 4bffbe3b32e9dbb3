#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/display/display.h"
#include "platform/forms/environment.h"

namespace platform {

class Form;

// The event loop, and the environment its forms run in: the display, the
// clock and the program's folder. One thread runs it all; handlers run one
// at a time. A few keys act on the window, whatever the form does with keys
// (window_key).
//
// The first form is the one the loop is started with; closing its window
// ends the program. Other forms (Form::OwnWindow) join the loop while they
// are shown: their events are handled with the first form's, and after
// every handler of any form every shown form brings its changes to the
// screen. Closing another form's window hides it.
//
// A RuntimeError that leaves a handler leaves the loop too: the program that
// runs the loop reports it and ends (see failure_line). Load runs before
// the window is shown, so a failure there never shows a window.
class Runtime : public Environment {
public:
    Runtime(Display& display, std::string app_path);

    // Raises the form's Load event, then shows its window and paints it.
    void start(Form& form);
    // Handles every event that is waiting and every timer that is due, and
    // brings the changes to the screen, without waiting for anything.
    void process_pending(Form& form);
    // Starts the form and handles events until its window is closed. An idle
    // program sleeps until its next event or timer tick; every event that is
    // waiting is handled before the timers that are due.
    void run(Form& form);

    // What F12 does with the form's picture (its frame, in the window's own
    // pixels, whatever the scale it is shown at); without it F12 is a key
    // like any other.
    void on_picture_key(std::function<void(const Bitmap&)> take) { take_picture_ = std::move(take); }

private:
    void show_form(Form& form) override;
    void hide_form(Form& form) override;
    void handle(Form& form, const DisplayEvent& e);
    // The keys that act on the window itself, before the form sees any key:
    // F11 fills the screen with the window or gives it back its own size,
    // Escape does the latter while the window fills the screen, and F12
    // takes the window's picture. Returns whether the key was one of them.
    bool window_key(Form& form, int key);

    std::function<void(const Bitmap&)> take_picture_;
    // Handles what waits for the other forms' windows; returns whether
    // anything did.
    bool handle_others();
    // Every shown form brings its changes to the screen.
    void flush_all(Form& first);

    Form* first_ = nullptr;
    std::vector<Form*> others_;  // shown, beside the first
};

// The line that reports a failure that ended the program:
// "<program>: error <number>: <message>".
std::string failure_line(const std::string& program, const RuntimeError& e);

}  // namespace platform
