/*
 * Composes a frame in software from SDL surfaces: world pixels go into a small box buffer, the
 * keyed sprite is laid over them, and the finished box is copied into the view. A scroll repaints
 * the view first and then draws the box the same way as a move. Showing copies what those calls
 * left in the box and the view, so one of them has to run before it.
 */
#include "bench/sdl_frame.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

// Our bitmaps hold 0x00RRGGBB, which is SDL's RGB888.
SDL_Surface* surface_of(const platform::Bitmap& b) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, b.width(), b.height(), 32, SDL_PIXELFORMAT_RGB888);
    if (!s) throw std::runtime_error(std::string("SDL cannot make a surface: ") + SDL_GetError());
    // Rows are copied one by one because SDL may pad them, making pitch larger than width times 4.
    for (int y = 0; y < b.height(); ++y)
        std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch, b.row32(y), static_cast<std::size_t>(b.width()) * 4);
    return s;
}

SDL_Surface* blank(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    if (!s) throw std::runtime_error(std::string("SDL cannot make a surface: ") + SDL_GetError());
    return s;
}

// SDL_BlitSurface writes the clipped rectangle back into its destination argument, so it gets a
// local one.
void blit(SDL_Surface* from, SDL_Rect part, SDL_Surface* to, int x, int y) {
    SDL_Rect at{x, y, part.w, part.h};
    SDL_BlitSurface(from, &part, to, &at);
}

}  // namespace

SdlFrame::SdlFrame(const platform::Bitmap& world, const platform::Bitmap& sprite, platform::Color key,
                   int view_width, int view_height)
    : world_(surface_of(world)),
      sprite_(surface_of(sprite)),
      box_(blank(sprite.width() + 8, sprite.height() + 8)),
      view_(blank(view_width, view_height)) {
    const Uint32 mapped = SDL_MapRGB(sprite_->format, platform::red_of(key), platform::green_of(key),
                                     platform::blue_of(key));
    if (SDL_SetColorKey(sprite_.get(), SDL_TRUE | SDL_RLEACCEL, mapped) != 0)
        throw std::runtime_error(std::string("SDL cannot set the colour key: ") + SDL_GetError());
}

void SdlFrame::blit_world(int x, int y, int w, int h, SDL_Surface* to, int to_x, int to_y) {
    const int map_w = world_->w;
    const int map_h = world_->h;
    x %= map_w;
    y %= map_h;
    // w1 and h1 are what fits before the world's edge. With map_w 256, x 250 and w 40, w1 is 6 and
    // the other 34 columns come from column 0, placed at to_x + 6. This wraps once per axis,
    // enough for an area no larger than the world, and x and y must not be negative, since % keeps
    // the sign.
    const int w1 = std::min(w, map_w - x);
    const int h1 = std::min(h, map_h - y);
    blit(world_.get(), {x, y, w1, h1}, to, to_x, to_y);
    if (w1 < w) blit(world_.get(), {0, y, w - w1, h1}, to, to_x + w1, to_y);
    if (h1 < h) blit(world_.get(), {x, 0, w1, h - h1}, to, to_x, to_y + h1);
    if (w1 < w && h1 < h) blit(world_.get(), {0, 0, w - w1, h - h1}, to, to_x + w1, to_y + h1);
}

void SdlFrame::move(int offset_x, int offset_y, int box_x, int box_y) {
    blit_world(offset_x + box_x, offset_y + box_y, box_->w, box_->h, box_.get(), 0, 0);
    blit(sprite_.get(), {0, 0, sprite_->w, sprite_->h}, box_.get(), 4, 4);
    blit(box_.get(), {0, 0, box_->w, box_->h}, view_.get(), box_x, box_y);
}

void SdlFrame::scroll(int offset_x, int offset_y, int box_x, int box_y) {
    blit_world(offset_x, offset_y, view_->w, view_->h, view_.get(), 0, 0);
    move(offset_x, offset_y, box_x, box_y);
}

void SdlFrame::show(const Window& w, int box_x, int box_y, bool whole_view) {
    // The two surfaces are always replaced together, so window_'s size also stands for screen_'s.
    if (!window_ || window_->w != w.width || window_->h != w.height) {
        window_.reset(blank(w.width, w.height));
        screen_.reset(blank(w.width, w.height));
    }
    blit(box_.get(), {0, 0, box_->w, box_->h}, window_.get(), w.buffer_x, w.buffer_y);
    // In view coordinates, so the same x and y serve as the source position and as the offset from
    // the view's corner on the screen.
    const SDL_Rect shown = whole_view ? SDL_Rect{0, 0, view_->w, view_->h} : SDL_Rect{box_x, box_y, box_->w, box_->h};
    blit(view_.get(), shown, screen_.get(), w.view_x + shown.x, w.view_y + shown.y);
    blit(window_.get(), {w.buffer_x, w.buffer_y, box_->w, box_->h}, screen_.get(), w.buffer_x, w.buffer_y);
}

}  // namespace bench
