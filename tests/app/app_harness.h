#pragma once

#include <memory>

#include "app/frm_base.h"
#include "platform/display/headless_display.h"
#include "platform/forms/runtime.h"
#include "tests/support/temp_folder.h"

namespace test_support {

// A sprite of w x h: pure blue (the key colour) with a white cockpit pixel
// and a black one, and grey elsewhere in its middle.
inline platform::Bitmap test_sprite(int w, int h) {
    return make_bitmap(w, h, [w, h](int x, int y) {
        if (x == w / 2 && y == 1) return platform::kWhite;
        if (x == w / 2 && y == h - 2) return platform::kBlack;
        const bool body = x > 0 && x < w - 1 && y > 0 && y < h - 1 && (x + y) % 3 != 0;
        return body ? platform::RGB(150, 150, 160) : KeyColor;
    });
}

// The program on the in-memory display, with its two bitmaps written into a
// fresh folder. Call start() to run its start-up.
struct HeadlessProgram {
    HeadlessProgram(const platform::Bitmap& world, const platform::Bitmap& sprite,
                    platform::Insets border = platform::HeadlessDisplay::kClassicBorder)
        : display(1280, 1024, border), runtime(display, folder.path()) {
        folder.write_bmp("world.bmp", world);
        folder.write_bmp("ship01.bmp", sprite);
        form = std::make_unique<frmBase>(runtime);
    }

    void start() { runtime.start(*form); }
    void pump() { runtime.process_pending(*form); }
    // One timer interval passes.
    void tick() {
        display.advance(36);
        pump();
    }
    // Where a button's middle is, in the window's client pixels.
    platform::Point centre_of(const platform::Control& c) const {
        const platform::Rect r = c.outer_rect();
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
    void press(const platform::Control& c, int button = platform::kLeftButton) {
        const auto p = centre_of(c);
        display.press(p.x, p.y, button);
        pump();
    }
    void release(const platform::Control& c, int button = platform::kLeftButton) {
        const auto p = centre_of(c);
        display.release(p.x, p.y, button);
        pump();
    }
    // A key pressed and let go, each handled before the next.
    void key(int k) {
        display.key_down(k);
        pump();
        display.key_up(k);
        pump();
    }

    TempFolder folder;
    platform::HeadlessDisplay display;
    platform::Runtime runtime;
    std::unique_ptr<frmBase> form;
};

}  // namespace test_support
