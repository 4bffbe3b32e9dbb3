// The Windows program (build-windows/, made by tools/windows.sh) in a real
// window under Wine on a private X server, beside the Linux program: started
// from a folder of its own as a Windows user has it, pressed with real mouse
// and key events, read back from screenshots; and its installer, run
// silently into the Wine prefix. WINEPREFIX names the prefix to use.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "platform/picture/picture_formats.h"
#include "tests/e2e/program_fixture.h"
#include "tests/support/picture_builder.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test_support::eventually;
using test_support::rgba_image_of;
using test_support::screenshot;

const std::string kWindowsBuild = SPRITE_DEMO_WINDOWS_BUILD;

// The Windows program as the zip lays it out: the .exe with its bitmaps and
// its caption face beside it.
class WindowsFolder {
public:
    WindowsFolder() {
        for (const char* name : {"sprite-demo.exe", "caption-face.ttf", "world.bmp", "ship01.bmp"})
            fs::copy_file(kWindowsBuild + "/" + name, folder_.file(name));
    }
    const test_support::TempFolder& folder() const { return folder_; }
    std::string program() const { return folder_.file("sprite-demo.exe"); }

private:
    test_support::TempFolder folder_;
};

const test_support::Environment kWine = {{"LC_ALL", "C.UTF-8"}, {"WINEDEBUG", "-all"}};

// The whole client area of a window on the screen now.
platform::Bitmap client_area(test_support::WindowId window) {
    const auto g = test_support::window_geometry(window);
    return crop(screenshot(), g, {0, 0, g.width, g.height});
}

class WineProgram : public test_support::XvfbTest {
protected:
    void SetUp() override {
        if (!std::getenv("WINEPREFIX")) GTEST_SKIP() << "WINEPREFIX names no Wine prefix (tools/windows.sh sets it)";
        world = platform::read_bitmap_file(kBuildDir + "/world.bmp");
        ship = platform::read_bitmap_file(kBuildDir + "/ship01.bmp");
    }
    // The view as the screen shows it now.
    platform::Bitmap view_now(test_support::WindowId window) const {
        return crop(screenshot(), test_support::window_geometry(window), kView);
    }
    // Waits until the view shows the sample world and sprite as they start.
    bool shows_the_start(test_support::WindowId window) const {
        const platform::Bitmap want = expected_view(world, ship, 337, 294, 155, 70);
        return eventually([&] { return differences(view_now(window), want) == 0; }, 10s);
    }
    // The Linux program's client area as it starts; empty, with the failure
    // added, when it shows none.
    platform::Bitmap linux_start_window() const {
        ProgramFolder f;
        f.use_sample_bitmaps();
        RunningProgram p(f);
        if (!p.has_window()) {
            ADD_FAILURE() << "the Linux program showed no window: " << p.process().err();
            return {};
        }
        if (!shows_the_start(p.window())) {
            ADD_FAILURE() << "the Linux program's view never showed the start";
            return {};
        }
        return client_area(p.window());
    }
    platform::Bitmap world;
    platform::Bitmap ship;
};

// The window of a program under Wine, started with `argv` after "wine".
struct WineWindow {
    explicit WineWindow(const std::vector<std::string>& argv, const std::string& title = kTitle)
        : process(with_wine(argv), kWine) {
        window = test_support::wait_for_window(title, 30s);
    }
    static std::vector<std::string> with_wine(std::vector<std::string> argv) {
        argv.insert(argv.begin(), "wine");
        return argv;
    }
    // Escape, with the pointer over the window. Returns how the program
    // ended (Wine waits 2 s for a window manager to take the window away).
    test_support::ProgramResult close_with_escape() {
        const auto g = test_support::window_geometry(*window);
        test_support::mouse_move(g.x + g.width / 2, g.y + 8);
        test_support::key_tap("Escape");
        return process.wait(10s);
    }
    // Return on a message box, with the pointer over it: its button closes
    // it. Returns how the program ended.
    test_support::ProgramResult dismiss_with_return() {
        const auto g = test_support::window_geometry(*window);
        test_support::mouse_move(g.x + g.width / 2, g.y + g.height / 2);
        test_support::key_tap("Return");
        return process.wait(10s);
    }
    test_support::Program process;
    std::optional<test_support::WindowId> window;
};

TEST_F(WineProgram, TheStartUpWindowIsTheLinuxProgramsPixelForPixel) {
    const platform::Bitmap linux_window = linux_start_window();
    ASSERT_GT(linux_window.width(), 0);
    WindowsFolder w;
    WineWindow p({w.program()});
    ASSERT_TRUE(p.window) << p.process.err();
    const auto g = test_support::window_geometry(*p.window);
    EXPECT_EQ(g.width, linux_window.width());
    EXPECT_EQ(g.height, linux_window.height());
    // Captions included: the arrows' faces are the same pixels.
    EXPECT_TRUE(eventually([&] {
        const platform::Bitmap now = client_area(*p.window);
        return now.width() == linux_window.width() && now.height() == linux_window.height() &&
               differences(now, linux_window) == 0;
    }, 10s)) << "the Windows program's window differs from the Linux program's";
}

// The desktop's density set in the prefix, as Windows' display settings
// set it, for as long as it lives.
class DesktopDensity {
public:
    explicit DesktopDensity(int dpi) {
        test_support::run_checked({"wine", "reg", "add", kKey, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                                   std::to_string(dpi), "/f"}, 30s);
    }
    ~DesktopDensity() { test_support::run_program({"wine", "reg", "delete", kKey, "/v", "LogPixels", "/f"}, kWine, 30s); }
    DesktopDensity(const DesktopDensity&) = delete;
    DesktopDensity& operator=(const DesktopDensity&) = delete;

private:
    static constexpr const char* kKey = "HKCU\\Control Panel\\Desktop";
};

// At 192 dpi the scale is 2, by the rule that X's density follows: each of
// the window's pixels is a block of 2 x 2 on the screen.
TEST_F(WineProgram, OnADesktopOfTwiceTheDensityEachPixelIsATwoByTwoBlock) {
    const platform::Bitmap linux_window = linux_start_window();
    ASSERT_GT(linux_window.width(), 0);
    const DesktopDensity density(192);
    WindowsFolder w;
    WineWindow p({w.program()});
    ASSERT_TRUE(p.window) << p.process.err();
    const auto g = test_support::window_geometry(*p.window);
    ASSERT_EQ(g.width, 2 * linux_window.width());
    ASSERT_EQ(g.height, 2 * linux_window.height());
    platform::Bitmap doubled(g.width, g.height);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) doubled.set_pixel(x, y, linux_window.pixel(x / 2, y / 2));
    EXPECT_TRUE(eventually([&] { return differences(client_area(*p.window), doubled) == 0; }, 10s))
        << "the window is not the Linux program's window with each pixel doubled";
}

TEST_F(WineProgram, AHeldRightArrowMovesTheSpriteFourPixelsATickThenScrolls) {
    WindowsFolder w;
    WineWindow p({w.program()});
    ASSERT_TRUE(p.window) << p.process.err();
    ASSERT_TRUE(shows_the_start(*p.window));
    const auto g = test_support::window_geometry(*p.window);
    test_support::mouse_move(g.x + 96 + 16, g.y + 252 + 16);
    // Every view seen while the arrow is held is the world at a 4-pixel step
    // with the box at a 4-pixel step, and it ends scrolled.
    test_support::mouse_down(1);
    std::optional<std::pair<int, int>> last;
    int seen = 0;
    const auto until = std::chrono::steady_clock::now() + 4s;
    while (std::chrono::steady_clock::now() < until) {
        const auto found = find_box_and_offset(view_now(*p.window), world, ship);
        ASSERT_TRUE(found) << "a view that is no 4-pixel step of the sprite or the world";
        if (last) {
            EXPECT_GE(found->first, last->first) << "the box never moves back";
            EXPECT_GE(found->second, last->second) << "the world never scrolls back";
        }
        last = found;
        ++seen;
    }
    test_support::mouse_up(1);
    ASSERT_TRUE(last);
    EXPECT_GT(seen, 3);
    EXPECT_EQ(last->first, 307) << "the box stops at the last place that fits";
    EXPECT_GT(last->second, 337) << "the world scrolled";
    // Released, nothing moves any more.
    std::this_thread::sleep_for(300ms);
    const platform::Bitmap after = view_now(*p.window);
    std::this_thread::sleep_for(360ms);
    EXPECT_EQ(differences(view_now(*p.window), after), 0);
    const auto ended = p.close_with_escape();
    EXPECT_EQ(ended.exit_code, 0) << ended.err;
}

TEST_F(WineProgram, ABrokenWorldSaysItsOneLineInAMessageBoxAndOnStandardError) {
    WindowsFolder w;
    fs::remove(w.folder().file("world.bmp"));
    w.folder().write("world.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'b', 'i', 't', 'm', 'a', 'p'});
    WineWindow p({w.program()}, "sprite-demo");
    ASSERT_TRUE(p.window) << "no message box: " << p.process.err();
    EXPECT_TRUE(test_support::find_windows(kTitle).empty()) << "the program's window was shown";
    const std::string err = p.process.err();
    EXPECT_NE(err.find("world.bmp\": it is not a bitmap file (it does not begin with \"BM\")"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The box's button closes it, and the program ends with the failure's
    // status.
    const auto ended = p.dismiss_with_return();
    EXPECT_EQ(ended.exit_code, 1) << ended.err;
}

// The largest difference of one channel of one pixel between two pictures
// of one size; 256 when the sizes differ.
int largest_difference(const platform::Bitmap& a, const platform::Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const platform::Color p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(platform::red_of(p) - platform::red_of(q)),
                             std::abs(platform::green_of(p) - platform::green_of(q)),
                             std::abs(platform::blue_of(p) - platform::blue_of(q))});
        }
    return most;
}

// The sample world and ship written as files of other kinds, and how far
// the Windows program's view may be from the one the Linux loader decodes
// from the same bytes: a JPEG's decoders differ by their rounding (stb_image
// in the .exe, libjpeg-turbo here; by 3 at most in one channel, as seen).
struct Pictures {
    const char* name;
    const char* world_file;
    std::function<test_support::Bytes(const test_support::RgbaImage&)> world;
    const char* ship_file;
    std::function<test_support::Bytes(const test_support::RgbaImage&)> ship;
    int tolerance;
};

void PrintTo(const Pictures& k, std::ostream* out) { *out << k.name; }

class WinePictures : public WineProgram, public testing::WithParamInterface<Pictures> {};

TEST_P(WinePictures, ShowTheViewTheirPixelsMake) {
    const Pictures& k = GetParam();
    WindowsFolder w;
    const std::string world_file = w.folder().write(k.world_file, k.world(rgba_image_of(world, false)));
    const std::string ship_file = w.folder().write(k.ship_file, k.ship(rgba_image_of(ship, true)));
    const platform::Bitmap want = expected_view(platform::read_picture_file(world_file),
                                                platform::read_picture_file(ship_file), 337, 294, 155, 70);
    WineWindow p({w.program(), "--world", world_file, "--sprite", ship_file});
    ASSERT_TRUE(p.window) << p.process.err();
    int last = -1;
    EXPECT_TRUE(eventually([&] { return (last = largest_difference(view_now(*p.window), want)) <= k.tolerance; }, 10s))
        << "the view is " << last << " from the pictures' pixels in one channel";
    EXPECT_EQ(p.process.err(), "");
    EXPECT_EQ(p.close_with_escape().exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, WinePictures,
    testing::Values(Pictures{"Png", "world.png", test_support::png_file, "ship.png", test_support::png_file, 0},
                    Pictures{"JpegAndGif", "world.jpg", test_support::jpeg_file, "ship.gif", test_support::gif_file, 4},
                    Pictures{"WebpAndIco", "world.webp", test_support::webp_file, "ship.ico", test_support::ico_file, 0},
                    Pictures{"TiffAndQoi", "world.tif", test_support::tiff_file, "ship.qoi", test_support::qoi_file, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A JPEG cut short passes the header check and fails in the decoder: the
// one line names the file, in the message box and on standard error.
TEST_F(WineProgram, AJpegCutShortSaysItsOneLineAndEndsWithStatusOne) {
    WindowsFolder w;
    test_support::Bytes cut = test_support::jpeg_file(rgba_image_of(world, false));
    cut.resize(cut.size() / 3);
    const std::string file = w.folder().write("cut.jpg", cut);
    WineWindow p({w.program(), "--world", file}, "sprite-demo");
    ASSERT_TRUE(p.window) << "no message box: " << p.process.err();
    EXPECT_TRUE(test_support::find_windows(kTitle).empty()) << "the program's window was shown";
    const std::string err = p.process.err();
    EXPECT_NE(err.find("Cannot load picture \"" + file + "\": its JPEG data is cut short or broken"), std::string::npos)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const auto ended = p.dismiss_with_return();
    EXPECT_EQ(ended.exit_code, 1) << ended.err;
}

// A file name in any script reaches the program whole, from the wide
// command line to the wide file functions.
TEST_F(WineProgram, AWorldNamedInChineseOnTheCommandLineIsRead) {
    WindowsFolder w;
    fs::rename(w.folder().file("world.bmp"), w.folder().file("世界 地圖.bmp"));
    WineWindow p({w.program(), "--world", w.folder().file("世界 地圖.bmp")});
    ASSERT_TRUE(p.window) << p.process.err();
    EXPECT_TRUE(shows_the_start(*p.window)) << "the view does not show the world read from the Chinese name";
    EXPECT_EQ(p.close_with_escape().exit_code, 0);
}

// One .exe with no DLL beside it: each DLL it imports is one of Windows'
// own. Under Wine a MinGW library's DLL (zlib1.dll) is found all the same,
// so the tests that start the program cannot tell.
TEST(WindowsProgram, ImportsOnlyWindowsOwnLibraries) {
    const std::set<std::string> windows_own = {"advapi32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
                                               "msvcrt.dll", "ole32.dll", "oleaut32.dll", "setupapi.dll",
                                               "shcore.dll", "shell32.dll", "user32.dll", "version.dll",
                                               "winmm.dll"};
    std::istringstream dump(
        test_support::run_checked({"x86_64-w64-mingw32-objdump", "-p", kWindowsBuild + "/sprite-demo.exe"}));
    std::set<std::string> imported;
    for (std::string line; std::getline(dump, line);) {
        const std::size_t at = line.find("DLL Name: ");
        if (at == std::string::npos) continue;
        std::string dll = line.substr(at + 10);
        std::transform(dll.begin(), dll.end(), dll.begin(), [](unsigned char c) { return std::tolower(c); });
        imported.insert(dll);
    }
    EXPECT_TRUE(imported.contains("kernel32.dll")) << "no import table read";
    for (const std::string& dll : imported) EXPECT_TRUE(windows_own.contains(dll)) << dll << " is not Windows' own";
}

// The path of the program that a shell link (.lnk) starts: the local base
// path of its link information, a whole Windows path ("C:\\...\\x.exe") in
// the system's code page, where the list of items before it holds the
// path's parts one by one.
std::string link_target(const std::string& bytes) {
    for (std::size_t at = bytes.find(":\\"); at != std::string::npos; at = bytes.find(":\\", at + 1)) {
        const std::size_t end = bytes.find(".exe", at);
        if (at == 0 || end == std::string::npos) break;
        const std::string path = bytes.substr(at - 1, end + 4 - (at - 1));
        if (std::isalpha(static_cast<unsigned char>(path[0])) &&
            std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20; }))
            return path;
    }
    return {};
}

TEST_F(WineProgram, TheInstallerInstallsSilentlyAndItsStartMenuEntryStartsTheProgram) {
    std::optional<fs::path> installer;
    for (const auto& entry : fs::directory_iterator(kWindowsBuild))
        if (entry.path().filename().string().ends_with("-windows-x64.exe")) installer = entry.path();
    ASSERT_TRUE(installer) << "no installer in " << kWindowsBuild << " (cpack -G NSIS makes it)";
    const auto installed = test_support::run_program({"wine", installer->string(), "/S"}, kWine, 120s);
    ASSERT_EQ(installed.exit_code, 0) << installed.err;

    // The Start-menu entry of the user who installed it, with no
    // administrator's rights.
    const fs::path users = fs::path(std::getenv("WINEPREFIX")) / "drive_c" / "users";
    std::optional<fs::path> shortcut;
    for (const auto& entry : fs::recursive_directory_iterator(users))
        if (entry.path().filename() == "Sprite demo.lnk" &&
            entry.path().string().find("Start Menu") != std::string::npos)
            shortcut = entry.path();
    ASSERT_TRUE(shortcut) << "no Start-menu entry under " << users;
    std::ifstream in(*shortcut, std::ios::binary);
    const std::string target = link_target({std::istreambuf_iterator<char>(in), {}});
    ASSERT_FALSE(target.empty()) << "the entry names no program";
    EXPECT_NE(target.find("AppData\\Local\\Programs"), std::string::npos)
        << target << " is not in the user's own programs folder";

    WineWindow p({target});
    ASSERT_TRUE(p.window) << "the installed program showed no window: " << p.process.err();
    EXPECT_TRUE(shows_the_start(*p.window)) << "the installed program does not show its world and sprite";
    EXPECT_EQ(p.close_with_escape().exit_code, 0);

    // The uninstaller, which the entry's folder holds, takes the program, its
    // folder and its entry away again (it runs on from a copy of itself, so
    // its own ending says nothing).
    const std::string folder = target.substr(0, target.rfind('\\'));
    const auto uninstalled = test_support::run_program({"wine", folder + "\\Uninstall.exe", "/S"}, kWine, 60s);
    EXPECT_EQ(uninstalled.exit_code, 0) << uninstalled.err;
    EXPECT_TRUE(eventually([&] { return !fs::exists(*shortcut); }, 20s)) << "the Start-menu entry stayed";
    const auto unix_folder = test_support::run_checked({"winepath", "-u", folder});
    EXPECT_TRUE(eventually([&] { return !fs::exists(unix_folder.substr(0, unix_folder.find('\n'))); }, 20s))
        << "the program's folder stayed";
}

}  // namespace
