// The picture kinds beside bitmap files, decoded by SDL2_image on the
// desktop (PNG by libpng, png_reader.cpp; GIF by giflib, gif_reader.cpp),
// whichever way its loader was reached (image_loader_*.cpp): the decoded
// size held to the header's, and the surface turned into the bitmap's
// colours.

#include <SDL.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/core/pixel.h"
#include "platform/picture/image_library.h"
#include "platform/picture/sdl_allocation_bound.h"

namespace platform {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

std::string sdl_reason() { return std::string(" (SDL_image: ") + SDL_GetError() + ")"; }

}  // namespace

Bitmap decode_with_image_library(std::span<const std::uint8_t> bytes, const picture_header::Header& header,
                                 const std::string& name) {
    if (header.kind == picture_header::Kind::Png) return decode_png(bytes, header.sizes.front(), name);
    if (header.kind == picture_header::Kind::Gif) return decode_gif(bytes, header, name);
    const ImageLoader load = image_loader(header.kind, name);
    if (load == nullptr) refuse_picture(name, "its kind has no decoder here");
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (source == nullptr) refuse_picture(name, "its bytes could not be handed to the decoder" + sdl_reason());
    Surface surface;
    {
        const BoundedSdlAllocations bounded(BoundedSdlAllocations::bound_for(header, bytes.size()));
        surface.reset(load(source));
    }
    SDL_RWclose(source);
    if (!surface)
        refuse_picture(name, std::string("its ") + picture_header::kind_name(header.kind) +
                                 " data is cut short or broken and could not be decoded" + sdl_reason());
    // SDL2_image makes an IFF picture's surface a whole number of 16 pixels
    // wide; the columns beyond the header's width are padding.
    picture_header::Size got{surface->w, surface->h};
    if (header.kind == picture_header::Kind::Lbm && got.height == header.sizes.front().height &&
        got.width == (header.sizes.front().width + 15) / 16 * 16)
        got.width = header.sizes.front().width;
    if (std::find(header.sizes.begin(), header.sizes.end(), got) == header.sizes.end()) {
        const picture_header::Size& claimed = header.sizes.front();
        refuse_picture(name, "it was decoded as " + std::to_string(got.width) + " x " + std::to_string(got.height) +
                                 " pixels instead of the " + std::to_string(claimed.width) + " x " +
                                 std::to_string(claimed.height) + " its header claims");
    }

    // Straight into the bitmap's rows (0x00RRGGBB, SDL's RGB888), with no
    // blending and no colour key: a pixel's alpha, or a GIF's transparent
    // index, never changes its colour.
    Bitmap out(got.width, got.height);
    SDL_Rect whole{0, 0, got.width, got.height};
    Surface target(SDL_CreateRGBSurfaceWithFormatFrom(out.row32(0), got.width, got.height, 32, got.width * 4,
                                                      SDL_PIXELFORMAT_RGB888));
    if (!target || SDL_SetSurfaceBlendMode(surface.get(), SDL_BLENDMODE_NONE) != 0 ||
        SDL_SetColorKey(surface.get(), SDL_FALSE, 0) != 0 ||
        SDL_BlitSurface(surface.get(), &whole, target.get(), nullptr) != 0)
        refuse_picture(name, "its pixels could not be converted to colours" + sdl_reason());
    // A 32-bit source in the bitmap's own layout may be copied with its alpha
    // in the unused byte, which must be zero.
    if (surface->format->BytesPerPixel == 4)
        for (int y = 0; y < got.height; ++y) {
            Pixel* row = out.row32(y);
            for (int x = 0; x < got.width; ++x) row[x] = pixel_of(color_of(row[x]));
        }
    return out;
}

}  // namespace platform
