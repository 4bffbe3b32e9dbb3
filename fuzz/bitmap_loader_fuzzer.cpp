// libFuzzer target for the picture loader: any bytes at all go through the
// header check and then, through decode_bitmap, through SDL's decoder and our
// conversion; bytes that begin as a picture of another kind (PNG, JPEG, GIF,
// ICO...) go through that kind's header check and decode_picture, through
// libpng or SDL2_image. Besides the sanitizers' verdict, every input must keep the
// loader's contract, and an input that breaks it aborts as a finding:
//   - the check either gives a layout or a one-line fault, never both;
//   - a refusal is a RuntimeError(InvalidPicture) whose one-line message
//     names the file, and quotes the check's fault when the check refused;
//   - a picture that loads passed the check, has the size its header claims
//     and only opaque 0x00BBGGRR pixels;
//   - no other exception leaves the loader (libFuzzer reports it as a crash).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/core/error.h"
#include "platform/picture/bmp_header.h"
#include "platform/picture/picture_file.h"
#include "platform/picture/picture_formats.h"
#include "platform/picture/picture_header.h"

namespace {

const std::string kName = "fuzz.bmp";
const std::string kPrefix = "Cannot load picture \"" + kName + "\": ";

void require(bool holds, const char* what, const std::string& detail = {}) {
    if (holds) return;
    std::fprintf(stderr, "loader contract broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

bool one_line(const std::string& text) { return !text.empty() && text.find('\n') == std::string::npos; }

void require_opaque_colours(const platform::Bitmap& picture) {
    require(!picture.is_mono(), "the picture is not a colour bitmap");
    for (int y = 0; y < picture.height(); ++y) {
        const platform::Pixel* row = picture.row32(y);
        for (int x = 0; x < picture.width(); ++x)
            require((row[x] & ~platform::kPixelMask) == platform::Pixel{}, "a pixel has its top byte set");
    }
}

void check_loaded(const platform::Bitmap& picture, const platform::bmp::HeaderCheck& check) {
    require(check.layout.has_value(), "a picture loaded that the header check refused", check.fault);
    require(picture.width() == check.layout->width && picture.height() == check.layout->height,
            "the picture's size is not the header's");
    require_opaque_colours(picture);
}

void check_refused(const platform::RuntimeError& error, const platform::bmp::HeaderCheck& check) {
    const std::string message = error.what();
    require(error.number() == platform::ErrorNumber::InvalidPicture, "a refusal is not InvalidPicture", message);
    require(one_line(message), "a refusal is not one line", message);
    require(message.starts_with(kPrefix) && message.size() > kPrefix.size(),
            "a refusal does not name the file and the fault", message);
    if (!check.layout) require(message == kPrefix + check.fault, "a refusal is not the header check's", message);
}

// The same contract for the other kinds: a picture that loads has one of
// the sizes its header check gave.
void check_other_kind(std::span<const std::uint8_t> bytes, platform::picture_header::Kind kind) {
    const platform::picture_header::Check check = platform::picture_header::check_header(bytes, kind);
    require(check.header.has_value() != one_line(check.fault), "the check gave both a header and a fault, or neither",
            check.fault);
    try {
        const platform::Bitmap picture = platform::decode_picture(bytes, kName);
        require(check.header.has_value(), "a picture loaded that the header check refused", check.fault);
        const auto& sizes = check.header->sizes;
        require(std::find(sizes.begin(), sizes.end(), platform::picture_header::Size{picture.width(), picture.height()}) !=
                    sizes.end(),
                "the picture's size is none of the header's");
        require_opaque_colours(picture);
    } catch (const platform::RuntimeError& error) {
        const std::string message = error.what();
        require(error.number() == platform::ErrorNumber::InvalidPicture, "a refusal is not InvalidPicture", message);
        require(one_line(message) && message.starts_with(kPrefix) && message.size() > kPrefix.size(),
                "a refusal is not one line naming the file and the fault", message);
        if (!check.header) require(message == kPrefix + check.fault, "a refusal is not the header check's", message);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto kind = platform::picture_header::identify(bytes); kind && *kind != platform::picture_header::Kind::Bmp) {
        check_other_kind(bytes, *kind);
        return 0;
    }
    const platform::bmp::HeaderCheck check = platform::bmp::check_bmp_header(bytes);
    require(check.layout.has_value() != one_line(check.fault), "the check gave both a layout and a fault, or neither",
            check.fault);
    try {
        check_loaded(platform::decode_bitmap(bytes, kName), check);
    } catch (const platform::RuntimeError& error) {
        check_refused(error, check);
    }
    return 0;
}
