#pragma once

#include "platform/core/rect.h"
#include "platform/core/scale.h"

namespace platform {

// The ScaleMode property of what has a client area of its own, a form or a
// picture box, and the size of that area measured in it: ScaleWidth and
// ScaleHeight. A new one measures in twips.
class Scaled {
public:
    int ScaleMode() const { return static_cast<int>(mode_); }
    // Raises InvalidPropertyValue for a number the runtime offers no scale for.
    void ScaleMode(int mode);
    float ScaleWidth() const { return in_units(client_rect().w); }
    float ScaleHeight() const { return in_units(client_rect().h); }

protected:
    ~Scaled() = default;

    // How many scale units make one pixel.
    double units_per_pixel() const { return ::platform::units_per_pixel(mode_); }
    // Pixels in scale units, checked as f32() checks.
    float in_units(int pixels) const;

private:
    // The client area, in pixels: what ScaleWidth and ScaleHeight measure.
    virtual Rect client_rect() const = 0;

    ::platform::ScaleMode mode_ = ::platform::ScaleMode::Twips;
};

}  // namespace platform
