// The picture kinds beside bitmap files, decoded by SDL2_image on the
// desktop (PNG by libpng, png_reader.cpp), whichever way its loader was
// reached (image_loader_*.cpp): the decoded size held to the header's, and
// the surface turned into the bitmap's colours.

#include <SDL.h>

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

std::string sdl_reason() { return std::string(" (SDL_image: ") + SDL_GetError() + ")"; }

// SDL2_image's decoders allocate what a file's later parts claim, beyond the
// header the checks weighed: a GIF whose first image cannot be decoded has
// its decoder take any later byte 0x2C for the next image's descriptor, so
// 40 bytes can ask for 200 MB. While a decoder runs, SDL's allocations
// (its surfaces, the decoders' buffers) are bounded by what the checked
// sizes can need: one of 32-bit pixels of the largest, or a copy of the
// file, and some more; a larger one fails as if memory had run out, and
// the decoder with it. Pictures are decoded on one thread at a time.
class BoundedSdlAllocations {
public:
    explicit BoundedSdlAllocations(std::size_t most) {
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        most_ = most;
        SDL_SetMemoryFunctions(bounded_malloc, bounded_calloc, bounded_realloc, free_);
    }
    ~BoundedSdlAllocations() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }
    BoundedSdlAllocations(const BoundedSdlAllocations&) = delete;
    BoundedSdlAllocations& operator=(const BoundedSdlAllocations&) = delete;

    // The bound for a picture of `header`'s sizes read from `file_bytes`.
    static std::size_t bound_for(const picture_header::Header& header, std::size_t file_bytes) {
        std::size_t pixels = 0;
        for (const picture_header::Size& s : header.sizes)
            pixels = std::max(pixels, static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
        constexpr std::size_t kSlack = std::size_t{1} << 20;
        return std::max(pixels * 4, file_bytes) + kSlack;
    }

private:
    static void* bounded_malloc(std::size_t bytes) { return bytes > most_ ? nullptr : malloc_(bytes); }
    static void* bounded_calloc(std::size_t count, std::size_t bytes) {
        return bytes != 0 && count > most_ / bytes ? nullptr : calloc_(count, bytes);
    }
    static void* bounded_realloc(void* p, std::size_t bytes) { return bytes > most_ ? nullptr : realloc_(p, bytes); }

    static inline SDL_malloc_func malloc_ = nullptr;
    static inline SDL_calloc_func calloc_ = nullptr;
    static inline SDL_realloc_func realloc_ = nullptr;
    static inline SDL_free_func free_ = nullptr;
    static inline std::size_t most_ = 0;
};

}  // namespace

Bitmap decode_with_image_library(std::span<const std::uint8_t> bytes, const picture_header::Header& header,
                                 const std::string& name) {
    if (header.kind == picture_header::Kind::Png) return decode_png(bytes, header.sizes.front(), name);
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
