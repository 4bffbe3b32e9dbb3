// The window's pictures written as PNG files: exact pixels, never over
// another file, and a failure that names the file and says why.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/error.h"
#include "platform/picture/png_file.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::make_bitmap;
using test_support::read_png_bitmap;
using test_support::TempFolder;

// A few pixels of distinct channels, so that a swapped channel or a shifted
// row shows.
platform::Bitmap tiny() {
    // Pixel (0, 0) is RGB(10, 100, 200) and pixel (2, 1) is RGB(12, 101, 221). The ranges of red,
    // green and blue do not overlap, so two channels in each other's place cannot compare equal.
    return make_bitmap(3, 2, [](int x, int y) { return platform::RGB(10 + x, 100 + y, 200 + x * 10 + y); });
}

void expect_same(const platform::Bitmap& a, const platform::Bitmap& b) {
    // The sizes are asserted first because the loop takes its bounds from `a` alone. A mismatch
    // returns here, before pixel() could be asked for a place outside `b`.
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            EXPECT_EQ(platform::value_of(a.pixel(x, y)), platform::value_of(b.pixel(x, y))) << "at " << x << ", " << y;
}

TEST(PngFile, WritesTheBitmapsPixelsExactly) {
    const TempFolder folder;
    const std::string path = platform::save_new_png(tiny(), folder.path(), "shot");
    EXPECT_EQ(path, folder.file("shot.png"));
    expect_same(read_png_bitmap(path), tiny());
}

TEST(PngFile, NeverWritesOverAFile) {
    const TempFolder folder;
    {
        // The stream is a temporary, closed at the end of its statement, so the text is in the
        // file before the save looks for a free name.
        std::ofstream(folder.file("shot.png")) << "not mine";
        std::ofstream(folder.file("shot-2.png")) << "nor this";
    }
    const std::string path = platform::save_new_png(tiny(), folder.path(), "shot");
    EXPECT_EQ(path, folder.file("shot-3.png"));
    expect_same(read_png_bitmap(path), tiny());
    std::ifstream kept(folder.file("shot.png"));
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "not mine");
    // The first save's own file now counts as taken too, so the number moves on from 3 to 4.
    EXPECT_EQ(platform::save_new_png(tiny(), folder.path(), "shot"), folder.file("shot-4.png"));
}

TEST(PngFile, AFailureNamesTheFileAndTheReason) {
    const TempFolder folder;
    const std::string missing = folder.file("no such folder");
    try {
        platform::save_new_png(tiny(), missing, "shot");
        FAIL() << "wrote into a folder that does not exist";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number(), platform::ErrorNumber::PathFileAccess);
        // The path in the message ends with the name that was tried first, without a number.
        EXPECT_EQ(std::string(e.what()), "Cannot write " + missing + "/shot.png: No such file or directory");
    }
    // A failed save must not create the missing folder on its way.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
