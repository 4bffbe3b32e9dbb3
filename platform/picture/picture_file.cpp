#include "platform/picture/picture_file.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "platform/core/error.h"
#include "platform/picture/bit_fields.h"
#include "platform/picture/bitmap_file.h"
#include "platform/picture/bmp_header.h"

namespace platform {

void fail(ErrorNumber number, const std::string& name, const std::string& fault) {
    raise(number, "Cannot load picture \"" + name + "\": " + fault, name);
}

void refuse(const std::string& name, const std::string& fault) { fail(ErrorNumber::InvalidPicture, name, fault); }

std::uintmax_t readable_size(const std::filesystem::path& file, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found) fail(ErrorNumber::FileNotFound, path, "the file does not exist");
    if (error) fail(ErrorNumber::PathFileAccess, path, "the file cannot be reached (" + error.message() + ")");
    if (fs::is_directory(status)) fail(ErrorNumber::PathFileAccess, path, "it is a folder, not a file");
    if (!fs::is_regular_file(status)) fail(ErrorNumber::PathFileAccess, path, "it is not an ordinary file");
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) fail(ErrorNumber::PathFileAccess, path, "its size cannot be read (" + error.message() + ")");
    return size;
}

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

std::string sdl_reason() { return std::string(" (SDL: ") + SDL_GetError() + ")"; }

// SDL decodes bit fields only in the mask layouts it has a pixel format for,
// and alpha bit fields not at all; those pictures our own code decodes.
bool decoded_by_us(const bmp::Layout& layout) {
    if (layout.compression == bmp::Compression::AlphaBitFields) return true;
    if (layout.compression != bmp::Compression::BitFields) return false;
    const bmp::ChannelMasks& m = layout.masks;
    return SDL_MasksToPixelFormatEnum(layout.bits_per_pixel, m.red, m.green, m.blue, m.alpha) ==
           SDL_PIXELFORMAT_UNKNOWN;
}

// Fills `into` with the file's bytes from `offset` on, or raises.
using ReadAt = std::function<void(std::size_t offset, std::span<std::uint8_t> into)>;

// Precondition: `bytes` passed check_bmp_header (or is a band cut from such a
// file), so SDL allocates no more than the header's sizes allow.
Surface load_with_sdl(std::span<const std::uint8_t> bytes, int width, int height, const std::string& name) {
    static_assert(bmp::kMaxFileBytes <= static_cast<std::uint64_t>(INT32_MAX));
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (source == nullptr) refuse(name, "its bytes could not be handed to the decoder" + sdl_reason());
    Surface surface(SDL_LoadBMP_RW(source, 1));
    // The header check has passed, so what remains is data that ends early
    // (run-length data without its end) or says something impossible.
    if (!surface) refuse(name, "its pixel data is cut short or broken and could not be decoded" + sdl_reason());
    if (surface->w != width || surface->h != height)
        refuse(name, "it was decoded as " + std::to_string(surface->w) + " x " + std::to_string(surface->h) +
                         " pixels instead of the " + std::to_string(width) + " x " + std::to_string(height) +
                         " its header claims");
    return surface;
}

// SDL's fast path from 5-6-5 pixels loses the low bit of green (white comes
// out 0xFFFEFF), so 16-bit pixels are widened one at a time by SDL_GetRGB,
// which takes every full channel to 255.
void widen_16bit(const SDL_Surface& from, Bitmap& to, int first_row) {
    for (int y = 0; y < from.h; ++y) {
        const auto* src = reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(from.pixels) + y * from.pitch);
        Pixel* dst = to.row32(first_row + y);
        for (int x = 0; x < from.w; ++x) {
            Uint8 r = 0, g = 0, b = 0;
            SDL_GetRGB(src[x], from.format, &r, &g, &b);
            dst[x] = pixel_of(RGB(r, g, b));
        }
    }
}

// Converts straight into the bitmap's own rows, in their stored order
// (0x00RRGGBB, SDL's RGB888), so that no third converted copy is made. The
// copy ignores alpha (no blending), so a 32-bit file with an alpha channel
// keeps its colours exactly.
void blit_into(SDL_Surface& from, Bitmap& to, int first_row, const std::string& name) {
    static_assert(pixel_of(RGB(0x12, 0x34, 0x56)) == Pixel{0x00123456}, "bitmaps store SDL_PIXELFORMAT_RGB888");
    Surface target(SDL_CreateRGBSurfaceWithFormatFrom(to.row32(first_row), to.width(), from.h, 32, to.width() * 4,
                                                      SDL_PIXELFORMAT_RGB888));
    if (!target || SDL_SetSurfaceBlendMode(&from, SDL_BLENDMODE_NONE) != 0 ||
        SDL_BlitSurface(&from, nullptr, target.get(), nullptr) != 0)
        refuse(name, "its pixels could not be converted to colours" + sdl_reason());
}

// Converts a decoded surface into the bitmap's rows from `first_row` on.
void convert_rows(SDL_Surface& surface, Bitmap& to, int first_row, const std::string& name) {
    if (surface.format->BytesPerPixel == 2)
        widen_16bit(surface, to, first_row);
    else
        blit_into(surface, to, first_row, name);
    // SDL writes the unused byte as zero from every format but a 32-bit one,
    // which it may copy as it is when its layout is the bitmap's own.
    if (surface.format->BytesPerPixel != 4) return;
    for (int y = first_row; y < first_row + surface.h; ++y) {
        Pixel* row = to.row32(y);
        for (int x = 0; x < to.width(); ++x) row[x] &= kPixelMask;  // the unused byte, opaque
    }
}

// A large uncompressed picture is decoded a band of rows at a time, so that
// beside the finished bitmap only one band is held: its bytes of the file
// and SDL's surface of it, half a mebibyte each at most. Every band's memory
// is new pages for the system to hand over, which costs more than the
// decoder's work on them: bands this size start the sample world 3 ms
// sooner than bands of a mebibyte, and more bands would slow large worlds
// by the decoder's work per band. Each band goes to SDL as a
// file of its own: the original headers and colour table, with the height of
// the band, followed by the band's rows. Pictures of one band or less, and
// RLE pictures, whose data cannot be cut into rows, are decoded whole.
// The fuzzer's inputs are small, so its build makes bands small too, to
// reach this path.
#ifndef SPRITE_DEMO_BAND_PIXELS
#define SPRITE_DEMO_BAND_PIXELS (1 << 17)
#endif
constexpr std::int64_t kBandPixels = SPRITE_DEMO_BAND_PIXELS;
// Headers, colour table and whatever lies between them and the pixels are
// copied into every band; a file with far more of that than this is decoded
// whole.
constexpr std::uint32_t kMostBandHeaderBytes = 1u << 16;

std::size_t stored_row_bytes(const bmp::Layout& l) {
    return (static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.bits_per_pixel) + 31) / 32 * 4;
}

// How many rows a band holds, or 0 when the picture is decoded whole.
int band_rows(const bmp::Layout& l) {
    if (l.compression != bmp::Compression::None && !l.bit_fields()) return 0;
    if (l.pixel_offset > kMostBandHeaderBytes) return 0;
    const auto rows = static_cast<int>(std::max<std::int64_t>(1, kBandPixels / l.width));
    return rows < l.height ? rows : 0;
}

void put_le(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The height field of the headers in `head`, set to a band of `rows` rows
// stored in the picture's own order. The core header holds a 16-bit height
// (and is always bottom-up); the others a signed 32-bit one, negative for
// rows stored top-down.
void set_band_height(std::vector<std::uint8_t>& head, const bmp::Layout& l, int rows) {
    constexpr std::size_t kCoreHeightAt = 20;
    constexpr std::size_t kHeightAt = 22;
    if (l.info_size == 12)
        put_le(head, kCoreHeightAt, static_cast<std::uint32_t>(rows), 2);
    else
        put_le(head, kHeightAt, static_cast<std::uint32_t>(l.top_down ? -rows : rows), 4);
}

// `head` is the file up to its pixel data: headers, colour table and
// whatever lies between them.
Bitmap decode_in_bands(std::span<const std::uint8_t> head, const bmp::Layout& l, int rows_per_band,
                       const ReadAt& read_at, const std::string& name) {
    Bitmap out(l.width, l.height);
    const std::size_t row_bytes = stored_row_bytes(l);
    std::vector<std::uint8_t> band(head.begin(), head.end());
    // Bands follow the file's order; a bottom-up file's first rows are the
    // bottom of the picture.
    for (int first = 0; first < l.height; first += rows_per_band) {
        const int rows = std::min(rows_per_band, l.height - first);
        band.resize(head.size() + static_cast<std::size_t>(rows) * row_bytes);
        read_at(head.size() + static_cast<std::size_t>(first) * row_bytes, std::span(band).subspan(head.size()));
        set_band_height(band, l, rows);
        Surface surface = load_with_sdl(band, l.width, rows, name);
        convert_rows(*surface, out, l.top_down ? first : l.height - first - rows, name);
    }
    return out;
}

// A picture that our own code decodes, read a band of rows at a time.
Bitmap decode_ourselves(const bmp::Layout& l, const ReadAt& read_at) {
    Bitmap out(l.width, l.height);
    const std::size_t row_bytes = stored_row_bytes(l);
    const int rows_per_band = static_cast<int>(std::clamp<std::int64_t>(kBandPixels / l.width, 1, l.height));
    std::vector<std::uint8_t> band;
    for (int first = 0; first < l.height; first += rows_per_band) {
        const int rows = std::min(rows_per_band, l.height - first);
        band.resize(static_cast<std::size_t>(rows) * row_bytes);
        read_at(l.pixel_offset + static_cast<std::size_t>(first) * row_bytes, band);
        bmp::decode_bit_field_rows(band, l, first, rows, out);
    }
    return out;
}

Bitmap bitmap_of(SDL_Surface& surface, const std::string& name) {
    Bitmap out(surface.w, surface.h);
    convert_rows(surface, out, 0, name);
    return out;
}

// The layout of a file that may be handed to the decoder, or the refusal.
bmp::Layout checked_layout(std::span<const std::uint8_t> file, const std::string& name) {
    const bmp::HeaderCheck check = bmp::check_bmp_header(file);
    if (!check.layout) refuse(name, check.fault);
    return *check.layout;
}

// Runs a decoding, turning a lack of memory for the picture into an error
// that names the file and the picture's size.
template <typename Decode>
Bitmap within_memory(const bmp::Layout& l, const std::string& name, Decode decode) {
    try {
        return decode();
    } catch (const std::bad_alloc&) {
        const std::int64_t mib = (std::int64_t{l.width} * l.height * 4 + (1 << 20) - 1) >> 20;
        fail(ErrorNumber::OutOfMemory, name,
             "out of memory for its " + std::to_string(l.width) + " x " + std::to_string(l.height) + " pixels (" +
                 std::to_string(mib) + " MiB)");
    }
}

Bitmap decode_checked(std::span<const std::uint8_t> bytes, const bmp::Layout& layout, const std::string& name) {
    const ReadAt copy = [bytes](std::size_t offset, std::span<std::uint8_t> into) {
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
    };
    if (decoded_by_us(layout)) return decode_ourselves(layout, copy);
    if (const int rows = band_rows(layout)) return decode_in_bands(bytes.first(layout.pixel_offset), layout, rows, copy, name);
    return bitmap_of(*load_with_sdl(bytes, layout.width, layout.height, name), name);
}

Bitmap read_checked(const BitmapFile& file, const bmp::Layout& layout, const std::string& path) {
    const ReadAt read = [&file](std::size_t offset, std::span<std::uint8_t> into) { file.read_at(offset, into); };
    if (decoded_by_us(layout)) return decode_ourselves(layout, read);
    if (const int rows = band_rows(layout)) return decode_in_bands(file.mapped().first(layout.pixel_offset), layout, rows, read, path);
    // Decoded whole; the file's bytes go before the bitmap is made.
    Surface surface;
    {
        const std::vector<std::uint8_t> bytes = file.read_all();
        surface = load_with_sdl(bytes, layout.width, layout.height, path);
    }
    return bitmap_of(*surface, path);
}

}  // namespace

Bitmap decode_bitmap(std::span<const std::uint8_t> bytes, const std::string& name) {
    const bmp::Layout layout = checked_layout(bytes, name);
    return within_memory(layout, name, [&] { return decode_checked(bytes, layout, name); });
}

Bitmap read_bitmap_file(const std::string& path) {
    const BitmapFile file(path);
    const bmp::Layout layout = checked_layout(file.mapped(), path);
    return within_memory(layout, path, [&] { return read_checked(file, layout, path); });
}

}  // namespace platform
