#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "platform/display/display.h"

namespace platform {

// The browser's input as the runtime's one mouse and its keys: what the web
// page's canvas display makes of pointer and key events, kept apart from the
// page so that it is plain C++.
//
// Pointers (a mouse, a pen, each finger on a touch screen) come with the
// buttons they hold, by the DOM's bits, which are the runtime's (1 left,
// 2 right, 4 middle; others are dropped). A finger in contact holds the left
// button. The runtime has one mouse, so of the pointers holding buttons the
// one pressed last is the mouse: a second finger releases what the first
// held and presses where it lands, and lifted, hands the mouse back to the
// first finger, pressed again where that is now. Button changes of the
// mouse pointer (a second button pressed with the first held) are presses
// and releases of their own.
//
// Keys are the runtime's (the arrows and Escape) with no Ctrl, Alt or Meta:
// those combinations are the browser's shortcuts. A key is reported once when
// it goes down and once when it comes up; its auto-repeat is not.
//
// When the page loses the focus or is hidden, every held key and button is
// released, for the browser then sends their releases elsewhere or never.
class PageInput {
public:
    // The keys held with these are the browser's.
    struct Modifiers {
        bool shift = false;
        bool ctrl = false;
        bool alt = false;
        bool meta = false;
    };

    // A pointer went down on the canvas, holding `buttons`, at (x, y) in the
    // canvas's pixels.
    void pointer_down(int id, int buttons, int x, int y, Modifiers m);
    // A pointer moved, or changed the buttons it holds (0 when it let go).
    void pointer_move(int id, int buttons, int x, int y, Modifiers m);
    // A pointer let go of its last button: a move to (x, y) holding
    // `buttons` (0), for a pointer that holds any.
    void pointer_up(int id, int buttons, int x, int y, Modifiers m);
    // The browser took the pointer over (a gesture, a lost capture): what it
    // held is released where it last was.
    void pointer_cancel(int id);

    // `key` is the runtime's code (kKeyLeft, ...), 0 for any other key.
    // Returns whether the key is the program's, so that the browser should
    // not act on it too (scroll, for an arrow).
    bool key_down(int key, bool repeat, Modifiers m);
    bool key_up(int key, Modifiers m);

    // The page lost the focus or went out of sight.
    void release_all();

    // The oldest event not yet taken, or nothing.
    std::optional<DisplayEvent> next();

private:
    struct Pointer {
        int id = 0;
        int buttons = 0;
        int x = 0;
        int y = 0;
    };
    void press(const Pointer& p, int buttons, int shift);
    void release(const Pointer& p, int buttons, int shift);
    void drop(std::vector<Pointer>::iterator it, int shift);

    std::vector<Pointer> held_;  // pointers holding buttons, in the order they went down
    std::vector<int> keys_;      // keys held, in the order they went down
    std::deque<DisplayEvent> events_;
};

}  // namespace platform
