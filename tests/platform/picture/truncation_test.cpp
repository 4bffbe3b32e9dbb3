// Our sample bitmaps cut short anywhere, as a failed copy or download leaves
// them: every beginning of each file is refused with one line that names the
// file and says that it is short, or, once it holds every pixel row, loads to
// the very picture the whole file holds. None crashes or hangs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/picture/bmp_header.h"
#include "platform/picture/picture_file.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::Bitmap;
using platform::RuntimeError;
using Bytes = std::vector<std::uint8_t>;

const std::string kBuildDir = SPRITE_DEMO_BUILD_DIR;

Bytes read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Where the whole file's parts end: the headers, each pixel row, the data.
struct Extent {
    std::size_t pixel_offset = 0;
    std::size_t row_bytes = 0;
    std::size_t data_end = 0;
};

// Precondition: `whole` is a good uncompressed bitmap file.
Extent extent_of(const Bytes& whole) {
    const auto check = platform::bmp::check_bmp_header(whole);
    if (!check.layout) throw std::runtime_error("the sample is not a good bitmap: " + check.fault);
    const auto& l = *check.layout;
    if (l.compression != platform::bmp::Compression::None) throw std::runtime_error("the sample is compressed");
    Extent e;
    e.pixel_offset = l.pixel_offset;
    e.row_bytes = (static_cast<std::size_t>(l.width) * l.bits_per_pixel + 31) / 32 * 4;
    e.data_end = e.pixel_offset + e.row_bytes * static_cast<std::size_t>(l.height);
    return e;
}

// The lengths to cut the file at. A small file is cut at every length. A
// large one is cut at every length in its headers and first two rows and in
// its last row and whatever follows, within three bytes of every row
// boundary, and at every 1009th length between (a prime, so that the cuts
// fall at every place within a row).
std::vector<std::size_t> cut_lengths(std::size_t size, const Extent& e) {
    constexpr std::size_t kSmall = 64 * 1024;
    std::set<std::size_t> cuts;
    auto add_range = [&](std::size_t from, std::size_t to) {
        for (std::size_t n = from; n <= std::min(to, size); ++n) cuts.insert(n);
    };
    if (size <= kSmall) {
        add_range(0, size);
        return {cuts.begin(), cuts.end()};
    }
    add_range(0, e.pixel_offset + 2 * e.row_bytes);
    add_range(e.data_end - e.row_bytes, size);
    for (std::size_t boundary = e.pixel_offset; boundary <= e.data_end; boundary += e.row_bytes)
        add_range(boundary - 3, boundary + 3);
    for (std::size_t n = 0; n <= size; n += 1009) cuts.insert(n);
    return {cuts.begin(), cuts.end()};
}

// What is wrong with the refusal of the first `n` bytes of a file, or "".
std::string judge_refusal(const RuntimeError& error, std::size_t n, const Extent& e, const std::string& name) {
    const std::string message = error.what();
    const std::string prefix = "Cannot load picture \"" + name + "\": ";
    if (n >= e.data_end) return "it was refused although it holds every pixel row: " + message;
    if (error.number() != platform::ErrorNumber::InvalidPicture) return "wrong error number: " + message;
    if (!message.starts_with(prefix) || message.find('\n') != std::string::npos)
        return "the message is not one line naming the file: " + message;
    const std::string fault = message.substr(prefix.size());
    const bool says_short = n == 0 ? fault == "the file is empty"
                                   : fault.find("cut short") != std::string::npos ||
                                         fault.find("past the end of the file") != std::string::npos;
    if (!says_short) return "the message does not say the file is short: " + message;
    return "";
}

// What is wrong with the loader's answer to the first `n` bytes, or "".
std::string judge_cut(const Bytes& whole, std::size_t n, const Extent& e, const Bitmap& picture,
                      const std::string& name) {
    try {
        const Bitmap got = platform::decode_bitmap(std::span(whole).first(n), name);
        if (n < e.data_end) return "it loaded although its pixel rows are cut short";
        if (!(got == picture)) return "it loaded a picture different from the whole file's";
        return "";
    } catch (const RuntimeError& error) {
        return judge_refusal(error, n, e, name);
    }
}

class Truncation : public testing::TestWithParam<const char*> {};

TEST_P(Truncation, EveryCutIsRefusedAsShortOrLoadsTheWholePicture) {
    const std::string path = kBuildDir + "/" + GetParam();
    const Bytes whole = read_whole(path);
    ASSERT_FALSE(whole.empty()) << "no sample bitmap at " << path;
    const Extent e = extent_of(whole);
    const Bitmap picture = platform::read_bitmap_file(path);
    const std::vector<std::size_t> cuts = cut_lengths(whole.size(), e);
    int failures = 0;
    for (std::size_t n : cuts) {
        const std::string fault = judge_cut(whole, n, e, picture, path);
        if (fault.empty()) continue;
        ADD_FAILURE() << "the first " << n << " of " << whole.size() << " bytes: " << fault;
        if (++failures == 5) break;
    }
    EXPECT_EQ(cuts.front(), 0u);
    EXPECT_EQ(cuts.back(), whole.size());
}

// The same through the file system, where the reader learns the length from
// the file itself: cuts in the headers, at the first row and one byte short.
TEST_P(Truncation, ACutFileOnDiskIsRefusedNamingItsPath) {
    const Bytes whole = read_whole(kBuildDir + "/" + GetParam());
    ASSERT_FALSE(whole.empty());
    const Extent e = extent_of(whole);
    const test_support::TempFolder folder;
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{14}, std::size_t{30}, e.pixel_offset,
                          e.pixel_offset + e.row_bytes, e.data_end - 1}) {
        const std::string path = folder.write(GetParam(), Bytes(whole.begin(), whole.begin() + n));
        try {
            platform::read_bitmap_file(path);
            ADD_FAILURE() << "the first " << n << " bytes loaded";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(judge_refusal(error, n, e, path), "") << "the first " << n << " bytes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SampleBitmaps, Truncation, testing::Values("world.bmp", "ship01.bmp"),
                         [](const auto& info) {
                             const std::string file = info.param;
                             return file.substr(0, file.find('.'));
                         });

}  // namespace
