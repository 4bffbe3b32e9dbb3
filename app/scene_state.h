#pragma once

#include <cstdint>

// The form's variables: the world, the view, the scroll offset, the sprite
// box and the direction of movement. Positions and sizes are pixels held in
// single precision and never rounded to whole pixels; the steps are -1, 0
// or +1. Everything is zero until start-up gives it its values.
struct SceneState {
    float MapWidth = 0;    // width of the world bitmap
    float MapHeight = 0;   // height of the world bitmap
    float ViewWidth = 0;   // client width of the view (350)
    float ViewHeight = 0;  // client height of the view (180)
    float OffsetX = 0;     // world x shown at the view's left edge
    float OffsetY = 0;     // world y shown at the view's top edge
    float BoxWidth = 0;    // sprite width + 8
    float BoxHeight = 0;   // sprite height + 8
    float BoxX = 0;        // left of the sprite box in the view
    float BoxY = 0;        // top of the sprite box in the view
    std::int16_t StepY = 0;  // -1 up, 0 none, +1 down
    std::int16_t StepX = 0;  // -1 left, 0 none, +1 right
};
