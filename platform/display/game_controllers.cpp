/*
 * Turns SDL's game controller events into the runtime's key events. follow() passes each event by
 * its type to the method that opens, closes or updates a controller, which is kept under its
 * instance id. What a controller holds is remembered there, so a report that changes nothing adds
 * no event, and unplugging can release what is still held. stop() closes the controllers without
 * queueing such releases.
 */
#include "platform/display/game_controllers.h"

#include <SDL.h>

namespace platform {

namespace {

// The key a button stands for, or 0.
int key_of_button(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return kKeyLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return kKeyUp;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return kKeyRight;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return kKeyDown;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK: return kKeyEscape;
        default: return 0;
    }
}

DisplayEvent key_event(bool down, int key, int device) {
    return {.kind = down ? DisplayEvent::Kind::KeyDown : DisplayEvent::Kind::KeyUp, .key = key, .device = device};
}

// The key a stick's position on one axis holds: `low` below the dead zone,
// `high` above it, else none.
int held_by(int value, int low, int high) {
    // Both limits are strict: 8192 and -8192 still hold nothing, 8193 gives `high`.
    if (value < -GameControllers::kDeadZone) return low;
    if (value > GameControllers::kDeadZone) return high;
    return 0;
}

}  // namespace

void GameControllers::start() {
    if (started_) return;
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void GameControllers::stop() {
    for (auto& [instance, c] : controllers_) SDL_GameControllerClose(c.handle);
    controllers_.clear();
    // SDL counts the starts of a subsystem, so only a start that succeeded is undone here.
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

void GameControllers::follow(const SDL_Event& event, std::deque<DisplayEvent>& out) {
    switch (event.type) {
        // `which` is a device index here but an instance id in the events below; add() gets the
        // one from the other.
        case SDL_CONTROLLERDEVICEADDED: add(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: remove(event.cdevice.which, out); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            button(event.cbutton.which, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN, out);
            break;
        case SDL_CONTROLLERAXISMOTION: axis(event.caxis.which, event.caxis.axis, event.caxis.value, out); break;
        default: break;
    }
}

void GameControllers::add(int device_index) {
    SDL_GameController* handle = SDL_GameControllerOpen(device_index);
    if (!handle) return;
    const int instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
    // SDL counts the opens of a device, so this close undoes only the second open and the stored
    // handle stays usable.
    if (controllers_.contains(instance)) return SDL_GameControllerClose(handle);
    controllers_[instance].handle = handle;
}

void GameControllers::remove(int instance, std::deque<DisplayEvent>& out) {
    const auto it = controllers_.find(instance);
    if (it == controllers_.end()) return;
    Controller& c = it->second;
    // button() records only buttons that have a key, so no bit found here gives key 0.
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (c.buttons & (1 << b)) out.push_back(key_event(false, key_of_button(b), pad_device(instance)));
    for (const int key : {c.held_x, c.held_y})
        if (key) out.push_back(key_event(false, key, stick_device(instance)));
    SDL_GameControllerClose(c.handle);
    controllers_.erase(it);
}

void GameControllers::button(int instance, int button, bool down, std::deque<DisplayEvent>& out) {
    const auto it = controllers_.find(instance);
    const int key = key_of_button(button);
    if (it == controllers_.end() || !key || button >= SDL_CONTROLLER_BUTTON_MAX) return;
    int& buttons = it->second.buttons;
    const int bit = 1 << button;
    // A report that agrees with the recorded bit is dropped; past this test the two differ, so
    // flipping the bit stores the new state.
    if (down == ((buttons & bit) != 0)) return;
    buttons ^= bit;
    out.push_back(key_event(down, key, pad_device(instance)));
}

void GameControllers::axis(int instance, int axis, int value, std::deque<DisplayEvent>& out) {
    const auto it = controllers_.find(instance);
    if (it == controllers_.end()) return;
    int* held = nullptr;
    int now = 0;
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
        held = &it->second.held_x;
        now = held_by(value, kKeyLeft, kKeyRight);
    } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
        held = &it->second.held_y;
        now = held_by(value, kKeyUp, kKeyDown);
    } else {
        return;
    }
    if (now == *held) return;
    // The old key goes up before the new one goes down: from -20000 to 20000 the stick gives KeyUp
    // kKeyLeft, then KeyDown kKeyRight. From 9000 to 12000 the key stays the same and nothing is
    // sent.
    if (*held) out.push_back(key_event(false, *held, stick_device(instance)));
    if (now) out.push_back(key_event(true, now, stick_device(instance)));
    *held = now;
}

}  // namespace platform
