#pragma once

// What every input must keep, whichever way it reaches the picture loader
// (as bytes, or as a file); an input that breaks it aborts as a finding:
//   - the check either gives a layout or a one-line fault, never both;
//   - a refusal is a RuntimeError(InvalidPicture) whose one-line message
//     names the file, and quotes the check's fault when the check refused;
//     where an allocation limit is set, a lack of memory is a
//     RuntimeError(OutOfMemory) naming the file, for a picture that passed;
//   - a picture that loads passed the check, has the size its header claims
//     (for the kinds beside bitmap files, one of the sizes their header
//     check gave) and only opaque 0x00BBGGRR pixels;
//   - no other exception leaves the loader (libFuzzer reports it as a crash).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/core/error.h"
#include "platform/picture/bmp_header.h"
#include "platform/picture/picture_header.h"
#include "platform/raster/bitmap.h"

namespace loader_contract {

inline void require(bool holds, const char* what, const std::string& detail = {}) {
    if (holds) return;
    std::fprintf(stderr, "loader contract broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

inline bool one_line(const std::string& text) { return !text.empty() && text.find('\n') == std::string::npos; }

// The header check of the input's bytes, held to its own contract.
inline platform::bmp::HeaderCheck checked_header(std::span<const std::uint8_t> bytes) {
    platform::bmp::HeaderCheck check = platform::bmp::check_bmp_header(bytes);
    require(check.layout.has_value() != one_line(check.fault), "the check gave both a layout and a fault, or neither",
            check.fault);
    return check;
}

inline void check_loaded(const platform::Bitmap& picture, const platform::bmp::HeaderCheck& check) {
    require(check.layout.has_value(), "a picture loaded that the header check refused", check.fault);
    require(picture.width() == check.layout->width && picture.height() == check.layout->height,
            "the picture's size is not the header's");
    require(!picture.is_mono(), "the picture is not a colour bitmap");
    for (int y = 0; y < picture.height(); ++y) {
        const platform::Pixel* row = picture.row32(y);
        for (int x = 0; x < picture.width(); ++x)
            require((row[x] & ~platform::kPixelMask) == platform::Pixel{}, "a pixel has its top byte set");
    }
}

// `name` is how the loader was told to name the file.
inline void check_refused(const platform::RuntimeError& error, const platform::bmp::HeaderCheck& check,
                          const std::string& name) {
    const std::string message = error.what();
    const std::string prefix = "Cannot load picture \"" + name + "\": ";
    require(one_line(message), "a refusal is not one line", message);
    require(message.starts_with(prefix) && message.size() > prefix.size(),
            "a refusal does not name the file and the fault", message);
    if (error.number() == platform::ErrorNumber::OutOfMemory) {
        require(check.layout.has_value(), "out of memory for a picture the check refused", message);
        return;
    }
    require(error.number() == platform::ErrorNumber::InvalidPicture, "a refusal is not InvalidPicture", message);
    if (!check.layout) require(message == prefix + check.fault, "a refusal is not the header check's", message);
}

// The same contract for bytes that begin as a picture of another kind than a
// bitmap file's (PNG, JPEG, GIF, ICO...): `load` loads them the way the
// target does, and is named `name` in the loader's messages.
template <class Load>
void check_other_kind(std::span<const std::uint8_t> bytes, platform::picture_header::Kind kind,
                      const std::string& name, Load load) {
    const platform::picture_header::Check check = platform::picture_header::check_header(bytes, kind);
    require(check.header.has_value() != one_line(check.fault), "the check gave both a header and a fault, or neither",
            check.fault);
    const std::string prefix = "Cannot load picture \"" + name + "\": ";
    try {
        const platform::Bitmap picture = load();
        require(check.header.has_value(), "a picture loaded that the header check refused", check.fault);
        const auto& sizes = check.header->sizes;
        require(std::find(sizes.begin(), sizes.end(),
                          platform::picture_header::Size{picture.width(), picture.height()}) != sizes.end(),
                "the picture's size is none of the header's");
        require(!picture.is_mono(), "the picture is not a colour bitmap");
        for (int y = 0; y < picture.height(); ++y) {
            const platform::Pixel* row = picture.row32(y);
            for (int x = 0; x < picture.width(); ++x)
                require((row[x] & ~platform::kPixelMask) == platform::Pixel{}, "a pixel has its top byte set");
        }
    } catch (const platform::RuntimeError& error) {
        const std::string message = error.what();
        require(error.number() == platform::ErrorNumber::InvalidPicture, "a refusal is not InvalidPicture", message);
        require(one_line(message) && message.starts_with(prefix) && message.size() > prefix.size(),
                "a refusal is not one line naming the file and the fault", message);
        if (!check.header) require(message == prefix + check.fault, "a refusal is not the header check's", message);
    }
}

}  // namespace loader_contract
