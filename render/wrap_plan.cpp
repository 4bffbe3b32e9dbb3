#include "render/wrap_plan.h"

#include <cmath>

#include "platform/core/arith.h"

namespace render {

namespace {

using platform::chk;

// Whether the one-to-four-piece plan covers `size` from world coordinate
// `at`: the seam pieces reach one world width beyond the first edge.
bool pieces_cover(float at, float map, float size) {
    return at >= 0 && chk(at + size) <= chk(2 * map) && map > 0;
}

// Tiles the world over the whole area: copies of the whole world start at
// every whole multiple of the map size, shifted back by where the area
// begins inside the world.
void paint_tiled(const WrapRequest& r, platform::SkipOnFailure& skip) {
    if (!(r.map_width > 0 && r.map_height > 0)) return;
    const double phase_x = r.x - r.map_width * std::floor(double(r.x) / r.map_width);
    const double phase_y = r.y - r.map_height * std::floor(double(r.y) / r.map_height);
    for (double ty = -phase_y; ty < r.height; ty += r.map_height) {
        for (double tx = -phase_x; tx < r.width; tx += r.map_width) {
            skip.step([&] { r.target.PaintPicture(r.world.Picture(), chk(tx), chk(ty)); });
        }
    }
}

}  // namespace

void paint_wrapped(const WrapRequest& r, platform::SkipOnFailure& skip) {
    const bool plan_fits = skip.test([&] {
        return pieces_cover(r.x, r.map_width, r.width) && pieces_cover(r.y, r.map_height, r.height);
    });
    if (!plan_fits) {
        paint_tiled(r, skip);
        return;
    }

    auto main = [&] { r.target.PaintPicture(r.world.Picture(), 0, 0, {}, {}, r.x, r.y); };
    auto bottom = [&] { r.target.PaintPicture(r.world.Picture(), 0, chk(r.map_height - r.y), {}, {}, r.x, 0); };
    auto right = [&] { r.target.PaintPicture(r.world.Picture(), chk(r.map_width - r.x), 0, {}, {}, 0, r.y); };
    auto corner = [&] {
        r.target.PaintPicture(r.world.Picture(), chk(r.map_width - r.x), chk(r.map_height - r.y), {}, {}, 0, 0);
    };
    auto crosses_right = [&] { return chk(r.x + r.width) > r.map_width; };
    auto crosses_bottom = [&] { return chk(r.y + r.height) > r.map_height; };

    if (skip.test(crosses_right)) {
        if (skip.test(crosses_bottom)) {
            skip.step(main);
            skip.step(bottom);
            skip.step(right);
            skip.step(corner);
        } else {
            skip.step(main);
            skip.step(right);
        }
    } else {
        if (skip.test(crosses_bottom)) {
            skip.step(main);
            skip.step(bottom);
        } else {
            skip.step(main);
        }
    }
}

}  // namespace render
