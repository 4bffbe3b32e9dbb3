#pragma once

#include <algorithm>

namespace platform {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(Point, Point) = default;
};

// A rectangle of whole pixels: x, y is its top-left pixel, w and h its size.
// An empty rectangle (w or h not positive) covers no pixel.
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool is_empty() const { return w <= 0 || h <= 0; }
    int right() const { return x + w; }
    int bottom() const { return y + h; }

    Rect translated(int dx, int dy) const { return {x + dx, y + dy, w, h}; }

    // The overlap of two rectangles; empty when they do not overlap.
    Rect intersected(const Rect& o) const {
        const int l = std::max(x, o.x);
        const int t = std::max(y, o.y);
        const int r = std::min(right(), o.right());
        const int b = std::min(bottom(), o.bottom());
        if (r <= l || b <= t) return {};
        return {l, t, r - l, b - t};
    }

    // The smallest rectangle holding both; an empty side does not count.
    Rect united(const Rect& o) const {
        if (is_empty()) return o;
        if (o.is_empty()) return *this;
        const int l = std::min(x, o.x);
        const int t = std::min(y, o.y);
        return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
    }

    bool contains(int px, int py) const { return px >= x && px < right() && py >= y && py < bottom(); }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace platform
