#include "platform/picture/bit_fields.h"

#include <bit>
#include <cassert>
#include <vector>

#include "platform/core/color.h"

namespace platform::bmp {

namespace {

// One channel: where it lies in the pixel, and its values as 8 bits. Up to
// 16 bits a channel has a table of every value; a wider one (only 32-bit
// pixels can hold one) is scaled as it is read.
class Channel {
public:
    explicit Channel(std::uint32_t mask)
        : mask_(mask), shift_(std::countr_zero(mask)), max_(static_cast<std::uint64_t>(mask >> shift_)) {
        if (max_ < (1u << 16)) {
            table_.resize(static_cast<std::size_t>(max_) + 1);
            for (std::uint64_t v = 0; v <= max_; ++v) table_[v] = scaled(v);
        }
    }
    int of(std::uint32_t pixel) const {
        const std::uint64_t v = (pixel & mask_) >> shift_;
        return table_.empty() ? scaled(v) : table_[v];
    }

private:
    std::uint8_t scaled(std::uint64_t v) const { return static_cast<std::uint8_t>(v * 255 / max_); }

    std::uint32_t mask_;
    int shift_;
    std::uint64_t max_;
    std::vector<std::uint8_t> table_;
};

std::uint32_t stored_pixel(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

}  // namespace

void decode_bit_field_rows(std::span<const std::uint8_t> stored, const Layout& l, int first_row, int rows,
                           Bitmap& to) {
    assert((l.bits_per_pixel == 16 || l.bits_per_pixel == 32) && to.width() == l.width && to.height() == l.height);
    const int bytes = l.bits_per_pixel / 8;
    const std::size_t row_bytes = (static_cast<std::size_t>(l.width) * static_cast<std::size_t>(bytes) + 3) / 4 * 4;
    assert(stored.size() >= row_bytes * static_cast<std::size_t>(rows));
    const Channel red(l.masks.red), green(l.masks.green), blue(l.masks.blue);
    for (int i = 0; i < rows; ++i) {
        const int file_row = first_row + i;
        const int y = l.top_down ? file_row : l.height - 1 - file_row;
        const std::uint8_t* p = stored.data() + static_cast<std::size_t>(i) * row_bytes;
        for (int x = 0; x < l.width; ++x, p += bytes) {
            const std::uint32_t v = stored_pixel(p, bytes);
            to.set_pixel(x, y, RGB(red.of(v), green.of(v), blue.of(v)));
        }
    }
}

}  // namespace platform::bmp
