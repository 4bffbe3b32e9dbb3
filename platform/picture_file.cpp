#include "platform/picture_file.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/bmp_header.h"
#include "platform/error.h"

namespace platform {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

[[noreturn]] void fail(ErrorNumber number, const std::string& name, const std::string& fault) {
    raise(number, "Cannot load picture \"" + name + "\": " + fault);
}

[[noreturn]] void refuse(const std::string& name, const std::string& fault) {
    fail(ErrorNumber::InvalidPicture, name, fault);
}

std::string sdl_reason() { return std::string(" (SDL: ") + SDL_GetError() + ")"; }

// SDL creates surfaces only for the mask layouts it has a pixel format for;
// asking first lets the refusal say which masks are at fault.
void check_masks_known(const bmp::Layout& layout, const std::string& name) {
    if (layout.compression != bmp::Compression::BitFields) return;
    const bmp::ChannelMasks& m = layout.masks;
    if (SDL_MasksToPixelFormatEnum(layout.bits_per_pixel, m.red, m.green, m.blue, m.alpha) !=
        SDL_PIXELFORMAT_UNKNOWN)
        return;
    char text[128];
    std::snprintf(text, sizeof text, "its colour masks (red 0x%X, green 0x%X, blue 0x%X, alpha 0x%X)", m.red,
                  m.green, m.blue, m.alpha);
    refuse(name, std::string(text) + " are not a layout this program reads");
}

// Precondition: `bytes` passed check_bmp_header, so SDL allocates no more than
// the header's sizes allow.
Surface load_with_sdl(std::span<const std::uint8_t> bytes, const bmp::Layout& layout, const std::string& name) {
    static_assert(bmp::kMaxFileBytes <= static_cast<std::uint64_t>(INT32_MAX));
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (source == nullptr) refuse(name, "its bytes could not be handed to the decoder" + sdl_reason());
    Surface surface(SDL_LoadBMP_RW(source, 1));
    if (!surface) refuse(name, "its pixel data could not be decoded" + sdl_reason());
    if (surface->w != layout.width || surface->h != layout.height)
        refuse(name, "it was decoded as " + std::to_string(surface->w) + " x " + std::to_string(surface->h) +
                         " pixels instead of the " + std::to_string(layout.width) + " x " +
                         std::to_string(layout.height) + " its header claims");
    return surface;
}

// SDL's fast path from 5-6-5 pixels loses the low bit of green (white comes
// out 0xFFFEFF), so 16-bit pixels are widened one at a time by SDL_GetRGB,
// which takes every full channel to 255.
void widen_16bit(const SDL_Surface& from, Bitmap& to) {
    for (int y = 0; y < from.h; ++y) {
        const auto* src = reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(from.pixels) + y * from.pitch);
        std::uint32_t* dst = to.row32(y);
        for (int x = 0; x < from.w; ++x) {
            Uint8 r = 0, g = 0, b = 0;
            SDL_GetRGB(src[x], from.format, &r, &g, &b);
            dst[x] = RGB(r, g, b);
        }
    }
}

// Converts straight into the bitmap's own rows, so the largest picture needs
// its decoded surface and the bitmap, not a third converted copy. The copy
// ignores alpha (no blending), so a 32-bit file with an alpha channel keeps
// its colours exactly.
void blit_into(SDL_Surface& from, Bitmap& to, const std::string& name) {
    Surface target(SDL_CreateRGBSurfaceWithFormatFrom(to.row32(0), to.width(), to.height(), 32, to.width() * 4,
                                                      SDL_PIXELFORMAT_XBGR8888));
    if (!target || SDL_SetSurfaceBlendMode(&from, SDL_BLENDMODE_NONE) != 0 ||
        SDL_BlitSurface(&from, nullptr, target.get(), nullptr) != 0)
        refuse(name, "its pixels could not be converted to colours" + sdl_reason());
}

Bitmap to_bitmap(SDL_Surface& surface, const std::string& name) {
    Bitmap out(surface.w, surface.h);
    if (surface.format->BytesPerPixel == 2)
        widen_16bit(surface, out);
    else
        blit_into(surface, out, name);
    for (int y = 0; y < out.height(); ++y) {
        std::uint32_t* row = out.row32(y);
        for (int x = 0; x < out.width(); ++x) row[x] &= kColorMask;  // the unused byte, opaque
    }
    return out;
}

// Finds out whether `path` names a readable ordinary file and how long it is,
// raising the error that fits when it does not.
std::uintmax_t readable_size(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) fail(ErrorNumber::FileNotFound, path, "the file does not exist");
    if (error) fail(ErrorNumber::PathFileAccess, path, "the file cannot be reached (" + error.message() + ")");
    if (fs::is_directory(status)) fail(ErrorNumber::PathFileAccess, path, "it is a folder, not a file");
    if (!fs::is_regular_file(status)) fail(ErrorNumber::PathFileAccess, path, "it is not an ordinary file");
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) fail(ErrorNumber::PathFileAccess, path, "its size cannot be read (" + error.message() + ")");
    return size;
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    const std::uintmax_t size = readable_size(path);
    if (const auto fault = bmp::file_length_fault(size)) refuse(path, *fault);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const std::string reason = std::strerror(errno);
        fail(ErrorNumber::PathFileAccess, path, "the file cannot be opened (" + reason + ")");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size()))
        fail(ErrorNumber::PathFileAccess, path, "the file could not be read to its end");
    return bytes;
}

}  // namespace

Bitmap decode_bitmap(std::span<const std::uint8_t> bytes, const std::string& name) {
    const bmp::HeaderCheck check = bmp::check_bmp_header(bytes);
    if (!check.layout) refuse(name, check.fault);
    check_masks_known(*check.layout, name);
    Surface surface = load_with_sdl(bytes, *check.layout, name);
    return to_bitmap(*surface, name);
}

Bitmap read_bitmap_file(const std::string& path) { return decode_bitmap(read_bytes(path), path); }

}  // namespace platform
