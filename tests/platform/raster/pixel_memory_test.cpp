// Where large bitmaps' pixels live: huge pages only where the pixels fill
// them whole.

#include "platform/raster/pixel_memory.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A huge page is resident whole once one byte of it is touched: the last
// part of a large bitmap, beyond its whole huge pages, must not be one, or
// a picture a little over 2 MiB would cost 4. (Where the system has no huge
// pages, every page is small and this holds as it is.)
TEST(PixelMemory, ThePartBeyondWholeHugePagesIsResidentOnlyWhereTouched) {
    const std::size_t bytes = kHugePage + 64 * 1024;
    void* pixels = platform::allocate_pixels(bytes);
    ASSERT_NE(pixels, nullptr);
    char* last_part = static_cast<char*>(pixels) + kHugePage;
    last_part[0] = 1;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(kHugePage / page);
    ASSERT_EQ(mincore(last_part, kHugePage, resident.data()), 0);
    int pages = 0;
    for (unsigned char r : resident) pages += r & 1;
    EXPECT_GE(pages, 1);
    EXPECT_LE(pages, 16) << "the last part was made resident as a huge page";
    platform::free_pixels(pixels, bytes);
}

}  // namespace
#endif
