/*
 * Registers a control with its form for its lifetime, and asks for a repaint only when its
 * rectangle or visibility really changes.
 */
#include "platform/forms/control.h"

#include "platform/core/error.h"

namespace platform {

Control::Control(FormHost& form, std::string name, int index) : form_(form), name_(std::move(name)), index_(index) {
    form_.add_control(this);
}

// The form holds a raw pointer, so it must outlive the control.
Control::~Control() { form_.remove_control(this); }

void Control::move_to(Rect r) {
    if (r.w < 0 || r.h < 0)
        raise(ErrorNumber::InvalidPropertyValue, "Invalid property value: " + name_ + " cannot have a negative size");
    set_outer(r);
}

void Control::Visible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    form_.layout_changed();
}

void Control::set_outer(Rect r) {
    if (r == rect_) return;
    const bool size_changed = r.w != rect_.w || r.h != rect_.h;
    rect_ = r;
    // Runs after rect_ is set, so overrides read the new size; a pure move skips it.
    if (size_changed) resized();
    form_.layout_changed();
}

}  // namespace platform
