#include "platform/picture/picture_formats.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include "platform/core/error.h"
#include "platform/picture/bmp_header.h"
#include "platform/picture/image_library.h"
#include "platform/picture/picture_file.h"

namespace platform {

namespace {

// Runs a decoding, turning a lack of memory into the one-line error that
// names the file and the picture's size.
Bitmap within_memory(const picture_header::Header& header, const std::string& name,
                     std::span<const std::uint8_t> bytes) {
    try {
        return decode_with_image_library(bytes, header, name);
    } catch (const std::bad_alloc&) {
        const picture_header::Size& s = header.sizes.front();
        const std::int64_t mib = (std::int64_t{s.width} * s.height * 4 + (1 << 20) - 1) >> 20;
        raise(ErrorNumber::OutOfMemory,
              "Cannot load picture \"" + name + "\": out of memory for its " + std::to_string(s.width) + " x " +
                  std::to_string(s.height) + " pixels (" + std::to_string(mib) + " MiB)",
              name);
    }
}

// A picture of another kind than a bitmap file's.
Bitmap decode_other(std::span<const std::uint8_t> bytes, picture_header::Kind kind, const std::string& name) {
    const picture_header::Check check = picture_header::check_header(bytes, kind);
    if (!check.header) refuse_picture(name, check.fault);
    return within_memory(*check.header, name, bytes);
}

}  // namespace

void refuse_picture(const std::string& name, const std::string& fault) {
    raise(ErrorNumber::InvalidPicture, "Cannot load picture \"" + name + "\": " + fault, name);
}

Bitmap decode_picture(std::span<const std::uint8_t> bytes, const std::string& name) {
    const auto kind = picture_header::identify(bytes);
    if (bytes.empty() || kind == picture_header::Kind::Bmp) return decode_bitmap(bytes, name);
    if (!kind) refuse_picture(name, picture_header::unknown_kind_fault());
    return decode_other(bytes, *kind, name);
}

Bitmap read_picture_file(const std::string& path) {
    // The first bytes tell the kind. A file that cannot be opened, or is
    // empty, or is a folder, goes to the bitmap reader, whose errors say
    // exactly why.
    std::array<std::uint8_t, 16> first{};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(first.data()), first.size());
    const auto got = static_cast<std::size_t>(in ? first.size() : in.gcount());
    if (got == 0) return read_bitmap_file(path);
    const auto kind = picture_header::identify(std::span(first).first(got));
    if (kind == picture_header::Kind::Bmp) return read_bitmap_file(path);
    if (!kind) refuse_picture(path, picture_header::unknown_kind_fault());

    // The whole file, once its length is known to be worth reading.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return read_bitmap_file(path);
    if (const auto fault = bmp::file_length_fault(size)) refuse_picture(path, *fault);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.clear();
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
        raise(ErrorNumber::PathFileAccess, "Cannot load picture \"" + path + "\": the file could not be read to its end",
              path);
    return decode_other(bytes, *kind, path);
}

}  // namespace platform
