// How the real program ends, other than by its window being closed: by a
// signal, by another program destroying its window or killing its
// connection, by the X server going away, and for want of memory for a
// world. Each says so in one line of the program's own, and nothing else.
// And what it does with input when its ticks could starve it: a tiny world
// tiled into the view, and a press made the moment the window appears.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/picture/picture_file.h"
#include "tests/e2e/program_fixture.h"
#include "tests/support/bmp_builder.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
using test_support::eventually;
using test_support::ProgramResult;

// Longer than an ending ever needs, even under the sanitizers.
constexpr auto kLimit = 10s;

// An ending with its status: an exit code, or (exit_code -1) the signal
// that ended the process.
void expect_one_line(const ProgramResult& r, int exit_code, const std::string& start, int signal = 0) {
    ASSERT_FALSE(r.timed_out) << "still running after " << kLimit.count() << " s; stderr: " << r.err;
    EXPECT_EQ(r.signal, signal) << "ended by signal " << r.signal << "; stderr: " << r.err;
    EXPECT_EQ(r.exit_code, exit_code) << r.err;
    EXPECT_TRUE(r.err.starts_with(start)) << "expected a line starting \"" << start << "\", got: " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "not exactly one line: " << r.err;
    EXPECT_TRUE(r.err.ends_with("\n")) << r.err;
    EXPECT_EQ(r.out, "");
}

struct Ending {
    const char* name;
    void (*end)(RunningProgram& p);
    int exit_code;  // -1: ended by `signal`
    const char* line;  // how the line starts
    int signal = 0;
};

void PrintTo(const Ending& e, std::ostream* out) { *out << e.name; }

const Ending kEndings[] = {
    {"Sighup", [](RunningProgram& p) { kill(p.process().pid(), SIGHUP); }, -1,
     "sprite-demo: ended by SIGHUP (Hangup)\n", SIGHUP},
    {"Sigterm", [](RunningProgram& p) { kill(p.process().pid(), SIGTERM); }, -1,
     "sprite-demo: ended by SIGTERM (Terminated)\n", SIGTERM},
    {"Sigint", [](RunningProgram& p) { kill(p.process().pid(), SIGINT); }, -1,
     "sprite-demo: ended by SIGINT (Interrupt)\n", SIGINT},
    {"WindowDestroyedByAnotherProgram",
     [](RunningProgram& p) { test_support::run_checked({"xdotool", "windowclose", std::to_string(p.window())}); }, 1,
     "sprite-demo: error 68: Lost the window: "},
    {"ConnectionKilledByXdotool",
     [](RunningProgram& p) { test_support::run_checked({"xdotool", "windowkill", std::to_string(p.window())}); }, 1,
     "sprite-demo: error 68: Lost the display: "},
    {"ConnectionKilledByXkill",
     [](RunningProgram& p) { test_support::run_checked({"xkill", "-id", std::to_string(p.window())}); }, 1,
     "sprite-demo: error 68: Lost the display: "},
};

class ProgramEnding : public test_support::XvfbTest, public testing::WithParamInterface<Ending> {};

TEST_P(ProgramEnding, SaysSoInOneLineOfItsOwn) {
    ProgramFolder folder;
    folder.use_sample_bitmaps();
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    GetParam().end(p);
    expect_one_line(p.process().wait(kLimit), GetParam().exit_code, GetParam().line, GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramEnding, testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl-C in a shell loop: the terminal sends SIGINT to the whole foreground
// group, the shell's and the program's. The program ends by that signal, so
// the shell stops the loop instead of starting the next run.
class ShellLoop : public test_support::XvfbTest {};

TEST_F(ShellLoop, CtrlCStopsIt) {
    ProgramFolder folder;
    folder.use_sample_bitmaps();
    test_support::Program loop({"bash", "-c", "for run in 1 2; do \"$0\"; echo \"after run $run\"; done",
                                folder.program()},
                               {{"LC_ALL", "C.UTF-8"}});
    ASSERT_TRUE(test_support::wait_for_window(kTitle, kLimit).has_value()) << loop.err();
    kill(-loop.pid(), SIGINT);
    const ProgramResult r = loop.wait(kLimit);
    EXPECT_EQ(r.signal, SIGINT) << "the loop went on; stdout: " << r.out << "stderr: " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sprite-demo: ended by SIGINT (Interrupt)\n");
}

// The X server goes away under the program: a server of this test's own.
class ServerEnding : public test_support::XvfbTest {};

TEST_F(ServerEnding, AKilledXServerEndsTheProgramWithOneLineOfItsOwn) {
    ProgramFolder folder;
    folder.use_sample_bitmaps();
    std::optional<test_support::Xvfb> server(std::in_place);
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    server.reset();  // stops it, and points DISPLAY back at the shared one
    expect_one_line(p.process().wait(kLimit), 1, "sprite-demo: error 68: Lost the display: ");
}

// A world of 16384 x 16384 pixels at 24 bits (a sparse file of 768 MiB, 1 GiB
// of colour once decoded) with the address space held to 1.5 GiB: the file
// can be mapped for its header check, but its bitmap cannot be made.
class OutOfMemory : public test_support::XvfbTest {};

TEST_F(OutOfMemory, AWorldTooLargeForMemoryIsNamedWithItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not start within an address-space limit";
#else
    ProgramFolder folder;
    folder.use_sample_bitmaps();
    const std::string world = folder.folder().file("world.bmp");
    std::filesystem::remove(world);
    std::vector<std::uint8_t> bytes = test_support::build_bmp(
        test_support::make_bitmap(1, 1, [](int, int) { return platform::Color{0x00336699}; }),
        {test_support::BmpHeader::Info40, test_support::BmpEncoding::Rgb24});
    test_support::put_le32(bytes, test_support::bmp_field::kWidth, 16384);
    test_support::put_le32(bytes, test_support::bmp_field::kHeight, 16384);
    const std::size_t pixels_at = bytes.size() - 4;  // one pixel and its padding
    std::filesystem::resize_file(folder.folder().write("world.bmp", bytes), pixels_at + std::size_t{16384} * 16384 * 3);
    const ProgramResult r =
        test_support::run_program({"prlimit", "--as=1610612736", "--", folder.program()}, {{"LC_ALL", "C.UTF-8"}}, kLimit);
    const std::string path = std::filesystem::canonical(world).string();
    expect_one_line(r, 1,
                    "sprite-demo: error 7: Cannot load picture \"" + path +
                        "\": out of memory for its 16384 x 16384 pixels (1024 MiB)\n");
#endif
}

// Input as a person gives it when ticks are many or the window is new.
class Input : public test_support::XvfbTest {
protected:
    static constexpr platform::Rect kRightArrow{96, 252, 33, 33};

    platform::Bitmap view_now(const RunningProgram& p) const {
        return crop(test_support::screenshot(), p.geometry(), kView);
    }
    platform::Bitmap arrow_now(const RunningProgram& p) const {
        return crop(test_support::screenshot(), p.geometry(), kRightArrow);
    }
    void press_right_arrow(const RunningProgram& p) const {
        const auto [x, y] = p.at(kRightArrow.x + 16, kRightArrow.y + 16);
        test_support::mouse_move(x, y);
        test_support::mouse_down(1);
    }
};

// With a 2 x 2 world every tick tiles the world into the view and the box.
// Held, the sprite moves and the world scrolls; let go, the view stops at
// once; SIGTERM while the arrow is held ends the program.
TEST_F(Input, ATinyWorldMovesStopsAtOnceAndEndsWhenTold) {
    ProgramFolder folder;
    folder.use_sample_bitmaps();
    std::filesystem::remove(folder.folder().file("world.bmp"));
    folder.folder().write_bmp("world.bmp", test_support::make_bitmap(2, 2, [](int x, int y) {
                                  return platform::RGB(40 + 150 * x, 60 + 100 * y, 90);
                              }));
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(eventually([&] { return differences(arrow_now(p), platform::Bitmap(33, 33)) > 0; }));
    const platform::Bitmap raised = arrow_now(p);
    const platform::Bitmap start = view_now(p);

    press_right_arrow(p);
    ASSERT_TRUE(eventually([&] { return differences(arrow_now(p), raised) > 0; })) << "the arrow never looked pressed";
    ASSERT_TRUE(eventually([&] { return differences(view_now(p), start) > 0; })) << "the sprite never moved";
    test_support::mouse_up(1);
    ASSERT_TRUE(eventually([&] { return differences(arrow_now(p), raised) == 0; }))
        << "the release was not taken: the arrow still looks pressed";
    const platform::Bitmap released = view_now(p);
    std::this_thread::sleep_for(360ms);  // ten ticks' time
    EXPECT_EQ(differences(view_now(p), released), 0) << "the view still changes after the release";

    press_right_arrow(p);
    ASSERT_TRUE(eventually([&] { return differences(arrow_now(p), raised) > 0; }));
    kill(p.process().pid(), SIGTERM);
    expect_one_line(p.process().wait(kLimit), -1, "sprite-demo: ended by SIGTERM (Terminated)\n", SIGTERM);
    test_support::mouse_up(1);
}

// The window has just appeared: a press on an arrow then is taken like any
// other, and the sprite moves.
TEST_F(Input, APressTheMomentTheWindowAppearsIsTaken) {
    ProgramFolder folder;
    folder.use_sample_bitmaps();
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    press_right_arrow(p);
    const platform::Bitmap world = platform::read_bitmap_file(folder.folder().file("world.bmp"));
    const platform::Bitmap ship = platform::read_bitmap_file(folder.folder().file("ship01.bmp"));
    const platform::Bitmap start = expected_view(world, ship, 337, 294, 155, 70);
    const bool moved = eventually([&] {
        const platform::Bitmap v = view_now(p);
        return differences(v, start) > 0 && differences(v, platform::Bitmap(kView.w, kView.h)) > 10000;
    });
    test_support::mouse_up(1);
    EXPECT_TRUE(moved) << "the press was lost: the sprite never moved";
}

}  // namespace
