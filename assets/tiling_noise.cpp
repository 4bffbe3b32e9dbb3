#include "tiling_noise.h"

#include <cassert>
#include <cmath>

namespace assets {

namespace {

// Quintic smoothstep: continuous first and second derivatives at the cell
// edges, so the lattice does not show as a grid in shaded terrain.
double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Splits a coordinate into its cell (wrapped into [0, cells)) and the
// position inside that cell.
void locate(double coord, double cell, int cells, int& index, double& frac) {
    const double scaled = coord / cell;
    const double whole = std::floor(scaled);
    frac = scaled - whole;
    index = static_cast<int>(std::fmod(whole, cells));
    if (index < 0) {
        index += cells;
    }
}

}  // namespace

// A uniformly random unit vector, drawn by rejection from the unit disc.
// Only correctly rounded operations are used (no sine or cosine, whose last
// bits differ between maths libraries), so the lattice is the same everywhere.
TilingNoise::Gradient TilingNoise::random_direction(SplitMix64& rng) {
    for (;;) {
        const double x = 2 * rng.unit() - 1;
        const double y = 2 * rng.unit() - 1;
        const double length2 = x * x + y * y;
        if (length2 > 1e-4 && length2 <= 1) {
            const double length = std::sqrt(length2);
            return {x / length, y / length};
        }
    }
}

std::uint64_t SplitMix64::next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double SplitMix64::unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

int SplitMix64::below(int bound) {
    assert(bound > 0);
    return static_cast<int>(next() % static_cast<std::uint64_t>(bound));
}

TilingNoise::TilingNoise(int period_x, int period_y, int cell, std::uint64_t seed)
    : cells_x_(period_x / cell), cells_y_(period_y / cell), cell_(cell) {
    assert(cell > 0 && period_x % cell == 0 && period_y % cell == 0);
    assert(cells_x_ > 0 && cells_y_ > 0);
    SplitMix64 rng(seed);
    gradients_.reserve(static_cast<std::size_t>(cells_x_) * static_cast<std::size_t>(cells_y_));
    for (int n = 0; n < cells_x_ * cells_y_; ++n) {
        gradients_.push_back(random_direction(rng));
    }
}

const TilingNoise::Gradient& TilingNoise::gradient(int i, int j) const {
    return gradients_[static_cast<std::size_t>(j % cells_y_) * static_cast<std::size_t>(cells_x_) +
                      static_cast<std::size_t>(i % cells_x_)];
}

double TilingNoise::at(double x, double y) const {
    int i = 0;
    int j = 0;
    double fx = 0;
    double fy = 0;
    locate(x, cell_, cells_x_, i, fx);
    locate(y, cell_, cells_y_, j, fy);
    // The corner gradients of the cell; the far corners wrap to the first
    // row and column of the lattice, which is what makes the noise tile.
    auto dot = [&](int di, int dj) {
        const Gradient& g = gradient(i + di, j + dj);
        return g.x * (fx - di) + g.y * (fy - dj);
    };
    const double u = fade(fx);
    const double v = fade(fy);
    return lerp(lerp(dot(0, 0), dot(1, 0), u), lerp(dot(0, 1), dot(1, 1), u), v);
}

TilingFractal::TilingFractal(int period_x, int period_y, int largest_cell, int octaves,
                             double persistence, std::uint64_t seed) {
    SplitMix64 seeds(seed);
    double weight = 1;
    double total = 0;
    int cell = largest_cell;
    for (int k = 0; k < octaves; ++k) {
        octaves_.emplace_back(period_x, period_y, cell, seeds.next());
        weights_.push_back(weight);
        total += weight;
        weight *= persistence;
        cell /= 2;
    }
    // Single noise peaks near 0.7; scale the sum so its extremes are near 1.
    for (double& w : weights_) {
        w /= total * 0.7;
    }
}

double TilingFractal::at(double x, double y) const {
    double sum = 0;
    for (std::size_t k = 0; k < octaves_.size(); ++k) {
        sum += weights_[k] * octaves_[k].at(x, y);
    }
    return sum;
}

}  // namespace assets
