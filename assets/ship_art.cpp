#include "ship_art.h"

#include <algorithm>
#include <cmath>

namespace assets {

namespace {

// What each pixel of the ship is made of, decided by shape before colour.
enum class Part {
    Background,
    Fuselage,
    Wing,
    WingTip,
    Canopy,
    Intake,
    Exhaust,
};

// The ship is drawn in a frame where u is the distance from the vertical
// axis (the centre of the sprite) and v the distance from the top, both
// measured at pixel centres, so every shape is symmetric by construction.
struct Point {
    double u;
    double v;
};

Point centre_of(int x, int y) {
    return {std::abs(x + 0.5 - kShipSize / 2.0), y + 0.5};
}

// Half the fuselage's width at height v: a pointed nose, a straight body
// and a slightly narrower tail.
double fuselage_half_width(double v) {
    if (v < 2 || v > 29.6) {
        return -1;
    }
    if (v < 11) {
        return 0.6 + (v - 2) * 0.32;
    }
    if (v < 27) {
        return 3.5;
    }
    return 3.5 - (v - 27) * 0.4;
}

bool in_canopy(Point p) {
    const double du = p.u / 1.9;
    const double dv = (p.v - 9.6) / 3.4;
    return du * du + dv * dv <= 1;
}

// Swept main wings, leading edge further back towards the tips.
bool in_main_wing(Point p) {
    return p.u <= 14.5 && p.v >= 12 + (p.u - 3) * 0.72 && p.v <= 22.2 + (p.u - 3) * 0.14;
}

bool in_tailplane(Point p) {
    return p.u <= 8 && p.v >= 24 + (p.u - 3) * 0.8 && p.v <= 28.6;
}

// The air intakes, dark slots on both flanks just ahead of the wings.
bool in_intake(Point p) { return p.u >= 2.4 && p.v >= 12 && p.v <= 15.5; }

bool in_exhaust(Point p) { return p.u <= 1.6 && p.v > 29.6 && p.v < 31; }

Part part_at(int x, int y) {
    const Point p = centre_of(x, y);
    if (in_exhaust(p)) {
        return Part::Exhaust;
    }
    if (p.u <= fuselage_half_width(p.v)) {
        if (in_canopy(p)) {
            return Part::Canopy;
        }
        return in_intake(p) ? Part::Intake : Part::Fuselage;
    }
    if (in_main_wing(p)) {
        return p.u >= 11.5 ? Part::WingTip : Part::Wing;
    }
    if (in_tailplane(p)) {
        return p.u >= 6.5 ? Part::WingTip : Part::Wing;
    }
    return Part::Background;
}

Rgb shaded(Rgb c, double k) {
    auto channel = [k](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v * k), 0L, 255L));
    };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

// The colour of a part at pixel (x, y), before the outline is drawn. The
// fuselage is rounded by shading it darker towards its sides; the canopy
// darkens towards its rear.
Rgb colour_of(Part part, int x, int y) {
    const Point p = centre_of(x, y);
    switch (part) {
    case Part::Background:
        return kKeyBlue;
    case Part::Fuselage:
        return shaded({206, 210, 216}, 1.0 - 0.09 * p.u);
    case Part::Wing:
        return shaded({150, 158, 170}, 1.0 - 0.012 * p.u);
    case Part::WingTip:
        return {204, 44, 40};
    case Part::Canopy:
        return shaded({70, 196, 228}, 1.1 - 0.06 * (p.v - 6));
    case Part::Intake:
        return {58, 62, 70};
    case Part::Exhaust:
        return p.v < 30.5 || p.u > 1 ? Rgb{255, 150, 30} : Rgb{255, 232, 96};
    }
    return kKeyBlue;
}

bool touches_background(int x, int y) {
    constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : kSteps) {
        const int nx = x + step[0];
        const int ny = y + step[1];
        const bool outside = nx < 0 || ny < 0 || nx >= kShipSize || ny >= kShipSize;
        if (outside || part_at(nx, ny) == Part::Background) {
            return true;
        }
    }
    return false;
}

// The hull's edge pixels become black, the way a sprite is inked; the
// exhaust glows and has no outline. The engine nozzle is the black last row
// of the fuselage.
bool is_outline(Part part, int x, int y) {
    if (part == Part::Background || part == Part::Exhaust) {
        return false;
    }
    if (touches_background(x, y)) {
        return true;
    }
    return part == Part::Fuselage && y + 1 < kShipSize && part_at(x, y + 1) == Part::Exhaust;
}

// Two pure white pixels where the light catches the canopy's upper left.
void add_glint(RgbImage& ship) {
    ship.at(15, 7) = kPureWhite;
    ship.at(15, 8) = kPureWhite;
    ship.at(14, 8) = kPureWhite;
}

}  // namespace

RgbImage paint_ship() {
    RgbImage ship(kShipSize, kShipSize, kKeyBlue);
    for (int y = 0; y < kShipSize; ++y) {
        for (int x = 0; x < kShipSize; ++x) {
            const Part part = part_at(x, y);
            ship.at(x, y) = is_outline(part, x, y) ? kPureBlack : colour_of(part, x, y);
        }
    }
    add_glint(ship);
    return ship;
}

}  // namespace assets
