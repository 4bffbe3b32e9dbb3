#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/forms/button_holds.h"
#include "platform/forms/control.h"

namespace platform {

class CaptionFont;

// A font as a control asks for it. The character set tells which language's
// glyphs the font must have (136 is Traditional Chinese).
struct FontSpec {
    std::string name = "MS Sans Serif";
    float size = 8.0f;  // points
    bool bold = false;
    int charset = 0;
};

// A command button: a raised 3-D face with a caption, which looks pressed
// while the left mouse button holds it. It reports presses and releases of
// any mouse button; the button that took a press receives the matching
// release even when the pointer has left it. A key that stands for the
// button can hold it down too (press_by_key).
//
// The buttons of one control array share their holds: the left button and
// the keys of every device may hold several of them at once, and the array's
// handlers hear of the latest press still held. MouseDown comes with every
// press that makes its button the latest, as with every left press when the
// mouse alone is used; letting go of the latest raises MouseDown for the
// latest still held, when that is another button; letting go of the last
// raises MouseUp. A press on the button that is already the latest changes
// nothing but its look.
class CommandButton : public Control {
public:
    // index: the element of a control array, or -1.
    CommandButton(FormHost& form, std::string name, int index = -1);
    ~CommandButton() override;

    const std::string& Caption() const { return caption_; }
    void Caption(std::string text);
    const FontSpec& Font() const { return font_; }
    void Font(const FontSpec& font);

    // Handlers of MouseDown and MouseUp: index, button (1 left, 2 right,
    // 4 middle), shift (1 shift, 2 ctrl, 4 alt), and x, y in the form's scale
    // units from the button's top-left corner.
    using MouseHandler = std::function<void(std::int16_t index, std::int16_t button, std::int16_t shift, float x, float y)>;
    MouseHandler OnMouseDown;
    MouseHandler OnMouseUp;

    // Holds the button down by a key of the device whose KeyDown is being
    // raised (FormHost::key_device), as the left mouse button does: it looks
    // pressed, and its MouseDown and MouseUp come with the left button at its
    // middle, as the array's holds decide (see above). A press by a device
    // that already holds it, and a release by one that does not, change
    // nothing.
    void press_by_key(int shift);
    void release_by_key(int shift);

    // Whether the button shows its pressed face: while a key holds it, or
    // the left button does with the pointer over it.
    bool pressed() const { return pressed_; }

private:
    void paint(Bitmap& frame) override;
    void prepare_caption() override;
    bool wants_mouse() const override { return true; }
    void mouse(DisplayEvent::Kind kind, int button, int shift, int x, int y) override;

    // Shows the pressed face while the key holds the button, or the left
    // button does with the pointer over it.
    void update_look();
    // The index the handlers are given: 0 for a single button.
    std::int16_t array_index() const;
    // A hold begins or ends; `raise` raises the button's own MouseDown or
    // MouseUp, if the holds call for it.
    template <class Raise>
    void hold(Holder holder, Raise raise);
    template <class Raise>
    void let_go(Holder holder, int shift, Raise raise);
    // Raises MouseDown or MouseUp with the left button at the middle.
    void raise_at_middle(DisplayEvent::Kind kind, int shift);
    // The font of the caption, or null when there is none.
    const CaptionFont* caption_font();

    std::string caption_;
    FontSpec font_;
    std::shared_ptr<CaptionFont> caption_font_;
    bool font_found_ = false;
    ButtonHolds& holds_;
    bool left_held_ = false;
    bool pointer_over_ = false;
    bool pressed_ = false;
};

}  // namespace platform
