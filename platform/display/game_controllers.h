#pragma once

#include <deque>
#include <map>

#include "platform/display/display.h"

struct _SDL_GameController;
union SDL_Event;

namespace platform {

// The game controllers SDL finds, plugged in at any time, as keys: the d-pad
// and the left stick hold the arrow keys down (the stick beyond a dead zone
// of a quarter of its travel, on each axis by itself), and B and Back press
// Escape. Each controller's d-pad and stick are devices of their own
// (DisplayEvent::device: 2 n + 1 and 2 n + 2 for SDL's instance n), so that
// what each holds is let go by itself; a controller pulled out lets go of
// everything it held.
class GameControllers {
public:
    GameControllers() = default;
    GameControllers(const GameControllers&) = delete;
    GameControllers& operator=(const GameControllers&) = delete;

    // Starts SDL's game controller subsystem; nothing happens if it cannot.
    void start();
    // Closes every controller and ends the subsystem.
    void stop();
    // Follows a controller event of SDL's, adding the key events it means
    // to `out`.
    void follow(const SDL_Event& event, std::deque<DisplayEvent>& out);

    // The device numbers of a controller's d-pad and stick.
    static int pad_device(int instance) { return 2 * instance + 1; }
    static int stick_device(int instance) { return 2 * instance + 2; }

    // Travel of the stick, of 32767, within which it holds nothing.
    static constexpr int kDeadZone = 8192;

private:
    struct Controller {
        _SDL_GameController* handle = nullptr;
        int held_x = 0;  // the key the stick holds across: 0, kKeyLeft or kKeyRight
        int held_y = 0;  // down: 0, kKeyUp or kKeyDown
        int buttons = 0;  // the keys of the buttons held, by bit of the button
    };
    void add(int device_index);
    void remove(int instance, std::deque<DisplayEvent>& out);
    void button(int instance, int button, bool down, std::deque<DisplayEvent>& out);
    void axis(int instance, int axis, int value, std::deque<DisplayEvent>& out);

    bool started_ = false;
    std::map<int, Controller> controllers_;  // by SDL's instance id
};

}  // namespace platform
