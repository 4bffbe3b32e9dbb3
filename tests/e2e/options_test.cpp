// The real program's command line, as a user meets it: what each command
// line prints, on which stream, with which exit status; and that answering
// one needs no display and shows no window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/program_fixture.h"
#include "tests/support/bmp_builder.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
using test_support::ProgramResult;

const std::string kHint = "Try 'sprite-demo --help' for more information.\n";

struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out_starts;  // what standard output begins with ("" for nothing at all)
    std::string err;         // all of standard error
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

const OptionCase kOptionCases[] = {
    {"Help", {"--help"}, 0, "Usage: sprite-demo [OPTION]...\n", ""},
    {"ShortHelp", {"-h"}, 0, "Usage: sprite-demo [OPTION]...\n", ""},
    {"HelpAfterAStrayWord", {"stray", "--help"}, 0, "Usage: sprite-demo [OPTION]...\n", ""},
    {"Version", {"--version"}, 0, "sprite-demo 1.0.0\nCopyright (C) 2026 the sprite-demo authors.\n", ""},
    {"ShortenedVersion", {"--vers"}, 0, "sprite-demo 1.0.0\n", ""},
    {"UnknownOption", {"--windowed"}, 2, "", "sprite-demo: unrecognized option '--windowed'\n" + kHint},
    {"UnknownShortOption", {"-v"}, 2, "", "sprite-demo: invalid option -- 'v'\n" + kHint},
    {"AmbiguousOption", {"--s", "2"}, 2, "",
     "sprite-demo: option '--s' is ambiguous; possibilities: '--sprite' '--scale'\n" + kHint},
    {"StrayWord", {"world.bmp"}, 2, "", "sprite-demo: extra operand 'world.bmp'\n" + kHint},
    {"WordAfterTheOptionsEnd", {"--", "--help"}, 2, "", "sprite-demo: extra operand '--help'\n" + kHint},
    {"ScaleOutOfRange", {"--scale", "9"}, 2, "",
     "sprite-demo: invalid scale '9': it must be a whole number from 1 to 8\n" + kHint},
    {"ScaleZero", {"--scale=0"}, 2, "", "sprite-demo: invalid scale '0': it must be a whole number from 1 to 8\n" + kHint},
    {"ScaleNotANumber", {"--scale", "big"}, 2, "",
     "sprite-demo: invalid scale 'big': it must be a whole number from 1 to 8\n" + kHint},
    {"ScaleMissing", {"--scale"}, 2, "", "sprite-demo: option '--scale' requires an argument\n" + kHint},
    {"WorldMissing", {"--world"}, 2, "", "sprite-demo: option '--world' requires an argument\n" + kHint},
    {"HelpWithAnArgument", {"--help=all"}, 2, "", "sprite-demo: option '--help' doesn't allow an argument\n" + kHint},
};

class Options : public testing::TestWithParam<OptionCase> {};

// Without a display: a program that tried to open its window would fail to.
TEST_P(Options, AnswerWithoutADisplay) {
    const OptionCase& c = GetParam();
    ProgramFolder folder;
    std::vector<std::string> argv{folder.program()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProgramResult r = test_support::run_program(argv, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, c.status) << r.err;
    EXPECT_TRUE(r.out.starts_with(c.out_starts)) << "stdout: " << r.out;
    if (!*c.out_starts) {
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Options, testing::ValuesIn(kOptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

class OptionsOnADesktop : public test_support::XvfbTest {};

// With a display there, an answer or a refusal still opens no window.
TEST_F(OptionsOnADesktop, AnswersOpenNoWindow) {
    ProgramFolder folder;
    folder.use_sample_bitmaps();
    for (const char* arg : {"--help", "--version", "--bogus"}) {
        test_support::Program program({folder.program(), arg});
        bool window_seen = false;
        while (program.running()) window_seen = window_seen || !test_support::find_windows_of(program.pid()).empty();
        const ProgramResult r = program.wait(10s);
        EXPECT_FALSE(window_seen) << arg;
        EXPECT_EQ(r.exit_code, std::string(arg) == "--bogus" ? 2 : 0) << arg;
    }
}

// --world and --sprite: the user's own bitmaps in place of the folder's.
class OwnBitmaps : public test_support::XvfbTest {
protected:
    ProgramFolder folder;
    test_support::TempFolder mine;
};

TEST_F(OwnBitmaps, TheViewShowsTheWorldAndTheSpriteGiven) {
    folder.use_sample_bitmaps();
    // A world of 400 x 300 whose every pixel differs from its neighbours,
    // and a 16 x 16 sprite with a key-colour ring and a body.
    const platform::Bitmap world = test_support::make_bitmap(400, 300, [](int x, int y) {
        return platform::RGB(x % 251, y % 241, (x * 3 + y * 5) % 239);
    });
    const platform::Bitmap sprite = test_support::make_bitmap(16, 16, [](int x, int y) {
        const bool ring = x == 0 || y == 0 || x == 15 || y == 15 || (x + y) % 5 == 0;
        return ring ? platform::Color{0x00FF0000} : platform::RGB(200, 40 + 8 * x, 30 + 9 * y);
    });
    const std::string world_file = mine.write_bmp("my world.bmp", world);
    const std::string sprite_file = mine.write_bmp("my ship.bmp", sprite);
    RunningProgram p(folder, {"--world", world_file, "--sprite=" + sprite_file});
    ASSERT_TRUE(p.has_window()) << p.process().err();
    // The view starts on the middle of the world, (400 - 350) / 2 and
    // (300 - 180) / 2, with the 24 x 24 box in the middle of the view.
    const platform::Bitmap want = expected_view(world, sprite, 25, 60, 163, 78);
    EXPECT_TRUE(test_support::eventually(
        [&] { return differences(crop(test_support::screenshot(), p.geometry(), kView), want) == 0; }))
        << "the view does not show the given world and sprite";
}

struct MissingCase {
    const char* name;
    bool sample_bitmaps;               // the program's folder holds its own
    std::vector<std::string> args;     // "@" stands for a missing file of the user's
    std::string file;                  // the file the line names ("@" as above, "%" the program's folder)
    bool hint;                         // the line says where the program looks
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

const MissingCase kMissingCases[] = {
    {"CopiedWithoutItsBitmaps", false, {}, "%/world.bmp", true},
    {"CopiedWithoutItsBitmapsButAWorldGiven", false, {"--world", "$"}, "%/ship01.bmp", true},
    {"GivenWorldMissing", true, {"--world", "@"}, "@", false},
    {"GivenSpriteMissing", true, {"--sprite=@"}, "@", false},
};

class MissingBitmaps : public test_support::XvfbTest, public testing::WithParamInterface<MissingCase> {};

// One line on standard error, naming the file; for the program's own
// bitmaps it also says where they are looked for and how to name others.
TEST_P(MissingBitmaps, EndWithOneLineNamingTheFile) {
    const MissingCase& c = GetParam();
    ProgramFolder folder;
    if (c.sample_bitmaps) folder.use_sample_bitmaps();
    test_support::TempFolder mine;
    const std::string missing = mine.file("not here.bmp");
    const std::string present = mine.write("world.bmp", test_support::build_bmp(
        test_support::make_bitmap(400, 300, [](int, int) { return platform::RGB(10, 120, 40); }), {}));
    auto expand = [&](std::string s) {
        for (const auto& [mark, by] : {std::pair<std::string, std::string>{"@", missing}, {"$", present},
                                       {"%", std::filesystem::canonical(folder.folder().path()).string()}})
            if (const auto at = s.find(mark); at != std::string::npos) s.replace(at, mark.size(), by);
        return s;
    };
    std::vector<std::string> argv{folder.program()};
    for (const std::string& a : c.args) argv.push_back(expand(a));
    const ProgramResult r = test_support::run_program(argv, {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(r.exit_code, 1);
    const std::string folder_path = std::filesystem::canonical(folder.folder().path()).string();
    std::string want = "sprite-demo: error 53: Cannot load picture \"" + expand(c.file) + "\": the file does not exist";
    if (c.hint)
        want += " (sprite-demo reads world.bmp and ship01.bmp from its own folder, " + folder_path +
                "; --world FILE and --sprite FILE name others)";
    EXPECT_EQ(r.err, want + "\n");
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(StartUp, MissingBitmaps, testing::ValuesIn(kMissingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
