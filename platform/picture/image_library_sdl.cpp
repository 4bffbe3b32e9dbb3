// The picture kinds beside bitmap files, decoded by SDL2_image on the
// desktop (PNG by libpng, png_reader.cpp). Each kind goes to its own
// loader, never to SDL2_image's guess, so that the decoder is the one whose
// header was checked.

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/core/pixel.h"
#include "platform/picture/image_library.h"

namespace platform {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

using Loader = SDL_Surface* (*)(SDL_RWops*);

// SDL2_image, and with it libjpeg, libtiff, libwebp and the libraries they
// bring, is loaded when a picture of its kinds is first read, not when the
// program starts: the program's own bitmaps, and PNG files, need none of it,
// and loading those libraries would cost every start time and memory.
struct ImageLibrary {
    void* handle = nullptr;
    std::string fault;  // why it could not be loaded
};

const ImageLibrary& image_library() {
    static const ImageLibrary library = [] {
        ImageLibrary l;
        l.handle = dlopen("libSDL2_image-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (l.handle == nullptr) l.fault = dlerror();
        return l;
    }();
    return library;
}

// The loader of one kind, never SDL2_image's guess at the kind.
const char* loader_name(picture_header::Kind kind) {
    using picture_header::Kind;
    switch (kind) {
        case Kind::Jpeg: return "IMG_LoadJPG_RW";
        case Kind::Gif: return "IMG_LoadGIF_RW";
        case Kind::Ico: return "IMG_LoadICO_RW";
        case Kind::Cur: return "IMG_LoadCUR_RW";
        case Kind::Webp: return "IMG_LoadWEBP_RW";
        case Kind::Tiff: return "IMG_LoadTIF_RW";
        case Kind::Qoi: return "IMG_LoadQOI_RW";
        case Kind::Pnm: return "IMG_LoadPNM_RW";
        case Kind::Pcx: return "IMG_LoadPCX_RW";
        case Kind::Lbm: return "IMG_LoadLBM_RW";
        case Kind::Png:  // through libpng itself: png_reader.cpp
        case Kind::Bmp: break;
    }
    return nullptr;
}

Loader loader_of(picture_header::Kind kind, const std::string& name) {
    const char* symbol = loader_name(kind);
    if (symbol == nullptr) refuse_picture(name, "its kind has no decoder here");
    const ImageLibrary& library = image_library();
    if (library.handle == nullptr)
        refuse_picture(name, std::string("reading a ") + picture_header::kind_name(kind) +
                                 " file needs SDL2_image (Debian's libsdl2-image-2.0-0), which cannot be loaded (" +
                                 library.fault + ")");
    auto* load = reinterpret_cast<Loader>(dlsym(library.handle, symbol));
    if (load == nullptr) refuse_picture(name, std::string("this SDL2_image has no ") + symbol);
    return load;
}

std::string sdl_reason() { return std::string(" (SDL_image: ") + SDL_GetError() + ")"; }

}  // namespace

Bitmap decode_with_image_library(std::span<const std::uint8_t> bytes, const picture_header::Header& header,
                                 const std::string& name) {
    if (header.kind == picture_header::Kind::Png) return decode_png(bytes, header.sizes.front(), name);
    const Loader load = loader_of(header.kind, name);
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (source == nullptr) refuse_picture(name, "its bytes could not be handed to the decoder" + sdl_reason());
    Surface surface(load(source));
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
