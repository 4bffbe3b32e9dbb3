/*
 * Keeps a button's pressed look and its mouse handlers in step with the left mouse button and the
 * keys that hold it. Both go through hold and let_go, which work on the record of holds the form
 * gives for the button's name; other mouse buttons go straight to the handlers. For these holds a
 * press is told only when it changes the latest button, and a release only when nothing is held
 * any more. The record changes first, then the look, then a handler runs.
 */
#include "platform/forms/command_button.h"

#include "platform/raster/bevel.h"
#include "platform/text/caption_font.h"

namespace platform {

CommandButton::CommandButton(FormHost& form, std::string name, int index)
    : Control(form, std::move(name), index), holds_(form.button_holds(Name())) {}

// The record keeps plain pointers, and let_go calls the button that latest() returns, so a
// destroyed one must not stay in it. No release is raised.
CommandButton::~CommandButton() { holds_.forget(this); }

void CommandButton::Caption(std::string text) {
    caption_ = std::move(text);
    form().repaint_control(this);
}

void CommandButton::Font(const FontSpec& font) {
    font_ = font;
    caption_font_.reset();
    // The flag is separate from the pointer because null is also a valid outcome of a lookup.
    font_found_ = false;
    form().repaint_control(this);
}

const CaptionFont* CommandButton::caption_font() {
    // Looked up once per font, not at every press and release.
    if (!font_found_) {
        caption_font_ = CaptionFont::find(font_.name, font_.size, font_.bold,
                                          std::string(language_for_charset(font_.charset)));
        // Set even when no font was found, so that the search is not repeated at each paint; the
        // button is then drawn without its caption.
        font_found_ = true;
    }
    return caption_font_.get();
}

void CommandButton::prepare_caption() {
    if (const CaptionFont* font = caption_font()) font->prepare(caption_);
}

// A negative Index() reaches the handlers as 0; 3 stays 3.
std::int16_t CommandButton::array_index() const { return static_cast<std::int16_t>(Index() < 0 ? 0 : Index()); }

void CommandButton::update_look() {
    // A key presses the button wherever the pointer is, the mouse only with the pointer over it.
    const bool p = holds_.held_by_key(this) || (left_held_ && pointer_over_);
    if (p == pressed_) return;
    pressed_ = p;
    form().repaint_control(this);
}

template <class Raise>
void CommandButton::hold(Holder holder, Raise raise) {
    // A press repeated by the same holder, as a key's auto-repeat would make it, is neither
    // recorded nor told twice.
    if (holds_.holds(this, holder)) return;
    // Has to be read before add, after which this button is the latest in any case. A key pressed
    // on a button that the mouse already holds as the latest thus raises nothing.
    const bool latest_already = holds_.latest() == this;
    holds_.add(this, holder);
    update_look();
    if (!latest_already) raise();
}

template <class Raise>
void CommandButton::let_go(Holder holder, int shift, Raise raise) {
    // A release whose press is not on record, say after forget, does nothing.
    if (!holds_.holds(this, holder)) return;
    const CommandButton* before = holds_.latest();
    holds_.remove(this, holder);
    update_look();
    // With A pressed and then B, letting go of B raises MouseDown on A, and letting go of A after
    // that raises its MouseUp. Letting go of A first raises nothing, as B stays the latest.
    CommandButton* after = holds_.latest();
    if (!after) raise();
    else if (after != before) after->raise_at_middle(DisplayEvent::Kind::MouseDown, shift);
}

void CommandButton::mouse(DisplayEvent::Kind kind, int button, int shift, int x, int y) {
    const Rect o = outer_rect();
    const float fx = form().from_pixels(x - o.x);
    const float fy = form().from_pixels(y - o.y);
    const std::int16_t index = array_index();
    const auto b = static_cast<std::int16_t>(button);
    const auto s = static_cast<std::int16_t>(shift);
    // Wraps a handler with this event's values, to be called later or not at all. It captures
    // locals by reference, so it must not outlive this call.
    const auto raise = [&](const MouseHandler& handler) {
        return [&] {
            if (handler) handler(index, b, s, fx, fy);
        };
    };
    switch (kind) {
        case DisplayEvent::Kind::MouseDown:
            if (button != kLeftButton) return raise(OnMouseDown)();
            left_held_ = true;
            // A captured button can take a press made over another control;
            // it looks pressed only with the pointer over it.
            pointer_over_ = o.contains(x, y);
            hold({Holder::Kind::Mouse}, raise(OnMouseDown));
            break;
        case DisplayEvent::Kind::MouseUp:
            if (button != kLeftButton) return raise(OnMouseUp)();
            // Cleared before let_go, whose update_look reads it; otherwise the button would stay
            // pressed.
            left_held_ = false;
            let_go({Holder::Kind::Mouse}, shift, raise(OnMouseUp));
            break;
        case DisplayEvent::Kind::MouseMove:
            // A held button pops up while the pointer is off it, as desktop
            // buttons do; it still gets the release.
            if (left_held_) {
                pointer_over_ = o.contains(x, y);
                update_look();
            }
            break;
        default:
            break;
    }
}

// The device is part of the holder, so the form must name the same one at the release, or let_go
// finds no such hold.
void CommandButton::press_by_key(int shift) {
    hold({Holder::Kind::Key, form().key_device()}, [&] { raise_at_middle(DisplayEvent::Kind::MouseDown, shift); });
}

void CommandButton::release_by_key(int shift) {
    let_go({Holder::Kind::Key, form().key_device()}, shift,
           [&] { raise_at_middle(DisplayEvent::Kind::MouseUp, shift); });
}

// Keys, and a button that becomes the latest again, have no pointer position, so the middle stands
// in. It is halved in whole pixels before conversion: a width of 75 gives 37.
void CommandButton::raise_at_middle(DisplayEvent::Kind kind, int shift) {
    const Rect o = outer_rect();
    const MouseHandler& handler = kind == DisplayEvent::Kind::MouseDown ? OnMouseDown : OnMouseUp;
    if (handler)
        handler(array_index(), static_cast<std::int16_t>(kLeftButton),
                static_cast<std::int16_t>(shift), form().from_pixels(o.w / 2), form().from_pixels(o.h / 2));
}

void CommandButton::paint(Bitmap& frame) {
    if (!Visible()) return;
    const Rect o = outer_rect();
    frame.fill_rect(o, kButtonFace);
    draw_bevel(frame, o, pressed_ ? Bevel::Pressed : Bevel::Raised);
    if (caption_.empty()) return;
    const CaptionFont* font = caption_font();
    if (!font) return;
    // A pressed caption moves one pixel down and right with the face.
    const int shift = pressed_ ? 1 : 0;
    // For an outer rectangle of {10, 10, 80, 30} the pressed face is {13, 13, 76, 26}; cut to the
    // unshifted inside it becomes {13, 13, 75, 25}, which keeps the caption off the bevel.
    const Rect face{o.x + 2 + shift, o.y + 2 + shift, o.w - 4, o.h - 4};
    font->draw_centred(frame, face.intersected({o.x + 2, o.y + 2, o.w - 4, o.h - 4}), caption_, kBlack);
}

}  // namespace platform
