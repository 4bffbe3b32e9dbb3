#include "render/wrap_plan.h"

#include <algorithm>
#include <cmath>

#include "platform/core/arith.h"
#include "platform/raster/gdi.h"
#include "platform/raster/raster.h"

namespace render {

namespace {

using platform::chk;

// Whether the one-to-four-piece plan covers `size` from world coordinate
// `at`: the seam pieces reach one world width beyond the first edge.
bool pieces_cover(float at, float map, float size) {
    return at >= 0 && chk(at + size) <= chk(2 * map) && map > 0;
}

// The plan's pieces for an area they cover. Returns whether every piece
// that was drawn or tried was drawn without failing.
bool paint_pieces(const WrapRequest& r, platform::SkipOnFailure& skip) {
    auto main = [&] { r.target.PaintPicture(r.world.Picture(), 0, 0, {.x2 = r.x, .y2 = r.y}); };
    auto bottom = [&] { r.target.PaintPicture(r.world.Picture(), 0, chk(r.map_height - r.y), {.x2 = r.x, .y2 = 0}); };
    auto right = [&] { r.target.PaintPicture(r.world.Picture(), chk(r.map_width - r.x), 0, {.x2 = 0, .y2 = r.y}); };
    auto corner = [&] {
        r.target.PaintPicture(r.world.Picture(), chk(r.map_width - r.x), chk(r.map_height - r.y), {.x2 = 0, .y2 = 0});
    };
    auto crosses_right = [&] { return chk(r.x + r.width) > r.map_width; };
    auto crosses_bottom = [&] { return chk(r.y + r.height) > r.map_height; };

    bool drawn = true;
    auto piece = [&](auto& p) { drawn = skip.step(p) && drawn; };
    if (skip.test(crosses_right)) {
        if (skip.test(crosses_bottom)) {
            piece(main);
            piece(bottom);
            piece(right);
            piece(corner);
        } else {
            piece(main);
            piece(right);
        }
    } else {
        if (skip.test(crosses_bottom)) {
            piece(main);
            piece(bottom);
        } else {
            piece(main);
        }
    }
    return drawn;
}

// Where the area begins inside the first copy of the world: `at` less the
// whole worlds before it, in [0, map].
float phase(float at, float map) { return static_cast<float>(at - map * std::floor(double(at) / map)); }

// Tiles the world over an area the plan cannot cover. The plan paints one
// whole copy of the world from the area's top-left corner, at the phase
// where the area begins; that block is then doubled across and then down by
// copying the target onto itself. Each copy shifts by a whole multiple of
// the world's size, so every pixel it brings shows what the wrap gives
// there, and the area takes at most four pieces and one copy per doubling,
// however small the world. When the first copy cannot be drawn nothing is
// doubled, so the target keeps what it showed.
void paint_tiled(const WrapRequest& r, platform::SkipOnFailure& skip) {
    if (!skip.test([&] { return r.map_width >= 1 && r.map_height >= 1 && r.width > 0 && r.height > 0; })) return;
    const WrapRequest first{r.target,
                            r.world,
                            phase(r.x, r.map_width),
                            phase(r.y, r.map_height),
                            r.map_width,
                            r.map_height,
                            std::min(r.width, r.map_width),
                            std::min(r.height, r.map_height)};
    if (!paint_pieces(first, skip)) return;

    const auto whole = [](float v) { return static_cast<int>(std::ceil(v)); };
    const int area_w = whole(r.width);
    const int area_h = whole(r.height);
    const int map_w = whole(r.map_width);
    const int map_h = whole(r.map_height);
    const int rows = std::min(area_h, map_h);
    skip.step([&] {
        const platform::gdi::HDC dc = r.target.hDC();
        for (int done = map_w; done < area_w; done *= 2)
            platform::gdi::BitBlt(dc, done, 0, std::min(done, area_w - done), rows, dc, 0, 0, platform::SRCCOPY);
        for (int done = map_h; done < area_h; done *= 2)
            platform::gdi::BitBlt(dc, 0, done, area_w, std::min(done, area_h - done), dc, 0, 0, platform::SRCCOPY);
    });
}

}  // namespace

void paint_wrapped(const WrapRequest& r, platform::SkipOnFailure& skip) {
    const bool plan_fits = skip.test([&] {
        return pieces_cover(r.x, r.map_width, r.width) && pieces_cover(r.y, r.map_height, r.height);
    });
    if (plan_fits)
        paint_pieces(r, skip);
    else
        paint_tiled(r, skip);
}

}  // namespace render
