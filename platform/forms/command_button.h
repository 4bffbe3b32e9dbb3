#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/control.h"

namespace platform {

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
// release even when the pointer has left it.
class CommandButton : public Control {
public:
    // index: the element of a control array, or -1.
    CommandButton(FormHost& form, std::string name, int index = -1);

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

    // Whether the button shows its pressed face.
    bool pressed() const { return pressed_; }

private:
    void paint(Bitmap& frame) override;
    bool wants_mouse() const override { return true; }
    void mouse(DisplayEvent::Kind kind, int button, int shift, int x, int y) override;

    void set_pressed(bool p);

    std::string caption_;
    FontSpec font_;
    bool left_held_ = false;
    bool pressed_ = false;
};

}  // namespace platform
