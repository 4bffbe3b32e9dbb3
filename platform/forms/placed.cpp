/*
 * Changes a copy of the current rectangle and hands it over once, so a value that raises on
 * conversion leaves the place untouched.
 */
#include "platform/forms/placed.h"

namespace platform {

void Placed::Move(float left, std::optional<float> top, std::optional<float> width, std::optional<float> height) {
    Rect r = place();
    r.x = place_to_pixels(left, "Left");
    if (top) r.y = place_to_pixels(*top, "Top");
    if (width) r.w = place_to_pixels(*width, "Width");
    if (height) r.h = place_to_pixels(*height, "Height");
    move_to(r);
}

}  // namespace platform
