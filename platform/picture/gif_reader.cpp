// GIF files decoded by giflib, not through SDL2_image, whose GIF decoder
// follows the links of its code table onto a stack of fixed size with no
// bound (it checks only for an entry that names itself): an 81-byte file
// made it free memory it had never allocated. giflib bounds its stack and
// refuses such codes as a defect of the file. The first image is the
// picture, at its own size; the colour tables are read as they stand, and
// a transparent index changes no colour.

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/core/pixel.h"
#include "platform/picture/gif_library.h"
#include "platform/picture/image_library.h"

namespace platform {

namespace {

// The bytes still to read, which giflib asks for through its user data.
struct Source {
    std::span<const std::uint8_t> bytes;
};

int on_read(GifFileType* gif, GifByteType* into, int n) {
    auto* source = static_cast<Source*>(gif->UserData);
    const std::size_t take = std::min(source->bytes.size(), static_cast<std::size_t>(std::max(n, 0)));
    std::memcpy(into, source->bytes.data(), take);
    source->bytes = source->bytes.subspan(take);
    return static_cast<int>(take);
}

struct GifCloser {
    decltype(&DGifCloseFile) close;
    void operator()(GifFileType* gif) const { close(gif, nullptr); }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// Why giflib stopped. It calls a file that ends early a failure to read,
// and a code size beyond what GIF allows the same.
[[noreturn]] void refuse_gif(const std::string& name, int error, const Source& source) {
    if (error == D_GIF_ERR_READ_FAILED && source.bytes.empty())
        refuse_picture(name, "it is cut short: the file ends inside its GIF data");
    if (error == D_GIF_ERR_READ_FAILED) refuse_picture(name, "its GIF data is broken and could not be decoded");
    const char* text = gif_functions(name).error_string(error);
    refuse_picture(name, std::string("its GIF data is broken and could not be decoded (giflib: ") +
                             (text != nullptr ? text : "error " + std::to_string(error)) + ")");
}

// The colours of a table's indices; an index the table does not reach (or
// every index of an image that has no table) is black.
std::array<Pixel, 256> colours_of(const ColorMapObject* table) {
    std::array<Pixel, 256> colours{};
    if (table == nullptr || table->Colors == nullptr) return colours;
    const int count = std::min(table->ColorCount, 256);
    for (int i = 0; i < count; ++i) {
        const GifColorType& c = table->Colors[i];
        colours[static_cast<std::size_t>(i)] = pixel_of(RGB(c.Red, c.Green, c.Blue));
    }
    return colours;
}

// Skips an extension's sub-blocks up to its end.
void skip_extension(const GifFunctions& giflib, GifFileType* gif, const std::string& name, const Source& source) {
    int code = 0;
    GifByteType* block = nullptr;
    if (giflib.extension(gif, &code, &block) != GIF_OK) refuse_gif(name, gif->Error, source);
    while (block != nullptr)
        if (giflib.extension_next(gif, &block) != GIF_OK) refuse_gif(name, gif->Error, source);
}

}  // namespace

Bitmap decode_gif(std::span<const std::uint8_t> bytes, const picture_header::Header& header, const std::string& name) {
    const GifFunctions& giflib = gif_functions(name);
    Source source{bytes};
    int error = 0;
    const GifFile gif(giflib.open(&source, on_read, &error), GifCloser{giflib.close});
    if (!gif) refuse_gif(name, error, source);
    while (true) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (giflib.record_type(gif.get(), &record) != GIF_OK) refuse_gif(name, gif->Error, source);
        if (record == EXTENSION_RECORD_TYPE) {
            skip_extension(giflib, gif.get(), name, source);
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) refuse_picture(name, "its GIF data ends before any image");
        break;
    }
    if (giflib.image_desc(gif.get()) != GIF_OK) refuse_gif(name, gif->Error, source);

    const GifImageDesc& image = gif->Image;
    const picture_header::Size got{image.Width, image.Height};
    if (std::find(header.sizes.begin(), header.sizes.end(), got) == header.sizes.end()) {
        const picture_header::Size& claimed = header.sizes.front();
        refuse_picture(name, "its first image is " + std::to_string(got.width) + " x " + std::to_string(got.height) +
                                 " pixels instead of the " + std::to_string(claimed.width) + " x " +
                                 std::to_string(claimed.height) + " its header claims");
    }
    const std::array<Pixel, 256> colours = colours_of(image.ColorMap != nullptr ? image.ColorMap : gif->SColorMap);

    // An interlaced image's rows come in four passes: every eighth row from
    // the first, every eighth from the fifth, every fourth from the third,
    // every second from the second.
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(got.height));
    if (image.Interlace) {
        constexpr std::array<int, 4> kFirst{0, 4, 2, 1}, kStep{8, 8, 4, 2};
        for (std::size_t pass = 0; pass < 4; ++pass)
            for (int y = kFirst[pass]; y < got.height; y += kStep[pass]) order.push_back(y);
    } else {
        for (int y = 0; y < got.height; ++y) order.push_back(y);
    }

    Bitmap out(got.width, got.height);
    std::vector<GifPixelType> line(static_cast<std::size_t>(got.width));
    for (const int y : order) {
        if (giflib.line(gif.get(), line.data(), got.width) != GIF_OK) refuse_gif(name, gif->Error, source);
        Pixel* row = out.row32(y);
        for (int x = 0; x < got.width; ++x) row[x] = colours[line[static_cast<std::size_t>(x)]];
    }
    return out;
}

}  // namespace platform
