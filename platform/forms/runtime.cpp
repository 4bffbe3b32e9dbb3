#include "platform/forms/runtime.h"

#include <algorithm>

#include "platform/forms/form.h"
#include "platform/text/caption_font.h"

namespace platform {

Runtime::Runtime(Display& display, std::string app_path) : Environment(display, std::move(app_path)) {}

void Runtime::start(Form& form) {
    first_ = &form;
    // The first form's captions, as it was made, are rendered now and the
    // font libraries given back before it loads its pictures, so that the
    // program never holds both at once: the libraries are needed again only
    // for a text not drawn before (a caption a Load handler sets, a list of
    // keys). What was rendered is kept for the next start once the form is
    // shown: a start that fails loading its pictures writes nothing.
    form.prepare_captions();
    FontLibrary::program().release();
    form.Show();
    FontLibrary::program().save();
}

void Runtime::show_form(Form& form) {
    form.display().show(form.window_spec());
    form.mark_shown();
    if (&form != first_) others_.push_back(&form);
    // Paint at once: not every window system announces the first exposure.
    form.flush();
}

void Runtime::hide_form(Form& form) {
    std::erase(others_, &form);
    form.display().hide();
    form.mark_hidden();
}

void Runtime::handle(Form& form, const DisplayEvent& e) {
    if (e.kind == DisplayEvent::Kind::Close) {
        if (&form == first_) {
            closed_ = true;
        } else {
            hide_form(form);
        }
        return;
    }
    // The window keys act on the first form's window, from any window:
    // another form's keys are the first form's too.
    if (e.kind == DisplayEvent::Kind::KeyDown && window_key(first_ ? *first_ : form, e.key)) return;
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

bool Runtime::handle_others() {
    // A handler may show or hide a form: the list is looked at anew after
    // every event.
    bool handled = false;
    for (std::size_t i = 0; i < others_.size() && !closed_; ++i) {
        Form& other = *others_[i];
        while (!closed_ && std::find(others_.begin(), others_.end(), &other) != others_.end()) {
            const auto e = other.display().wait_event(now_ms());
            if (!e) break;
            handle(other, *e);
            flush_all(*first_);
            handled = true;
        }
    }
    return handled;
}

void Runtime::flush_all(Form& first) {
    first.flush();
    for (Form* other : others_) other->flush();
}

void Runtime::process_pending(Form& form) {
    for (bool more = true; more && !closed_;) {
        for (auto e = display().wait_event(now_ms()); e && !closed_; e = display().wait_event(now_ms())) {
            handle(form, *e);
            flush_all(form);
        }
        more = !closed_ && !others_.empty() && handle_others();
    }
    // A closed window's timers stop with it, as they do in run().
    if (closed_) return;
    form.fire_due_timers(now_ms());
    flush_all(form);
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
        if (!others_.empty()) handle_others();
        if (closed_) break;
        form.fire_due_timers(now_ms());
        flush_all(form);
    }
}

std::string failure_line(const std::string& program, const RuntimeError& e) {
    return program + ": error " + std::to_string(e.code()) + ": " + e.what();
}

}  // namespace platform
