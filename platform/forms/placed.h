#pragma once

#include <optional>

#include "platform/core/rect.h"

namespace platform {

// The Left, Top, Width and Height properties and the Move method of what
// has a place of its own, a form on the screen or a control on a form. They
// read and write in the units of what holds it and are kept as a rectangle
// of whole pixels, as a window system keeps them.
class Placed {
public:
    float Left() const { return place_from_pixels(place().x); }
    float Top() const { return place_from_pixels(place().y); }
    float Width() const { return place_from_pixels(place().w); }
    float Height() const { return place_from_pixels(place().h); }
    void Left(float v) { Move(v); }
    void Top(float v) { Move(Left(), v); }
    void Width(float v) { Move(Left(), Top(), v); }
    void Height(float v) { Move(Left(), Top(), Width(), v); }
    // Values left out stay as they are. Each value is turned into pixels in
    // the order left, top, width, height; the first that cannot be raises.
    void Move(float left, std::optional<float> top = {}, std::optional<float> width = {},
              std::optional<float> height = {});

protected:
    ~Placed() = default;

private:
    // The place and size, in pixels of what holds it.
    virtual Rect place() const = 0;
    // A value in the units the properties read in as whole pixels, `what`
    // naming the property in an error message; and pixels in those units.
    virtual int place_to_pixels(float value, const char* what) const = 0;
    virtual float place_from_pixels(int pixels) const = 0;
    // Takes the place and size that Move worked out: checks them and keeps
    // them, or raises.
    virtual void move_to(Rect r) = 0;
};

}  // namespace platform
