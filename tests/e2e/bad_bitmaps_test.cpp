// The real program started beside a bad world.bmp or ship01.bmp: missing,
// empty, cut short, not a bitmap at all, or of an absurd size. It must end at
// start-up with a non-zero status and exactly one line on standard error
// naming the file and its fault, never map a window, and write no file: not
// beside itself, not in its home, XDG or temporary folders.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/picture/bmp_header.h"
#include "tests/e2e/program_fixture.h"
#include "tests/support/bmp_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Longer than any start-up needs, even under the sanitizers: a program still
// running then is taken to hang.
constexpr auto kLimit = 10s;

// Empty folders for every place a program may write to on its own: its home,
// the XDG folders and the temporary folder.
struct Sandbox {
    test_support::TempFolder home, config, cache, data, state, runtime, tmp;

    test_support::Environment environment() const {
        return {{"HOME", home.path()},           {"XDG_CONFIG_HOME", config.path()},
                {"XDG_CACHE_HOME", cache.path()}, {"XDG_DATA_HOME", data.path()},
                {"XDG_STATE_HOME", state.path()}, {"XDG_RUNTIME_DIR", runtime.path()},
                {"TMPDIR", tmp.path()},           {"LC_ALL", "C.UTF-8"}};
    }
    // The files and folders that appeared in any of them.
    std::vector<std::string> written() const {
        std::vector<std::string> found;
        for (const auto* f : {&home, &config, &cache, &data, &state, &runtime, &tmp})
            for (const auto& entry : fs::recursive_directory_iterator(f->path())) found.push_back(entry.path());
        return found;
    }
};

// How a run went: its end, and whether a window of the program was ever seen.
struct WatchedRun {
    test_support::ProgramResult result;
    bool window_seen = false;
};

enum class Watch { UntilExit, UntilWindow };

// Runs the program in `folder`, looking for its windows, by its process and by
// the title, until it ends, or until a window is seen and it is stopped.
WatchedRun run_watched(const ProgramFolder& folder, const Sandbox& sandbox, Watch watch) {
    const bool until_window = watch == Watch::UntilWindow;
    test_support::Program program({folder.program()}, sandbox.environment());
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    WatchedRun run;
    while (program.running() && std::chrono::steady_clock::now() < deadline) {
        run.window_seen = run.window_seen || !test_support::find_windows_of(program.pid()).empty() ||
                          !test_support::find_windows(kTitle).empty();
        if (run.window_seen && until_window) break;
    }
    // Past the deadline, wait() kills it and says it timed out.
    run.result = until_window ? program.stop() : program.wait(0ms);
    return run;
}

Bytes sample(const std::string& name) {
    std::ifstream in(kBuildDir + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes cut(Bytes bytes, std::size_t n) {
    bytes.resize(n);
    return bytes;
}

// A tiny good bitmap whose header claims 100000 x 100000 pixels.
Bytes absurd_header() {
    Bytes b =
        test_support::build_bmp(test_support::make_bitmap(2, 2, [](int, int) { return platform::Color{0x00336699}; }), {});
    test_support::put_le32(b, test_support::bmp_field::kWidth, 100000);
    test_support::put_le32(b, test_support::bmp_field::kHeight, 100000);
    return b;
}

enum class Content { Missing, Empty, CutShort, NotABitmap, AbsurdHeader, AbsurdLength };

struct BadCase {
    const char* name;
    const char* file;   // the bad one; the other is the sample
    Content content;
    platform::ErrorNumber error;  // the number the line gives
    const char* fault;            // what the line must say about it
};

constexpr auto kFileNotFound = platform::ErrorNumber::FileNotFound;
constexpr auto kInvalidPicture = platform::ErrorNumber::InvalidPicture;
constexpr const char* kTooLarge = "this program reads bitmaps of at most 16384 x 16384";
constexpr const char* kTooLong = "more than any bitmap this program reads could need";

const BadCase kCases[] = {
    {"MissingWorld", "world.bmp", Content::Missing, kFileNotFound, "the file does not exist"},
    {"MissingShip", "ship01.bmp", Content::Missing, kFileNotFound, "the file does not exist"},
    {"EmptyWorld", "world.bmp", Content::Empty, kInvalidPicture, "the file is empty"},
    {"EmptyShip", "ship01.bmp", Content::Empty, kInvalidPicture, "the file is empty"},
    {"CutShortWorld", "world.bmp", Content::CutShort, kInvalidPicture, "it is cut short"},
    {"CutShortShip", "ship01.bmp", Content::CutShort, kInvalidPicture, "it is cut short"},
    {"TextAsWorld", "world.bmp", Content::NotABitmap, kInvalidPicture, "it is not a bitmap file"},
    {"TextAsShip", "ship01.bmp", Content::NotABitmap, kInvalidPicture, "it is not a bitmap file"},
    {"AbsurdWorldHeader", "world.bmp", Content::AbsurdHeader, kInvalidPicture, kTooLarge},
    {"AbsurdShipHeader", "ship01.bmp", Content::AbsurdHeader, kInvalidPicture, kTooLarge},
    {"AbsurdWorldLength", "world.bmp", Content::AbsurdLength, kInvalidPicture, kTooLong},
    {"AbsurdShipLength", "ship01.bmp", Content::AbsurdLength, kInvalidPicture, kTooLong},
};

// Names a case in test output instead of its bytes.
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

// Puts the bad file beside the program (and the sample as the other one).
void lay_out(const ProgramFolder& folder, const BadCase& c) {
    const std::string other = std::string(c.file) == "world.bmp" ? "ship01.bmp" : "world.bmp";
    folder.folder().write(other, sample(other));
    const Bytes whole = sample(c.file);
    switch (c.content) {
        case Content::Missing: return;
        case Content::Empty: folder.folder().write(c.file, {}); return;
        case Content::CutShort: folder.folder().write(c.file, cut(whole, whole.size() / 2)); return;
        case Content::NotABitmap: {
            const std::string text = "This is not a picture.\n";
            folder.folder().write(c.file, Bytes(text.begin(), text.end()));
            return;
        }
        case Content::AbsurdHeader: folder.folder().write(c.file, absurd_header()); return;
        case Content::AbsurdLength:
            // Sparse: longer than any bitmap could need, yet it takes no disk space.
            fs::resize_file(folder.folder().write(c.file, whole), platform::bmp::kMaxFileBytes + 1);
            return;
    }
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class BadBitmaps : public test_support::XvfbTest, public testing::WithParamInterface<BadCase> {};

TEST_P(BadBitmaps, EndsAtStartUpWithOneLineNamingTheFileAndNoWindow) {
    const BadCase& c = GetParam();
    ProgramFolder folder;
    lay_out(folder, c);
    const std::vector<std::string> laid_out = names_in(folder.folder().path());
    const Sandbox sandbox;

    const WatchedRun run = run_watched(folder, sandbox, Watch::UntilExit);

    const auto& r = run.result;
    ASSERT_FALSE(r.timed_out) << "still running after " << kLimit.count() << " s; stderr: " << r.err;
    EXPECT_EQ(r.signal, 0) << "ended by a signal; stderr: " << r.err;
    EXPECT_NE(r.exit_code, 0);
    EXPECT_FALSE(run.window_seen) << "a window was shown";
    const std::string path = fs::canonical(folder.folder().path()).string() + "/" + c.file;
    const std::string start = "sprite-demo: error " + std::to_string(static_cast<int>(c.error)) +
                              ": Cannot load picture \"" + path + "\": ";
    EXPECT_TRUE(r.err.starts_with(start)) << "expected a line starting " << start << "\ngot: " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "not exactly one line: " << r.err;
    EXPECT_TRUE(r.err.ends_with("\n")) << r.err;
    EXPECT_NE(r.err.find(c.fault), std::string::npos) << "does not say \"" << c.fault << "\": " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(names_in(folder.folder().path()), laid_out) << "the program's folder changed";
    EXPECT_EQ(sandbox.written(), std::vector<std::string>{}) << "the program wrote files";
}

INSTANTIATE_TEST_SUITE_P(StartUp, BadBitmaps, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The watcher above can see a window: with good bitmaps it does.
class GoodBitmaps : public test_support::XvfbTest {};

TEST_F(GoodBitmaps, TheWatcherSeesTheWindowOfAGoodStart) {
    ProgramFolder folder;
    folder.use_sample_bitmaps();
    const Sandbox sandbox;
    const WatchedRun run = run_watched(folder, sandbox, Watch::UntilWindow);
    EXPECT_TRUE(run.window_seen) << "no window seen; stderr: " << run.result.err;
}

}  // namespace
