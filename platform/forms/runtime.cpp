#include "platform/forms/runtime.h"

#include "platform/forms/form.h"

namespace platform {

Runtime::Runtime(Display& display, std::string app_path) : Environment(display, std::move(app_path)) {}

void Runtime::start(Form& form) {
    form.on_load();
    display().show(form.window_spec());
    form.mark_shown();
    // Paint at once: not every window system announces the first exposure.
    form.flush(display());
}

void Runtime::handle(Form& form, const DisplayEvent& e) {
    if (e.kind == DisplayEvent::Kind::Close) {
        closed_ = true;
        return;
    }
    if (e.kind == DisplayEvent::Kind::KeyDown && window_key(form, e.key)) return;
    form.dispatch(e);
}

bool Runtime::window_key(Form& form, int key) {
    switch (key) {
        case kKeyF12:
            if (!take_picture_ || !form.shown()) return false;
            take_picture_(form.frame_);
            return true;
        case kKeyF11:
            display().set_fullscreen(!display().fullscreen());
            return true;
        case kKeyEscape:
            // Escape leaves the full screen first; then it is the form's.
            if (!display().fullscreen()) return false;
            display().set_fullscreen(false);
            return true;
        default:
            return false;
    }
}

void Runtime::process_pending(Form& form) {
    while (!closed_) {
        const auto e = display().wait_event(now_ms());
        if (!e) break;
        handle(form, *e);
        form.flush(display());
    }
    // A closed window's timers stop with it, as they do in run().
    if (closed_) return;
    form.fire_due_timers(now_ms());
    form.flush(display());
}

void Runtime::run(Form& form) {
    start(form);
    while (!closed_) {
        // Each time round every event that waits is handled before any timer
        // ticks, so a tick that overruns its interval makes the next tick
        // late, never the input: a release, a close or a signal that came
        // during a slow tick takes effect before another one runs.
        for (auto e = display().wait_event(form.next_deadline()); e && !closed_; e = display().wait_event(now_ms()))
            handle(form, *e);
        if (closed_) break;
        form.fire_due_timers(now_ms());
        form.flush(display());
    }
}

std::string failure_line(const std::string& program, const RuntimeError& e) {
    return program + ": error " + std::to_string(e.code()) + ": " + e.what();
}

}  // namespace platform
