/*
 * Turns pointer and key calls into a queue of mouse and key events, which next() hands out oldest
 * first. The last pointer in held_ is the mouse; those before it only have their position and
 * buttons kept up to date, without events. When the mouse passes from one pointer to another, the
 * old one's release is queued before the new one's press, so the reader sees a single mouse.
 */
#include "platform/display/page_input.h"

#include <algorithm>

namespace platform {

namespace {

// Also the order of events when several buttons change at once: 5 gives left, then middle.
constexpr int kButtons[] = {kLeftButton, kRightButton, kMiddleButton};
constexpr int kAllButtons = kLeftButton | kRightButton | kMiddleButton;

int shift_of(PageInput::Modifiers m) {
    return (m.shift ? kShiftMask : 0) | (m.ctrl ? kCtrlMask : 0) | (m.alt ? kAltMask : 0);
}

// Shift is left out, so a key pressed with it still reaches the program.
bool is_shortcut(PageInput::Modifiers m) { return m.ctrl || m.alt || m.meta; }

}  // namespace

void PageInput::press(const Pointer& p, int buttons, int shift) {
    for (const int b : kButtons)
        if (buttons & b) events_.push_back({DisplayEvent::Kind::MouseDown, p.x, p.y, b, shift});
}

void PageInput::release(const Pointer& p, int buttons, int shift) {
    for (const int b : kButtons)
        if (buttons & b) events_.push_back({DisplayEvent::Kind::MouseUp, p.x, p.y, b, shift});
}

// Forgets a pointer that holds nothing any more. When it was the mouse, the
// pointer pressed before it, still held, takes the mouse back.
void PageInput::drop(std::vector<Pointer>::iterator it, int shift) {
    // Asked before the erase, which invalidates the iterator.
    const bool was_mouse = it + 1 == held_.end();
    held_.erase(it);
    if (was_mouse && !held_.empty()) press(held_.back(), held_.back().buttons, shift);
}

void PageInput::pointer_down(int id, int buttons, int x, int y, Modifiers m) {
    buttons &= kAllButtons;
    const auto it = std::find_if(held_.begin(), held_.end(), [id](const Pointer& p) { return p.id == id; });
    if (it != held_.end()) return pointer_move(id, buttons, x, y, m);
    if (!buttons) return;
    const int shift = shift_of(m);
    // Must come before the push_back, while back() is still the old mouse.
    if (!held_.empty()) release(held_.back(), held_.back().buttons, shift);
    held_.push_back({id, buttons, x, y});
    press(held_.back(), buttons, shift);
}

void PageInput::pointer_move(int id, int buttons, int x, int y, Modifiers m) {
    buttons &= kAllButtons;
    const int shift = shift_of(m);
    const auto it = std::find_if(held_.begin(), held_.end(), [id](const Pointer& p) { return p.id == id; });
    if (it == held_.end()) {
        // A pointer passing over the canvas holding nothing; while another
        // holds the mouse, it is not the mouse. Buttons it holds went down
        // off the canvas, or were released by a lost focus: not the
        // program's.
        if (held_.empty() && !buttons) events_.push_back({DisplayEvent::Kind::MouseMove, x, y, 0, shift});
        return;
    }
    const bool is_mouse = it + 1 == held_.end();
    const int before = it->buttons;
    it->x = x;
    it->y = y;
    it->buttons = buttons;
    if (is_mouse) {
        // The move carries the buttons held until now; the changes follow at the new place. From 1
        // to 3 it is a move with 1, then a press of 2.
        events_.push_back({DisplayEvent::Kind::MouseMove, x, y, before, shift});
        press(*it, buttons & ~before, shift);
        release(*it, before & ~buttons, shift);
    }
    // Any release is already queued, so drop() only forgets the pointer and hands the mouse back.
    if (!buttons) drop(it, shift);
}

void PageInput::pointer_up(int id, int buttons, int x, int y, Modifiers m) {
    // Without this check, an unknown pointer's release could be queued as a plain move.
    if (std::any_of(held_.begin(), held_.end(), [id](const Pointer& p) { return p.id == id; }))
        pointer_move(id, buttons, x, y, m);
}

void PageInput::pointer_cancel(int id) {
    const auto it = std::find_if(held_.begin(), held_.end(), [id](const Pointer& p) { return p.id == id; });
    if (it == held_.end()) return;
    // Any other pointer was already released when a later one took the mouse.
    if (it + 1 == held_.end()) release(*it, it->buttons, 0);
    drop(it, 0);
}

bool PageInput::key_down(int key, bool repeat, Modifiers m) {
    if (!key || is_shortcut(m)) return false;
    const bool held = std::find(keys_.begin(), keys_.end(), key) != keys_.end();
    // A held key's repeat queues nothing but is still claimed from the browser; a repeat of a key
    // not held here is not.
    if (repeat || held) return held;
    keys_.push_back(key);
    events_.push_back({.kind = DisplayEvent::Kind::KeyDown, .shift = shift_of(m), .key = key});
    return true;
}

bool PageInput::key_up(int key, Modifiers m) {
    const auto it = std::find(keys_.begin(), keys_.end(), key);
    // Modifiers do not matter here: a key that went down alone must come up even if Ctrl is now
    // held.
    if (!key || it == keys_.end()) return false;
    keys_.erase(it);
    events_.push_back({.kind = DisplayEvent::Kind::KeyUp, .shift = shift_of(m), .key = key});
    return true;
}

void PageInput::release_all() {
    if (!held_.empty()) release(held_.back(), held_.back().buttons, 0);
    held_.clear();
    for (const int key : keys_) events_.push_back({.kind = DisplayEvent::Kind::KeyUp, .key = key});
    keys_.clear();
}

std::optional<DisplayEvent> PageInput::next() {
    if (events_.empty()) return std::nullopt;
    const DisplayEvent e = events_.front();
    events_.pop_front();
    return e;
}

}  // namespace platform
