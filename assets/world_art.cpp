#include "world_art.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "tiling_noise.h"

namespace assets {

namespace {

// Colours are mixed in floating point and rounded once at the end.
struct Colour {
    double r;
    double g;
    double b;
};

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour scale(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }

double clamp01(double t) { return std::clamp(t, 0.0, 1.0); }

// 0 below edge0, 1 above edge1, a smooth ramp between.
double smoothstep(double edge0, double edge1, double x) {
    const double t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

std::uint8_t to_byte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

Rgb to_rgb(Colour c) { return {to_byte(c.r), to_byte(c.g), to_byte(c.b)}; }

Colour to_colour(Rgb p) { return {double(p.r), double(p.g), double(p.b)}; }

// The palette, from the deep sea up to the peaks.
constexpr Colour kDeepSea{20, 58, 118};
constexpr Colour kOpenSea{36, 108, 164};
constexpr Colour kShallows{76, 178, 186};
constexpr Colour kFoam{214, 236, 230};
constexpr Colour kWetSand{196, 182, 132};
constexpr Colour kSand{230, 214, 162};
constexpr Colour kLushGrass{96, 164, 70};
constexpr Colour kDryGrass{172, 170, 98};
constexpr Colour kUpland{70, 124, 58};
constexpr Colour kHill{128, 116, 86};
constexpr Colour kRock{140, 134, 126};
constexpr Colour kSnow{238, 240, 244};
constexpr Colour kTreeDark{26, 70, 34};
constexpr Colour kTreeLight{84, 150, 64};
constexpr Colour kStoneDark{70, 66, 64};
constexpr Colour kStoneLight{164, 158, 150};

// The fraction of the world that lies above the sea.
constexpr double kLandFraction = 0.36;

// The fields the picture is computed from, one value per pixel.
struct Terrain {
    int width;
    int height;
    std::vector<double> elevation;  // 0 at the shore, 1 at the highest peak, -1 deepest
    std::vector<double> moisture;   // about -1 (dry) to 1 (wet)
    std::vector<double> ripple;     // fine texture, about -1 to 1

    std::size_t index(int x, int y) const {
        x = ((x % width) + width) % width;
        y = ((y % height) + height) % height;
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x);
    }
    double elevation_at(int x, int y) const { return elevation[index(x, y)]; }
};

// Rescales raw heights so that the shore is 0, the highest point 1 and the
// deepest -1, with kLandFraction of the pixels above 0.
void normalise_to_sea_level(std::vector<double>& raw) {
    std::vector<double> sorted = raw;
    const auto shore = sorted.begin() +
        static_cast<std::ptrdiff_t>(static_cast<double>(sorted.size()) * (1 - kLandFraction));
    std::nth_element(sorted.begin(), shore, sorted.end());
    const double sea_level = *shore;
    const auto [low, high] = std::minmax_element(raw.begin(), raw.end());
    const double depth = sea_level - *low;
    const double rise = *high - sea_level;
    for (double& h : raw) {
        h = h >= sea_level ? (h - sea_level) / rise : (h - sea_level) / depth;
    }
}

Terrain make_terrain(int width, int height, std::uint64_t seed) {
    SplitMix64 seeds(seed);
    const TilingFractal shape(width, height, kWorldCell, 7, 0.47, seeds.next());
    // The warp bends the coastlines so that they look less like noise.
    const TilingFractal warp_x(width, height, kWorldCell / 2, 3, 0.45, seeds.next());
    const TilingFractal warp_y(width, height, kWorldCell / 2, 3, 0.45, seeds.next());
    const TilingFractal wetness(width, height, kWorldCell, 4, 0.5, seeds.next());
    const TilingFractal grain(width, height, 16, 3, 0.5, seeds.next());
    constexpr double kWarp = 26;

    Terrain t{width, height, {}, {}, {}};
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    t.elevation.reserve(count);
    t.moisture.reserve(count);
    t.ripple.reserve(count);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double wx = x + kWarp * warp_x.at(x, y);
            const double wy = y + kWarp * warp_y.at(x, y);
            t.elevation.push_back(shape.at(wx, wy));
            t.moisture.push_back(wetness.at(x, y));
            t.ripple.push_back(grain.at(x, y));
        }
    }
    normalise_to_sea_level(t.elevation);
    return t;
}

Colour sea_colour(double depth, double ripple) {
    Colour c = depth < 0.22 ? mix(kShallows, kOpenSea, smoothstep(0.0, 0.22, depth))
                            : mix(kOpenSea, kDeepSea, smoothstep(0.22, 1.0, depth));
    c = scale(c, 1 + 0.05 * ripple);
    // A thin line of surf along every shore.
    return mix(c, kFoam, 0.7 * (1 - smoothstep(0.0, 0.018, depth)));
}

Colour land_colour(double rise, double moisture, double ripple) {
    if (rise < 0.045) {
        return mix(kWetSand, kSand, smoothstep(0.0, 0.012, rise));
    }
    const double dryness = smoothstep(-0.2, -0.6, moisture);
    Colour c = mix(kLushGrass, kDryGrass, dryness);
    c = mix(c, kUpland, smoothstep(0.12, 0.42, rise) * (1 - 0.5 * dryness));
    c = mix(c, kHill, smoothstep(0.40, 0.58, rise));
    c = mix(c, kRock, smoothstep(0.60, 0.74, rise));
    c = mix(c, kSnow, smoothstep(0.84, 0.90, rise));
    return scale(c, 1 + 0.06 * ripple);
}

// How brightly a light from the upper left falls on the land at (x, y):
// 1 on flat ground, more on slopes facing the light, less on the far side.
double hill_shade(const Terrain& t, int x, int y) {
    constexpr double kRelief = 40;
    const double dx = (t.elevation_at(x + 1, y) - t.elevation_at(x - 1, y)) * kRelief;
    const double dy = (t.elevation_at(x, y + 1) - t.elevation_at(x, y - 1)) * kRelief;
    // Unit normal (-dx, -dy, 1) against the light direction (-1, -1, 1.4).
    const double lit = (dx + dy + 1.4) / std::sqrt(dx * dx + dy * dy + 1) / std::sqrt(3.96);
    const double flat = 1.4 / std::sqrt(3.96);
    return std::clamp(lit / flat, 0.6, 1.25);
}

// Land colour under the light; beaches are flat, so they take less of it.
Colour lit_land(const Terrain& t, int x, int y) {
    const std::size_t i = t.index(x, y);
    const double e = t.elevation[i];
    const double strength = smoothstep(0.02, 0.08, e) * 0.7 + 0.3;
    const double shade = 1 + (hill_shade(t, x, y) - 1) * strength;
    return scale(land_colour(e, t.moisture[i], t.ripple[i]), shade);
}

void paint_ground(const Terrain& t, RgbImage& image) {
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            const std::size_t i = t.index(x, y);
            const double e = t.elevation[i];
            image.at(x, y) = to_rgb(e < 0 ? sea_colour(-e, t.ripple[i]) : lit_land(t, x, y));
        }
    }
}

// The pixel at (x, y) taken modulo the picture's size, so that a tree or a
// rock on the border continues on the other side and the world still tiles.
Rgb& wrapped(RgbImage& image, int x, int y) {
    x = ((x % image.width()) + image.width()) % image.width();
    y = ((y % image.height()) + image.height()) % image.height();
    return image.at(x, y);
}

void blend(RgbImage& image, int x, int y, Colour c, double alpha) {
    Rgb& p = wrapped(image, x, y);
    p = to_rgb(mix(to_colour(p), c, alpha));
}

void darken(RgbImage& image, int x, int y, double k) {
    Rgb& p = wrapped(image, x, y);
    p = to_rgb(scale(to_colour(p), k));
}

// A round crown with a shadow cast to the lower right and a highlight on its
// upper left; in greys it is a boulder.
void paint_blob(RgbImage& image, int cx, int cy, double radius, Colour dark, Colour light,
                double shadow) {
    const int reach = static_cast<int>(std::ceil(radius)) + 2;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const double sx = dx - 1.5;
            const double sy = dy - 1.5;
            if (sx * sx + sy * sy <= radius * radius) {
                darken(image, cx + dx, cy + dy, shadow);
            }
        }
    }
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const double d = std::sqrt(double(dx * dx + dy * dy));
            if (d > radius + 0.5) {
                continue;
            }
            const double edge = clamp01(radius + 0.5 - d);
            const double light_side = clamp01(0.5 - (dx + dy) / (2.8 * radius));
            blend(image, cx + dx, cy + dy, mix(dark, light, light_side), edge);
        }
    }
}

void paint_trees(const Terrain& t, RgbImage& image, SplitMix64& rng) {
    const int tries = t.width * t.height / 60;
    for (int n = 0; n < tries; ++n) {
        const int x = rng.below(t.width);
        const int y = rng.below(t.height);
        const double radius = 1.6 + 1.4 * rng.unit();
        const double chance = rng.unit();
        const std::size_t i = t.index(x, y);
        const double e = t.elevation[i];
        // Woods grow on moist ground above the beach and thin out uphill.
        const double density = smoothstep(-0.35, 0.35, t.moisture[i]) *
                               smoothstep(0.05, 0.10, e) * (1 - smoothstep(0.40, 0.56, e));
        if (chance < 0.85 * density * density) {
            paint_blob(image, x, y, radius, kTreeDark, kTreeLight, 0.62);
        }
    }
}

void paint_rocks(const Terrain& t, RgbImage& image, SplitMix64& rng) {
    const int tries = t.width * t.height / 400;
    for (int n = 0; n < tries; ++n) {
        const int x = rng.below(t.width);
        const int y = rng.below(t.height);
        const double radius = 1.2 + 1.6 * rng.unit();
        const double chance = rng.unit();
        const double e = t.elevation_at(x, y);
        const double density = smoothstep(0.44, 0.56, e) * (1 - smoothstep(0.80, 0.86, e));
        if (chance < 0.8 * density) {
            paint_blob(image, x, y, radius, kStoneDark, kStoneLight, 0.72);
        }
    }
}

// The key colour belongs to the sprite alone; nudge any pixel that met it.
void avoid_key_colour(RgbImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.at(x, y) == kKeyBlue) {
                image.at(x, y).g = 8;
            }
        }
    }
}

}  // namespace

RgbImage paint_world(int width, int height, std::uint64_t seed) {
    assert(width > 0 && height > 0 && width % kWorldCell == 0 && height % kWorldCell == 0);
    const Terrain terrain = make_terrain(width, height, seed);
    RgbImage image(width, height, to_rgb(kDeepSea));
    paint_ground(terrain, image);
    SplitMix64 rng(seed ^ 0x7EE5ULL);
    paint_trees(terrain, image, rng);
    paint_rocks(terrain, image, rng);
    avoid_key_colour(image);
    return image;
}

}  // namespace assets
