#pragma once

// Reading the sample files that the build writes, byte by byte and
// independently of the runtime's own loaders, for the asset tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace sample_files {

inline const std::filesystem::path kBuildDir = SPRITE_DEMO_BUILD_DIR;

inline constexpr int kFileHeaderSize = 14;
inline constexpr int kInfoHeaderSize = 40;
inline constexpr int kPixelOffset = kFileHeaderSize + kInfoHeaderSize;

struct Rgb {
    int r;
    int g;
    int b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// So that a failed comparison shows "(r, g, b)" rather than raw bytes.
inline void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline constexpr Rgb kKey{0, 0, 255};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::uint32_t le(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | bytes.at(at + static_cast<std::size_t>(i));
    }
    return value;
}

inline int row_stride(int width) { return (width * 3 + 3) / 4 * 4; }

// The pixels of a 24-bit bottom-up bitmap, rows top to bottom. The layout
// itself is checked by SampleBitmapLayout; this only reads it.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    const Rgb& at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

inline Picture load_picture(const std::string& name) {
    const std::vector<std::uint8_t> bytes = read_bytes(kBuildDir / name);
    Picture p;
    if (bytes.size() < kPixelOffset) {
        ADD_FAILURE() << name << " is missing or too short: " << bytes.size() << " bytes";
        return p;
    }
    p.width = static_cast<int>(le(bytes, 18, 4));
    p.height = static_cast<int>(le(bytes, 22, 4));
    const std::size_t offset = le(bytes, 10, 4);
    const auto stride = static_cast<std::size_t>(row_stride(p.width));
    if (offset + stride * static_cast<std::size_t>(p.height) > bytes.size()) {
        ADD_FAILURE() << name << " holds fewer pixel bytes than its header promises";
        p = {};
        return p;
    }
    for (int y = 0; y < p.height; ++y) {
        const std::size_t row = offset + stride * static_cast<std::size_t>(p.height - 1 - y);
        for (int x = 0; x < p.width; ++x) {
            const std::size_t at = row + 3 * static_cast<std::size_t>(x);
            p.pixels.push_back({bytes[at + 2], bytes[at + 1], bytes[at]});
        }
    }
    return p;
}

}  // namespace sample_files
