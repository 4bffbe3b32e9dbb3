#pragma once

#include <cstdint>
#include <string>

class frmBase;

// What a learner uses to study the demonstration, reached by keys and none
// of it the form's own behaviour: started plainly, nothing here is on, and
// the window is exactly the form's; each part switched off gives it back.
//
// Time: Space stops and restarts the tick (an arrow held stays held, and
// nothing moves meanwhile); while stopped, each press of an arrow runs one
// tick that way and "." one more in the last direction. "-" and "+" make
// the tick 2, 4, 8 or 16 times longer and back. The window's title says so
// after the form's own caption.
class Study {
public:
    explicit Study(frmBase& form) : form_(form) {}

    // A key went down in the window. Returns whether it was one of the
    // study's own keys, which the form then does not see.
    bool key_down(int key);
    // The left button (or its key) pressed an arrow, and its handler ran.
    void arrow_pressed();

    bool paused() const { return paused_; }
    // How many times the tick's interval is longer than the form's: 1 to 16.
    int slowness() const { return slowness_; }

private:
    void toggle_pause();
    void step();
    void slow_down();
    void speed_up();
    void set_slowness(int slowness);
    void show_in_title();

    frmBase& form_;
    bool paused_ = false;
    int slowness_ = 1;
    std::int32_t own_interval_ = 0;  // the form's interval, before any slowing
    std::string own_caption_;        // the form's caption, before any note
    bool caption_kept_ = false;
};
