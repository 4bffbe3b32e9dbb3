#include "platform/forms/control.h"

#include "platform/core/error.h"

namespace platform {

Control::Control(FormHost& form, std::string name, int index) : form_(form), name_(std::move(name)), index_(index) {
    form_.add_control(this);
}

Control::~Control() { form_.remove_control(this); }

float Control::Left() const { return form_.from_pixels(rect_.x); }
float Control::Top() const { return form_.from_pixels(rect_.y); }
float Control::Width() const { return form_.from_pixels(rect_.w); }
float Control::Height() const { return form_.from_pixels(rect_.h); }

void Control::Left(float v) { Move(v); }
void Control::Top(float v) { Move(Left(), v); }
void Control::Width(float v) { Move(Left(), Top(), v); }
void Control::Height(float v) { Move(Left(), Top(), Width(), v); }

void Control::Move(float left, std::optional<float> top, std::optional<float> width, std::optional<float> height) {
    Rect r = rect_;
    r.x = form_.to_pixels(left, "Left");
    if (top) r.y = form_.to_pixels(*top, "Top");
    if (width) r.w = form_.to_pixels(*width, "Width");
    if (height) r.h = form_.to_pixels(*height, "Height");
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
    if (size_changed) resized();
    form_.layout_changed();
}

}  // namespace platform
