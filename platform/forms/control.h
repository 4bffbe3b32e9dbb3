#pragma once

#include <string>

#include "platform/core/rect.h"
#include "platform/display/display.h"
#include "platform/forms/form_host.h"
#include "platform/forms/placed.h"
#include "platform/raster/bitmap.h"

namespace platform {

// What every control placed on a form has: a name (and an index within a
// control array), a place and size, and whether it is shown. Place and size
// (Left, Top, Width, Height and Move, from Placed) read and write in the
// form's scale units and are held as whole pixels of the form's client area;
// a negative size is refused.
class Control : public Placed {
public:
    Control(FormHost& form, std::string name, int index = -1);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return name_; }
    // The index within its control array, or -1 for a single control.
    int Index() const { return index_; }

    bool Visible() const { return visible_; }
    void Visible(bool v);

    // Place and size in the form's client pixels.
    Rect outer_rect() const { return rect_; }

protected:
    FormHost& form() const { return form_; }
    // Sets the outer rectangle; the form repaints when it changes.
    void set_outer(Rect r);
    // Told after the outer size changed.
    virtual void resized() {}

private:
    // The place in the form's client pixels, in the form's units (see Placed).
    Rect place() const override { return rect_; }
    int place_to_pixels(float value, const char* what) const override { return form_.to_pixels(value, what); }
    float place_from_pixels(int pixels) const override { return form_.from_pixels(pixels); }
    void move_to(Rect r) override;

    // What the form does with the controls on it; Form is the only caller.
    friend class Form;
    // Draws the control's whole look into the form's frame.
    virtual void paint(Bitmap& frame) = 0;
    // After a full repaint: raises the control's Paint event, where it has one.
    virtual void raise_paint() {}
    // Renders the control's caption as it stands, so that painting it later
    // needs no font library (FontLibrary::release).
    virtual void prepare_caption() {}
    // Whether mouse presses on the control go to it (rather than through it).
    virtual bool wants_mouse() const { return false; }
    // A mouse event for this control; x, y are in the form's client pixels.
    virtual void mouse(DisplayEvent::Kind, int /*button*/, int /*shift*/, int /*x*/, int /*y*/) {}
    // A control that keeps a persistent image of its own, and reported a part
    // of it drawn (FormHost::image_drawn), brings the part `r` (in the frame's
    // pixels) to the frame, and returns what of the frame must reach the
    // screen for it.
    virtual Rect refresh_from_image(Bitmap& /*frame*/, Rect /*r*/) { return {}; }

    FormHost& form_;
    std::string name_;
    int index_;
    Rect rect_;
    bool visible_ = true;
};

}  // namespace platform
