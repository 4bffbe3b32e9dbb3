#pragma once

#include <SDL.h>

#include <memory>

#include "platform/core/color.h"
#include "platform/raster/bitmap.h"

// The program's frame made the usual SDL2 way, as the yardstick of our own:
// the world, the view, the box buffer and the sprite are SDL surfaces of the
// bitmaps' own pixel format, and the sprite is drawn by SDL's colour-keyed,
// run-length-encoded blit.
namespace bench {

class SdlFrame {
public:
    // The view is view_width x view_height; the box is the sprite plus a
    // 4-pixel margin on every side. Pixels of the sprite equal to `key` are
    // transparent.
    SdlFrame(const platform::Bitmap& world, const platform::Bitmap& sprite, platform::Color key, int view_width,
             int view_height);

    // The box at (box_x, box_y) of the view, over the world seen from
    // (offset_x, offset_y): the world under the box into the buffer, the
    // sprite onto it, the buffer into the view.
    void move(int offset_x, int offset_y, int box_x, int box_y);
    // The world into the whole view, then the box as move() draws it.
    void scroll(int offset_x, int offset_y, int box_x, int box_y);

    // What the program's tick does beyond the frame: the box buffer is shown
    // in the window too, and what changed reaches the screen. The window
    // holds the view at (view_x, view_y) and the buffer at (buffer_x,
    // buffer_y); the screen is a surface as large as the window. `whole_view`
    // brings the whole view to the screen (after a scroll), otherwise only
    // the box at (box_x, box_y) of it.
    struct Window {
        int width, height, view_x, view_y, buffer_x, buffer_y;
    };
    void show(const Window& window, int box_x, int box_y, bool whole_view);

private:
    struct Free {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    using Surface = std::unique_ptr<SDL_Surface, Free>;

    // The w x h area of the world from (x, y), wrapping at its edges, into
    // `to` at (to_x, to_y): one to four blits.
    void blit_world(int x, int y, int w, int h, SDL_Surface* to, int to_x, int to_y);

    Surface world_;
    Surface sprite_;
    Surface box_;
    Surface view_;
    Surface window_;
    Surface screen_;
};

}  // namespace bench
