#pragma once

#include <cmath>
#include <string>

#include "app/frm_base.h"
#include "platform/display/headless_display.h"
#include "platform/forms/runtime.h"
#include "platform/picture/picture.h"
#include "platform/raster/bitmap.h"
#include "tests/support/describe.h"
#include "tests/support/temp_folder.h"

// The program's form started headless on a coordinate world and a given
// sprite, and the arithmetic the render tests read its pixels with.
namespace render_test {

using platform::Bitmap;
using platform::Color;

// The remainder that is never negative: -1 mod 7 is 6.
inline int floor_mod(long long v, int m) {
    const long long r = v % m;
    return static_cast<int>(r < 0 ? r + m : r);
}

// The world coordinate that view or buffer pixel `i` shows when the area
// starts at world coordinate `at`: the pixel whose square holds the centre
// i + 0.5, wrapped into the world.
inline int world_at(double at, int i, int map) {
    return floor_mod(static_cast<long long>(std::floor(at + i + 0.5)), map);
}

// What a view of w x h shows of `world` from the offset (ox, oy) by the wrap
// rule: pixel (vx, vy) shows world (world_at(ox, vx), world_at(oy, vy)).
inline Bitmap wrapped_view(const Bitmap& world, double ox, double oy, int w, int h) {
    Bitmap out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.set_pixel(x, y, world.pixel(world_at(ox, x, world.width()), world_at(oy, y, world.height())));
    return out;
}

// The files the form loads, in a folder of their own.
struct ProgramFolder {
    ProgramFolder(int world_width, int world_height, const Bitmap& sprite)
        : world(test_support::coordinate_world(world_width, world_height)) {
        folder.write_bmp("world.bmp", world);
        folder.write_bmp("ship01.bmp", sprite);
    }
    Bitmap world;  // what world.bmp holds
    test_support::TempFolder folder;
};

// The form after start-up, with its window shown on a headless display.
struct Program {
    Program(int world_width, int world_height, const Bitmap& sprite)
        : files(world_width, world_height, sprite), rt(display, files.folder.path()), form(rt) {
        rt.start(form);
    }

    // The view's client area as the screen shows it, once pending drawing
    // has been presented.
    Bitmap view() {
        rt.process_pending(form);
        const platform::Rect c = form.picGameWindow.client_rect();
        Bitmap out(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) out.set_pixel(x, y, display.screen().pixel(c.x + x, c.y + y));
        return out;
    }

    // The work buffer's persistent image.
    Bitmap buffer() {
        const platform::Picture p = form.picSave.Image();
        return p.bitmap() ? *p.bitmap() : Bitmap();
    }

    SceneState& state() { return form.state_for_test(); }

    ProgramFolder files;
    platform::HeadlessDisplay display;
    platform::Runtime rt;
    frmBase form;
};

// A 6 x 5 sprite: key pixels, pure white, pure black, the key's nearest
// neighbours and other colours. Its colours other than black have a blue
// channel no coordinate world under 1536 pixels a side reaches, so they
// never pass for world pixels.
inline Bitmap small_sprite() {
    constexpr Color K{0x00FF0000};
    constexpr Color W = platform::kWhite;
    constexpr Color B = platform::kBlack;
    const Color rows[5][6] = {
        {K, K, W, B, K, K},
        {K, platform::RGB(200, 30, 120), platform::RGB(0, 0, 254), platform::RGB(1, 0, 255), W, K},
        {B, W, K, K, platform::RGB(0, 1, 255), B},
        {K, platform::RGB(90, 160, 200), B, W, platform::RGB(250, 250, 250), K},
        {K, K, platform::RGB(10, 200, 100), platform::RGB(128, 128, 128), K, K},
    };
    return test_support::make_bitmap(6, 5, [&](int x, int y) { return rows[y][x]; });
}

// A square sprite of side n with a ring and a diagonal of key pixels, and
// pure white, pure black and other colours between them.
inline Bitmap patterned_sprite(int n) {
    return test_support::make_bitmap(n, n, [n](int x, int y) -> Color {
        if (x == 0 || y == 0 || x == n - 1 || y == n - 1 || x == y || (x * 7 + y * 3) % 5 == 0)
            return Color{0x00FF0000};
        switch ((x + 2 * y) % 4) {
            case 0: return platform::kWhite;
            case 1: return platform::kBlack;
            case 2: return platform::RGB(x * 7, y * 5, 200);
            default: return platform::RGB(255 - x, 40, 130);
        }
    });
}

}  // namespace render_test
