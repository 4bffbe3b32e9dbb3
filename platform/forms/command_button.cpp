#include "platform/forms/command_button.h"

#include "platform/raster/bevel.h"
#include "platform/text/caption_font.h"

namespace platform {

CommandButton::CommandButton(FormHost& form, std::string name, int index) : Control(form, std::move(name), index) {}

void CommandButton::Caption(std::string text) {
    caption_ = std::move(text);
    form().repaint_control(this);
}

void CommandButton::Font(const FontSpec& font) {
    font_ = font;
    form().repaint_control(this);
}

void CommandButton::set_pressed(bool p) {
    if (p == pressed_) return;
    pressed_ = p;
    form().repaint_control(this);
}

void CommandButton::mouse(DisplayEvent::Kind kind, int button, int shift, int x, int y) {
    const Rect o = outer_rect();
    const float fx = form().from_pixels(x - o.x);
    const float fy = form().from_pixels(y - o.y);
    const auto index = static_cast<std::int16_t>(Index() < 0 ? 0 : Index());
    const auto b = static_cast<std::int16_t>(button);
    const auto s = static_cast<std::int16_t>(shift);
    switch (kind) {
        case DisplayEvent::Kind::MouseDown:
            if (button == kLeftButton) {
                left_held_ = true;
                // A captured button can take a press made over another
                // control; it looks pressed only with the pointer over it.
                set_pressed(o.contains(x, y));
            }
            if (OnMouseDown) OnMouseDown(index, b, s, fx, fy);
            break;
        case DisplayEvent::Kind::MouseUp:
            if (button == kLeftButton) {
                left_held_ = false;
                set_pressed(false);
            }
            if (OnMouseUp) OnMouseUp(index, b, s, fx, fy);
            break;
        case DisplayEvent::Kind::MouseMove:
            // A held button pops up while the pointer is off it, as desktop
            // buttons do; it still gets the release.
            if (left_held_) set_pressed(o.contains(x, y));
            break;
        default:
            break;
    }
}

void CommandButton::paint(Bitmap& frame) {
    if (!Visible()) return;
    const Rect o = outer_rect();
    frame.fill_rect(o, kButtonFace);
    draw_bevel(frame, o, pressed_ ? Bevel::Pressed : Bevel::Raised);
    if (caption_.empty()) return;
    const std::shared_ptr<CaptionFont> font =
        CaptionFont::find(font_.name, font_.size, font_.bold, std::string(language_for_charset(font_.charset)));
    if (!font) return;
    // A pressed caption moves one pixel down and right with the face.
    const int shift = pressed_ ? 1 : 0;
    const Rect face{o.x + 2 + shift, o.y + 2 + shift, o.w - 4, o.h - 4};
    font->draw_centred(frame, face.intersected({o.x + 2, o.y + 2, o.w - 4, o.h - 4}), caption_, kBlack);
}

}  // namespace platform
