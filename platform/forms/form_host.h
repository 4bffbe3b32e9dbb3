#pragma once

#include <cstdint>
#include <string>

#include "platform/core/rect.h"

namespace platform {

class Bitmap;
class ButtonHolds;
class Control;
class Timer;

// What the controls and the timers on a form need of it. A control or timer
// holds its form as this interface alone, so that neither includes the
// form's header; Form implements it.
class FormHost {
public:
    // The clock the form's timers run on, in milliseconds.
    virtual std::uint64_t now_ms() const = 0;
    // A value in the form's scale units as whole pixels; `what` names the
    // property in an error message. Raises InvalidPropertyValue for a value
    // beyond any screen.
    virtual int to_pixels(float value, const char* what) const = 0;
    // Pixels in the form's scale units.
    virtual float from_pixels(int pixels) const = 0;

    // Controls and timers join their form when they are made and leave it
    // when they go. Controls are drawn in the order they joined.
    virtual void add_control(Control* c) = 0;
    virtual void remove_control(Control* c) = 0;
    virtual void add_timer(Timer* t) = 0;
    virtual void remove_timer(Timer* t) = 0;

    // The window's contents, or null before it is first shown.
    virtual Bitmap* frame() = 0;
    // Something was drawn straight into the frame; `r` is in its pixels.
    virtual void frame_drawn(Rect r) = 0;
    // A control drew into a persistent image of its own; `r` is in the
    // frame's pixels. At the next refresh the form asks the control to bring
    // that part to the frame (Control::refresh_from_image).
    virtual void image_drawn(Control* c, Rect r) = 0;
    // A control's place, size, visibility or look changed: everything is
    // repainted at the next refresh.
    virtual void layout_changed() = 0;
    // One control's look changed (not its place): it alone is repainted.
    virtual void repaint_control(Control* c) = 0;

    // The presses held on the buttons of the control array `name` (or of the
    // one button of that name), shared by all of them.
    virtual ButtonHolds& button_holds(const std::string& name) = 0;
    // The device whose key the KeyDown or KeyUp being raised comes from: 0
    // the keyboard, another number a game controller; 0 outside them.
    virtual int key_device() const = 0;

protected:
    ~FormHost() = default;
};

}  // namespace platform
