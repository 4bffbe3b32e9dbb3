// PNG files decoded by libpng itself, not through SDL2_image, whose use of
// libpng prints libpng's complaints on standard error: a broken file must
// end the program with its one line alone. The pixels are the file's as
// stored (no gamma correction), alpha ignored.

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/core/pixel.h"
#include "platform/picture/image_library.h"

namespace platform {

namespace {

// What the callbacks share: the bytes still to read and libpng's complaint.
struct Source {
    std::span<const std::uint8_t> bytes;
    char fault[200] = "";
};

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    std::strncpy(source->fault, message, sizeof source->fault - 1);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep into, png_size_t n) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (n > source->bytes.size()) png_error(png, "the file ends early");
    std::memcpy(into, source->bytes.data(), n);
    source->bytes = source->bytes.subspan(n);
}

// Decodes into `rows`, one for each row of the picture, each 4 bytes a
// pixel; false with `source.fault` set when libpng gives up. No object with
// a destructor lives in this frame, which libpng leaves by longjmp.
bool read_rows(Source& source, png_bytep* rows, int width, int height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, on_read);
    png_read_info(png, info);
    if (static_cast<int>(png_get_image_width(png, info)) != width ||
        static_cast<int>(png_get_image_height(png, info)) != height)
        png_error(png, "its size changed");
    // Every kind of PNG pixel becomes blue, green, red and a fourth byte
    // (alpha, or filler), which is 0x00RRGGBB once the fourth is cleared.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) png_error(png, "its rows are not 4 bytes a pixel");
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

Bitmap decode_png(std::span<const std::uint8_t> bytes, const picture_header::Size& size, const std::string& name) {
    Bitmap out(size.width, size.height);
    std::vector<png_bytep> rows(static_cast<std::size_t>(size.height));
    for (int y = 0; y < size.height; ++y) rows[static_cast<std::size_t>(y)] = reinterpret_cast<png_bytep>(out.row32(y));
    Source source{bytes};
    if (!read_rows(source, rows.data(), size.width, size.height))
        refuse_picture(name, std::string("its PNG data is cut short or broken and could not be decoded (libpng: ") +
                                 source.fault + ")");
    for (int y = 0; y < size.height; ++y) {
        Pixel* row = out.row32(y);
        for (int x = 0; x < size.width; ++x) row[x] = pixel_of(color_of(row[x]));  // the alpha byte, cleared
    }
    return out;
}

}  // namespace platform
