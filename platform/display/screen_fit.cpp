#include "platform/display/screen_fit.h"

#include <algorithm>

namespace platform {

namespace {

// The start of a run of `length` moved into [low, low + room): as little as
// it takes, and to `low` where it is longer than the room.
int kept_within(int start, int length, int low, int room) {
    if (length >= room) return low;
    return std::clamp(start, low, low + room - length);
}

}  // namespace

int fitting_scale(int most, int width, int height, const Insets& border, Rect usable) {
    for (int s = most; s > 1; --s)
        if (width * s + border.left + border.right <= usable.w && height * s + border.top + border.bottom <= usable.h)
            return s;
    return 1;
}

Rect kept_on_screen(Rect client, const Insets& border, Rect usable) {
    const int outer_x = kept_within(client.x - border.left, client.w + border.left + border.right, usable.x, usable.w);
    const int outer_y = kept_within(client.y - border.top, client.h + border.top + border.bottom, usable.y, usable.h);
    return {outer_x + border.left, outer_y + border.top, client.w, client.h};
}

}  // namespace platform
