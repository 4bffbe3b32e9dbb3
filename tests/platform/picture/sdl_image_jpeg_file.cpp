// The picture builder's JPEG files on Windows, where no libjpeg is built:
// through the JPEG writer of the SDL2_image that the program links, an
// encoder apart from its stb_image decoder. Linked into the picture tests,
// the builder's only users there that write JPEG files.

#include <SDL.h>
#include <SDL_image.h>

#include <stdexcept>
#include <string>

#include "tests/support/picture_builder.h"

namespace test_support {

namespace {

// An SDL stream that appends whatever is written to `bytes`.
SDL_RWops* appending_to(Bytes& bytes) {
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr) throw std::runtime_error(SDL_GetError());
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &bytes;
    rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
    rw->seek = [](SDL_RWops* c, Sint64, int) -> Sint64 {
        return static_cast<Sint64>(static_cast<Bytes*>(c->hidden.unknown.data1)->size());
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* c, const void* from, size_t size, size_t count) -> size_t {
        auto* out = static_cast<Bytes*>(c->hidden.unknown.data1);
        const auto* p = static_cast<const std::uint8_t*>(from);
        out->insert(out->end(), p, p + size * count);
        return count;
    };
    rw->close = [](SDL_RWops* c) -> int {
        SDL_FreeRW(c);
        return 0;
    };
    return rw;
}

}  // namespace

Bytes jpeg_file(const RgbaImage& image) {
    Bytes rgb;
    for (const Rgba& c : image.pixels) rgb.insert(rgb.end(), {c.r, c.g, c.b});
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), image.width, image.height, 24,
                                                              image.width * 3, SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr) throw std::runtime_error(SDL_GetError());
    Bytes bytes;
    const int written = IMG_SaveJPG_RW(surface, appending_to(bytes), 1, 100);
    SDL_FreeSurface(surface);
    if (written != 0) throw std::runtime_error(std::string("IMG_SaveJPG_RW: ") + SDL_GetError());
    return bytes;
}

}  // namespace test_support
