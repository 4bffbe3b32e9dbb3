#pragma once

#include <cstdint>
#include <vector>

namespace assets {

// A small deterministic generator (splitmix64). Unlike the standard library's
// distributions its output is fixed by its definition, so the sample bitmaps
// come out byte for byte the same with every compiler and library.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next();
    // A uniform value in [0, 1).
    double unit();
    // A uniform integer in [0, bound). Precondition: bound > 0.
    int below(int bound);

private:
    std::uint64_t state_;
};

// Gradient noise on a square lattice that repeats every period_x by period_y
// pixels, so that a picture made of it tiles without a seam. Values lie
// roughly in [-0.7, 0.7] and vary smoothly over about one cell.
class TilingNoise {
public:
    // Precondition: cell > 0 and both periods are positive multiples of cell.
    TilingNoise(int period_x, int period_y, int cell, std::uint64_t seed);

    // Noise at pixel coordinates (x, y); any real coordinates are accepted
    // and wrap around the periods.
    double at(double x, double y) const;

private:
    struct Gradient {
        double x;
        double y;
    };
    static Gradient random_direction(SplitMix64& rng);
    const Gradient& gradient(int i, int j) const;

    int cells_x_;
    int cells_y_;
    double cell_;
    std::vector<Gradient> gradients_;
};

// Several octaves of tiling noise, each with half the cell size of the one
// before it, summed with weights that shrink by `persistence` per octave.
// The sum is scaled so that its values lie roughly in [-1, 1].
class TilingFractal {
public:
    // Precondition: the periods are multiples of largest_cell, and
    // largest_cell is a multiple of 2^(octaves - 1).
    TilingFractal(int period_x, int period_y, int largest_cell, int octaves,
                  double persistence, std::uint64_t seed);

    double at(double x, double y) const;

private:
    std::vector<TilingNoise> octaves_;
    std::vector<double> weights_;
};

}  // namespace assets
