// Checks the two sample bitmaps that the build paints into its top folder,
// and the generator that paints them. The files are parsed here byte by
// byte, independently of the runtime's own bitmap loader.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tests/assets/sample_files.h"

namespace {

namespace fs = std::filesystem;
using namespace sample_files;

const fs::path kGenerator = kBuildDir / "assets" / "make_sample_bitmaps";

// ---------------------------------------------------------------- layout

struct LayoutCase {
    const char* name;
    int width;
    int height;
};

class SampleBitmapLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(SampleBitmapLayout, IsUncompressed24BitBottomUpWithInfoHeader) {
    const LayoutCase& c = GetParam();
    const std::vector<std::uint8_t> bytes = read_bytes(kBuildDir / c.name);
    const std::size_t pixel_bytes = static_cast<std::size_t>(row_stride(c.width)) * c.height;
    ASSERT_EQ(bytes.size(), kPixelOffset + pixel_bytes) << c.name << " (missing file reads as 0)";

    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(le(bytes, 2, 4), bytes.size()) << "file size field";
    EXPECT_EQ(le(bytes, 6, 4), 0u) << "reserved words";
    EXPECT_EQ(le(bytes, 10, 4), static_cast<std::uint32_t>(kPixelOffset)) << "pixel offset";
    EXPECT_EQ(le(bytes, 14, 4), static_cast<std::uint32_t>(kInfoHeaderSize)) << "info header size";
    // The height is stored positive: rows run bottom-up.
    EXPECT_EQ(static_cast<std::int32_t>(le(bytes, 18, 4)), c.width);
    EXPECT_EQ(static_cast<std::int32_t>(le(bytes, 22, 4)), c.height);
    EXPECT_EQ(le(bytes, 26, 2), 1u) << "planes";
    EXPECT_EQ(le(bytes, 28, 2), 24u) << "bits a pixel";
    EXPECT_EQ(le(bytes, 30, 4), 0u) << "compression";
    const std::uint32_t image_size = le(bytes, 34, 4);
    EXPECT_TRUE(image_size == 0 || image_size == pixel_bytes) << "image size " << image_size;
    EXPECT_EQ(le(bytes, 46, 4), 0u) << "palette colours";
}

INSTANTIATE_TEST_SUITE_P(Files, SampleBitmapLayout,
                         testing::Values(LayoutCase{"world.bmp", 1024, 768},
                                         LayoutCase{"ship01.bmp", 32, 32}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             return n.substr(0, n.find('.'));
                         });

// ---------------------------------------------------------------- world

int distance(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The mean colour distance between column a and column b.
double column_step(const Picture& p, int a, int b) {
    double sum = 0;
    for (int y = 0; y < p.height; ++y) {
        sum += distance(p.at(a, y), p.at(b, y));
    }
    return sum / p.height;
}

double row_step(const Picture& p, int a, int b) {
    double sum = 0;
    for (int x = 0; x < p.width; ++x) {
        sum += distance(p.at(x, a), p.at(x, b));
    }
    return sum / p.width;
}

// The mean of step(i, i + 1) over every neighbouring pair inside the picture.
template <typename Step>
double mean_inner_step(int count, Step step) {
    double sum = 0;
    for (int i = 0; i + 1 < count; ++i) {
        sum += step(i, i + 1);
    }
    return sum / (count - 1);
}

// A seam is a step across the wrap much larger than the mean step inside
// the picture. Inner steps vary (a line through woods or along a coast is
// busier), so the bound leaves room for the wrap to land on a busy line;
// the edge of a picture that does not tile steps several times further.
constexpr double kSeamFactor = 2.5;

TEST(World, WrapsAcrossLeftAndRightEdgeWithoutSeam) {
    const Picture world = load_picture("world.bmp");
    ASSERT_GT(world.width, 1);
    const auto step = [&](int a, int b) { return column_step(world, a, b); };
    const double inner = mean_inner_step(world.width, step);
    const double seam = step(world.width - 1, 0);
    EXPECT_LE(seam, kSeamFactor * inner) << "seam " << seam << ", inner mean " << inner;
}

TEST(World, WrapsAcrossTopAndBottomEdgeWithoutSeam) {
    const Picture world = load_picture("world.bmp");
    ASSERT_GT(world.height, 1);
    const auto step = [&](int a, int b) { return row_step(world, a, b); };
    const double inner = mean_inner_step(world.height, step);
    const double seam = step(world.height - 1, 0);
    EXPECT_LE(seam, kSeamFactor * inner) << "seam " << seam << ", inner mean " << inner;
}

// The seam checks mean something only if unrelated lines differ far more
// than neighbouring ones, as they would across the edge of a picture that
// does not tile; a flat or noisy picture would pass them trivially.
TEST(World, DistantLinesDifferFarMoreThanNeighbours) {
    const Picture world = load_picture("world.bmp");
    ASSERT_GT(world.width, 2);
    const auto columns = [&](int a, int b) { return column_step(world, a, b); };
    const auto rows = [&](int a, int b) { return row_step(world, a, b); };
    const double inner_columns = mean_inner_step(world.width, columns);
    const double inner_rows = mean_inner_step(world.height, rows);
    EXPECT_GT(inner_columns, 0.0);
    EXPECT_GT(inner_rows, 0.0);
    EXPECT_GE(columns(0, world.width / 2), 2 * kSeamFactor * inner_columns);
    EXPECT_GE(rows(0, world.height / 2), 2 * kSeamFactor * inner_rows);
}

TEST(World, HasNoPixelOfTheKeyColour) {
    const Picture world = load_picture("world.bmp");
    ASSERT_FALSE(world.pixels.empty());
    const auto keys = std::count(world.pixels.begin(), world.pixels.end(), kKey);
    EXPECT_EQ(keys, 0) << "pure blue pixels in the world";
}

// ---------------------------------------------------------------- ship

TEST(Ship, BorderIsAllKeyColour) {
    const Picture ship = load_picture("ship01.bmp");
    ASSERT_EQ(ship.width, 32);
    ASSERT_EQ(ship.height, 32);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(ship.at(i, 0), kKey) << "top row, x " << i;
        EXPECT_EQ(ship.at(i, 31), kKey) << "bottom row, x " << i;
        EXPECT_EQ(ship.at(0, i), kKey) << "left column, y " << i;
        EXPECT_EQ(ship.at(31, i), kKey) << "right column, y " << i;
    }
}

TEST(Ship, HasWhiteBlackAndAReasonableBody) {
    const Picture ship = load_picture("ship01.bmp");
    ASSERT_FALSE(ship.pixels.empty());
    const auto& px = ship.pixels;
    const auto white = std::count(px.begin(), px.end(), kWhite);
    const auto black = std::count(px.begin(), px.end(), kBlack);
    const auto body = static_cast<long>(px.size()) - std::count(px.begin(), px.end(), kKey);
    // White and black are what the AND/OR grounds turn into; both must occur.
    EXPECT_GE(white, 2);
    EXPECT_GE(black, 2);
    // A quarter to two thirds of the square: a ship, not a speck or a block.
    EXPECT_GE(body, 1024 / 4);
    EXPECT_LE(body, 1024 * 2 / 3);
}

// Every ship pixel is clearly not the key, so no part of the hull turns
// half transparent under a tolerant reader or reads as a blue fringe.
TEST(Ship, BodyPixelsAreFarFromTheKeyColour) {
    const Picture ship = load_picture("ship01.bmp");
    ASSERT_FALSE(ship.pixels.empty());
    for (int y = 0; y < ship.height; ++y) {
        for (int x = 0; x < ship.width; ++x) {
            const Rgb& p = ship.at(x, y);
            if (p != kKey) {
                EXPECT_GE(distance(p, kKey), 48)
                    << "(" << x << ", " << y << ") is " << p.r << "," << p.g << "," << p.b;
            }
        }
    }
}

// The hull is solid: every key pixel is connected to the border through key
// pixels, so the sprite has no see-through hole inside it.
TEST(Ship, HasNoTransparentHoles) {
    const Picture ship = load_picture("ship01.bmp");
    ASSERT_FALSE(ship.pixels.empty());
    const int w = ship.width;
    const int h = ship.height;
    std::vector<bool> reached(ship.pixels.size(), false);
    std::vector<std::pair<int, int>> todo;
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        const std::size_t i = static_cast<std::size_t>(y * w + x);
        if (reached[i] || ship.at(x, y) != kKey) return;
        reached[i] = true;
        todo.emplace_back(x, y);
    };
    for (int i = 0; i < w; ++i) {
        visit(i, 0);
        visit(i, h - 1);
    }
    for (int i = 0; i < h; ++i) {
        visit(0, i);
        visit(w - 1, i);
    }
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        visit(x + 1, y);
        visit(x - 1, y);
        visit(x, y + 1);
        visit(x, y - 1);
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            EXPECT_FALSE(ship.at(x, y) == kKey && !reached[static_cast<std::size_t>(y * w + x)])
                << "enclosed key pixel at (" << x << ", " << y << ")";
        }
    }
}

// ---------------------------------------------------------------- generator

// A fresh empty folder, removed again at the end of the test.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "sample-bitmaps-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a scratch folder";
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Single-quoted for the shell. Built by appending, which also keeps GCC 12's
// false -Wrestrict alarm on "literal" + string away.
std::string quoted(const fs::path& p) {
    std::string q(1, '\'');
    q += p.string();
    q += '\'';
    return q;
}

struct RunResult {
    int exit_code;
    std::string error_output;
};

// Runs the generator with `arguments` (already quoted for the shell) and
// collects its exit status and what it wrote to standard error.
RunResult run_generator(const std::string& arguments, const fs::path& error_file) {
    std::string command = quoted(kGenerator);
    command += ' ';
    command += arguments;
    command += " 2>";
    command += quoted(error_file);
    const int status = std::system(command.c_str());
    std::ifstream in(error_file);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}



TEST(Generator, PaintsTheSameBytesEveryRunAndLeavesNoTemporaryFiles) {
    ScratchFolder out;
    const fs::path errors = out.path() / "errors.txt";
    const RunResult run = run_generator(quoted(out.path()), errors);
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
    for (const char* name : {"world.bmp", "ship01.bmp"}) {
        const auto fresh = read_bytes(out.path() / name);
        EXPECT_FALSE(fresh.empty()) << name;
        EXPECT_TRUE(fresh == read_bytes(kBuildDir / name))
            << name << " differs from the one the build painted";
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"errors.txt", "ship01.bmp", "world.bmp"}));
}

struct FailureCase {
    const char* label;
    // The output folder argument, relative to the scratch folder.
    const char* folder;
};

class GeneratorFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(GeneratorFailure, ExitsNonZeroNamingTheFolder) {
    ScratchFolder scratch;
    std::ofstream(scratch.path() / "plain-file") << "not a folder";
    const fs::path target = scratch.path() / GetParam().folder;
    const RunResult run = run_generator(quoted(target), scratch.path() / "errors.txt");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.error_output.find(target.string()), std::string::npos)
        << "message: " << run.error_output;
    std::error_code ignored;
    EXPECT_FALSE(fs::exists(target / "world.bmp", ignored));
}

INSTANTIATE_TEST_SUITE_P(Folders, GeneratorFailure,
                         testing::Values(FailureCase{"Missing", "no-such-folder"},
                                         FailureCase{"PlainFile", "plain-file"},
                                         FailureCase{"MissingParent", "no-such/child"}),
                         [](const auto& info) { return std::string(info.param.label); });

// A failure after the folder check, when the finished file cannot be moved
// into place, still names the file and leaves no temporary file behind.
TEST(Generator, ReportsAFileThatCannotBeReplaced) {
    ScratchFolder scratch;
    const fs::path blocker = scratch.path() / "world.bmp";
    fs::create_directory(blocker);
    fs::create_directory(blocker / "keep");  // a non-empty folder cannot be renamed over
    const RunResult run = run_generator(quoted(scratch.path()), scratch.path() / "errors.txt");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.error_output.find(blocker.string()), std::string::npos)
        << "message: " << run.error_output;
    std::error_code ignored;
    EXPECT_FALSE(fs::exists(scratch.path() / "world.bmp.tmp", ignored));
    EXPECT_TRUE(fs::is_directory(blocker, ignored));
}

TEST(Generator, RefusesAMissingArgumentWithUsage) {
    ScratchFolder scratch;
    const RunResult run = run_generator("", scratch.path() / "errors.txt");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.error_output.find("usage"), std::string::npos) << run.error_output;
}

}  // namespace
