// The picture builder's JPEG files on Linux, through libjpeg.

#include <cstdio>
// libjpeg's header needs the declarations of <cstdio> before it.
#include <jpeglib.h>

#include <cstdlib>

#include "tests/support/picture_builder.h"

namespace test_support {

Bytes jpeg_file(const RgbaImage& image) {
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    // The standard handler prints libjpeg's message and exits the process on a fatal error, so no
    // call below is tested for failure.
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // With memory null, libjpeg allocates the buffer itself and grows it; both variables hold
    // their final values only after jpeg_finish_compress.
    jpeg_mem_dest(&jpeg, &memory, &size);
    jpeg.image_width = static_cast<JDIMENSION>(image.width);
    jpeg.image_height = static_cast<JDIMENSION>(image.height);
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and would overwrite the quality, hence the order.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 100, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgba& c = image.at(x, y);
            row[static_cast<std::size_t>(x) * 3] = c.r, row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
            row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    // Destroying the compressor leaves this malloc'd buffer to the caller, so it is copied, then
    // freed.
    Bytes bytes(memory, memory + size);
    std::free(memory);
    return bytes;
}

}  // namespace test_support
