// Game controllers on the SDL display, made by SDL's virtual joysticks: the
// d-pad and the left stick hold the arrow keys, B and Back press Escape,
// each controller's d-pad and stick are devices of their own, and a
// controller pulled out lets go of what it held.

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/display/game_controllers.h"
#include "platform/display/sdl_display.h"
#include "tests/support/xvfb.h"

namespace {

using platform::DisplayEvent;
using platform::GameControllers;
using platform::kKeyDown;
using platform::kKeyEscape;
using platform::kKeyLeft;
using platform::kKeyRight;
using platform::kKeyUp;

// A key event as the display tells it: down or up, the key, the device.
struct Key {
    // Equality compares all three members, so an expected list checks the direction, the key, the
    // device and the order of the events at once.
    bool down;
    int key;
    int device;
    friend bool operator==(const Key&, const Key&) = default;
};

// GoogleTest finds this by argument-dependent lookup and prints a failed list with it. The right
// arrow pressed on device 4 reads "down 39 of 4".
void PrintTo(const Key& k, std::ostream* os) {
    *os << (k.down ? "down " : "up ") << k.key << " of " << k.device;
}

// A controller as SDL's virtual joystick driver makes one: every button and
// axis of a game controller.
class VirtualController {
public:
    // Attaching gives only a position in SDL's list of joysticks, and opening that position gives
    // the handle that button() and axis() write through. Either step failing throws, so a
    // constructed controller has an open handle.
    VirtualController() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual controller";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) throw std::runtime_error(std::string("no virtual joystick: ") + SDL_GetError());
        joystick_ = SDL_JoystickOpen(index);
        if (!joystick_) throw std::runtime_error(std::string("cannot open it: ") + SDL_GetError());
        // Positions shift as other controllers come and go, but the instance id stays with the
        // device. The device numbers and unplug() therefore go by the id.
        instance_ = SDL_JoystickInstanceID(joystick_);
    }
    // The controllers are locals of a test's body, so they are unplugged while the fixture's
    // display still exists.
    ~VirtualController() { unplug(); }
    // SDL applies the new state at its next joystick update, not in this call. A test therefore
    // sets a state and then waits on the display to see its effect.
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    void axis(SDL_GameControllerAxis a, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick_, a, value); }
    // The handle doubles as the sign of being plugged in: once it is null a further call does
    // nothing, so the destructor may follow an explicit unplug.
    void unplug() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        // The position is looked up afresh by id, as it may have changed since attaching. Ids are
        // unique, so the loop detaches one device at most, even though it runs on after a match.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == instance_) SDL_JoystickDetachVirtual(i);
    }
    int pad() const { return GameControllers::pad_device(instance_); }
    int stick() const { return GameControllers::stick_device(instance_); }

private:
    SDL_Joystick* joystick_ = nullptr;
    int instance_ = -1;
};

class Controllers : public test_support::XvfbTest {
protected:
    void SetUp() override {
        display = std::make_unique<platform::SdlDisplay>(1);
        display->show({"controllers", 10, 10, 40, 30});
        const platform::Bitmap frame(40, 30);
        const platform::Rect all = frame.bounds();
        display->present(frame, std::span(&all, 1));
    }

    // The key events the display tells within a while, or until `n` came.
    std::vector<Key> keys(std::size_t n) {
        std::vector<Key> got;
        // The deadline is an absolute time, set once for the whole call, so events that are
        // skipped do not lengthen the wait.
        const std::uint64_t deadline = display->now_ms() + 3000;
        // Returning as soon as n have come leaves later events queued. A key told twice is not
        // lost: it turns up first in the next call and fails that comparison.
        while (got.size() < n)
            if (const auto e = display->wait_event(deadline)) {
                if (e->kind == DisplayEvent::Kind::KeyDown || e->kind == DisplayEvent::Kind::KeyUp)
                    got.push_back({e->kind == DisplayEvent::Kind::KeyDown, e->key, e->device});
            } else {
                // A list shorter than n goes back to the caller, whose comparison then fails and
                // prints what did come.
                break;
            }
        return got;
    }
    // The key events within a short while, none expected (and the display
    // takes in what it is told meanwhile: a controller plugged in).
    std::vector<Key> no_more_keys() {
        // Unlike keys(), this does not stop at a key: it reads on until a wait comes back empty,
        // which also clears leftovers before the next step.
        std::vector<Key> got;
        const std::uint64_t deadline = display->now_ms() + 200;
        while (const auto e = display->wait_event(deadline))
            if (e->kind == DisplayEvent::Kind::KeyDown || e->kind == DisplayEvent::Kind::KeyUp)
                got.push_back({e->kind == DisplayEvent::Kind::KeyDown, e->key, e->device});
        return got;
    }

    std::unique_ptr<platform::SdlDisplay> display;
};

TEST_F(Controllers, TheDpadHoldsTheArrowKeysAndBAndBackPressEscape) {
    VirtualController c;
    EXPECT_EQ(no_more_keys(), std::vector<Key>{}) << "plugged in";
    struct Case {
        SDL_GameControllerButton button;
        int key;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kKeyLeft}, {SDL_CONTROLLER_BUTTON_DPAD_UP, kKeyUp},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kKeyRight}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kKeyDown},
        {SDL_CONTROLLER_BUTTON_B, kKeyEscape}, {SDL_CONTROLLER_BUTTON_BACK, kKeyEscape},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(k.button));
        c.button(k.button, true);
        EXPECT_EQ(keys(1), (std::vector<Key>{{true, k.key, c.pad()}}));
        c.button(k.button, false);
        EXPECT_EQ(keys(1), (std::vector<Key>{{false, k.key, c.pad()}}));
    }
    c.button(SDL_CONTROLLER_BUTTON_A, true);
    c.button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_EQ(no_more_keys(), std::vector<Key>{}) << "A means nothing";
}

TEST_F(Controllers, TheLeftStickHoldsBeyondItsDeadZone) {
    VirtualController c;
    EXPECT_EQ(no_more_keys(), std::vector<Key>{}) << "plugged in";
    const int s = c.stick();
    // The values span a signed 16-bit range, negative to the left and up. At -20000 the stick is
    // well past the dead zone, so Left goes down.
    c.axis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
    EXPECT_EQ(keys(1), (std::vector<Key>{{true, kKeyLeft, s}}));
    // Limits are taken from kDeadZone so that they follow a change of it; 100 inside the edge is
    // enough to let go.
    c.axis(SDL_CONTROLLER_AXIS_LEFTX, -GameControllers::kDeadZone + 100);
    EXPECT_EQ(keys(1), (std::vector<Key>{{false, kKeyLeft, s}})) << "back within the dead zone";
    c.axis(SDL_CONTROLLER_AXIS_LEFTX, GameControllers::kDeadZone - 100);
    EXPECT_EQ(no_more_keys(), std::vector<Key>{}) << "within the dead zone";
    c.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_EQ(keys(1), (std::vector<Key>{{true, kKeyRight, s}}));
    // The list is compared in order: Right must go up before Left goes down, or a program would
    // for a moment see both held.
    c.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    EXPECT_EQ(keys(2), (std::vector<Key>{{false, kKeyRight, s}, {true, kKeyLeft, s}})) << "across in one move";
    // LEFTX is still at -32768 here, so Left stays held while Down joins it, with no release in
    // between.
    c.axis(SDL_CONTROLLER_AXIS_LEFTY, 20000);
    EXPECT_EQ(keys(1), (std::vector<Key>{{true, kKeyDown, s}})) << "each axis by itself";
    c.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    EXPECT_EQ(no_more_keys(), std::vector<Key>{}) << "the right stick means nothing";
}

TEST_F(Controllers, EachControllerIsItsOwnAndOnePulledOutLetsGo) {
    VirtualController first;
    VirtualController second;
    EXPECT_EQ(no_more_keys(), std::vector<Key>{}) << "plugged in";
    EXPECT_NE(first.pad(), second.pad());
    EXPECT_NE(first.pad(), first.stick());
    first.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_EQ(keys(1), (std::vector<Key>{{true, kKeyRight, first.pad()}}));
    // Right is already held by the first controller, yet the second one's press is told too, under
    // its own device number.
    second.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_EQ(keys(1), (std::vector<Key>{{true, kKeyRight, second.pad()}}));
    first.axis(SDL_CONTROLLER_AXIS_LEFTY, -20000);
    EXPECT_EQ(keys(1), (std::vector<Key>{{true, kKeyUp, first.stick()}}));
    const int pad = first.pad(), stick = first.stick();
    first.unplug();
    // One key is held by the d-pad and one by the stick, so pulling the controller out must yield
    // two releases.
    std::vector<Key> let_go = keys(2);
    // Sorting by device makes the comparison independent of the order of release. The expected
    // list names the pad first, so it counts on a controller's pad number being below its stick
    // number.
    std::sort(let_go.begin(), let_go.end(), [](const Key& a, const Key& b) { return a.device < b.device; });
    EXPECT_EQ(let_go, (std::vector<Key>{{false, kKeyRight, pad}, {false, kKeyUp, stick}})) << "in any order";
    // This also shows that the second controller's Right, still held, was not released along with
    // the first one's.
    EXPECT_EQ(no_more_keys(), std::vector<Key>{}) << "each let go once";
    second.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    EXPECT_EQ(keys(1), (std::vector<Key>{{false, kKeyRight, second.pad()}})) << "the other goes on";
}

}  // namespace
