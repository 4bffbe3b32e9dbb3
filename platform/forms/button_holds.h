#pragma once

#include <algorithm>
#include <vector>

namespace platform {

class CommandButton;

// What holds a command button down: the left mouse button, or a key of an
// input device (0 the keyboard; a game controller has a number of its own).
struct Holder {
    enum class Kind { Mouse, Key };
    Kind kind = Kind::Mouse;
    int device = 0;  // for Key
    friend bool operator==(const Holder&, const Holder&) = default;
};

// The presses still held on the buttons of one control array, in the order
// they were made. The latest of them is the one the array's handlers were
// last told of: a press makes its button the latest, and when the latest is
// let go the latest of those still held takes its place.
class ButtonHolds {
public:
    bool holds(const CommandButton* button, Holder holder) const {
        return std::any_of(holds_.begin(), holds_.end(),
                           [&](const Hold& h) { return h.button == button && h.holder == holder; });
    }
    // Whether anything but the mouse holds `button`.
    bool held_by_key(const CommandButton* button) const {
        return std::any_of(holds_.begin(), holds_.end(),
                           [button](const Hold& h) { return h.button == button && h.holder.kind == Holder::Kind::Key; });
    }
    // The button of the latest press still held, or null.
    const CommandButton* latest() const { return holds_.empty() ? nullptr : holds_.back().button; }
    CommandButton* latest() { return holds_.empty() ? nullptr : holds_.back().button; }

    void add(CommandButton* button, Holder holder) { holds_.push_back({button, holder}); }
    void remove(const CommandButton* button, Holder holder) {
        std::erase_if(holds_, [&](const Hold& h) { return h.button == button && h.holder == holder; });
    }
    // A button that leaves its form lets go of everything it held.
    void forget(const CommandButton* button) {
        std::erase_if(holds_, [button](const Hold& h) { return h.button == button; });
    }

private:
    struct Hold {
        CommandButton* button;
        Holder holder;
    };
    std::vector<Hold> holds_;
};

}  // namespace platform
