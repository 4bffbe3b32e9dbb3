// The program as a user installs it: `cmake --install` of this build into a
// DESTDIR, then the installed command, found through the PATH and started
// from the root folder, and the desktop's files that come with it, checked
// by the desktop's own validators.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/install/manifest_kept.h"
#include "tests/support/desktop.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ProgramResult;

// Installs the build with cmake and looks at the result the way a user meets it: files in place,
// command started, desktop files validated. The fixture installs once into a temporary DESTDIR,
// and its tests share that tree and the stored result, so they read them and change nothing. The
// two Uninstall tests stand outside the fixture because the uninstall target works from the
// manifest in the build folder, which the last install or cpack run wrote. A ManifestKept is made
// before each such run, so the build folder gets its earlier manifest back.
const std::string kBuildDir = SPRITE_DEMO_BUILD_DIR;
// The base name of the desktop entry and the metainfo file alone; the icons, the manual page and
// the command go by sprite-demo.
const std::string kAppId = "example.c_seed_c9849459.sprite_demo";
const std::string kTitle = "遊戲貼圖範例";

// A file that cannot be opened gives an empty string and no error, so a missing file shows in the
// caller as text not found.
std::string text_of(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string described(const ProgramResult& r) {
    return "exit " + std::to_string(r.exit_code) + ", signal " + std::to_string(r.signal) +
           (r.timed_out ? ", timed out" : "") + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

// This build installed under the prefix /usr into a fresh DESTDIR, once for
// all the tests of a run.
class Installed : public test_support::XvfbTest {
protected:
    // This hides the base class's function of the same name, and GoogleTest calls just the one it
    // finds in the fixture, so the base's has to be called here by hand.
    static void SetUpTestSuite() {
        XvfbTest::SetUpTestSuite();
        // Made before the install, or it would keep the new manifest instead of the old. It puts
        // the old one back as this function returns, which is soon enough, as the fixture's tests
        // never read the manifest.
        const test_support::ManifestKept kept;
        destdir = new test_support::TempFolder;
        // DESTDIR goes in front of the prefix: with /tmp/a the files land in /tmp/a/usr. The
        // result is stored rather than checked, since SetUp reports it for each test.
        install_result = new ProgramResult(test_support::run_program(
            {SPRITE_DEMO_CMAKE, "--install", kBuildDir, "--prefix", "/usr"}, {{"DESTDIR", destdir->path()}}, 120s));
    }
    static void TearDownTestSuite() {
        delete install_result;
        delete destdir;
    }
    // A fatal failure here keeps the test's body from running, so a failed install shows cmake's
    // output and not a row of missing files.
    void SetUp() override { ASSERT_EQ(install_result->exit_code, 0) << described(*install_result); }

    static fs::path usr() { return fs::path(destdir->path()) / "usr"; }

    // GoogleTest makes a new fixture object for each test, so what the tests share has to be
    // static. Pointers let the folder be made and removed with the suite.
    static test_support::TempFolder* destdir;
    static ProgramResult* install_result;
};

test_support::TempFolder* Installed::destdir = nullptr;
ProgramResult* Installed::install_result = nullptr;

TEST_F(Installed, PutsTheProgramWithItsBitmapsInAFolderOfItsOwnLinkedFromBin) {
    const fs::path command = usr() / "bin" / "sprite-demo";
    ASSERT_TRUE(fs::is_symlink(command)) << command << " is not a link";
    // The relative target keeps the link inside the staged tree: from usr/bin it leads to
    // usr/libexec beside it, where an absolute /usr/libexec would lead out to the real system.
    EXPECT_EQ(fs::read_symlink(command), "../libexec/sprite-demo/sprite-demo") << "a relative link";
    for (const char* name : {"sprite-demo", "world.bmp", "ship01.bmp"})
        EXPECT_TRUE(fs::is_regular_file(usr() / "libexec" / "sprite-demo" / name)) << name;
    // The elements of a braced list in a range-for must have one type. The first two are
    // std::string by concatenation, so the plain literals are wrapped to match.
    for (const std::string& name : {"share/applications/" + kAppId + ".desktop", "share/metainfo/" + kAppId + ".metainfo.xml",
                                   std::string("share/icons/hicolor/16x16/apps/sprite-demo.png"),
                                   std::string("share/icons/hicolor/32x32/apps/sprite-demo.png"),
                                   std::string("share/icons/hicolor/48x48/apps/sprite-demo.png"),
                                   std::string("share/icons/hicolor/64x64/apps/sprite-demo.png"),
                                   std::string("share/icons/hicolor/128x128/apps/sprite-demo.png"),
                                   std::string("share/icons/hicolor/256x256/apps/sprite-demo.png"),
                                   std::string("share/man/man6/sprite-demo.6.gz"), std::string("share/doc/sprite-demo/README.md.gz"),
                                   std::string("share/doc/sprite-demo/copyright"), std::string("share/doc/sprite-demo/changelog.gz")})
        EXPECT_TRUE(fs::is_regular_file(usr() / name)) << name << " is not installed";
    EXPECT_NE(text_of(usr() / "share/doc/sprite-demo/copyright").find("License: MIT"), std::string::npos);
}

// Started as a user starts it: by its name, from the PATH, in another
// folder than its own; it finds its bitmaps all the same, shows its window,
// whose class is the one the desktop entry names, and closes on Escape.
TEST_F(Installed, TheCommandOnThePathShowsTheWindowFromTheRootFolder) {
    // The staged bin folder comes first, so its command wins over a sprite-demo installed on the
    // machine; the rest of the PATH stays for the other tools.
    const std::string path = (usr() / "bin").string() + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    // env changes to the root folder and then looks the command up in the PATH.
    test_support::Program program({"env", "-C", "/", "sprite-demo"}, {{"PATH", path}, {"LC_ALL", "C.UTF-8"}});
    const auto window = test_support::wait_for_window(kTitle, 10s);
    ASSERT_TRUE(window) << "no window; stderr: " << program.err();
    // WM_CLASS holds two strings, the instance and the class, and both are compared. It is read
    // before Escape, while the window still exists.
    const std::string wm_class = test_support::run_checked({"xprop", "-id", std::to_string(*window), "WM_CLASS"});
    EXPECT_NE(wm_class.find("\"sprite-demo\", \"sprite-demo\""), std::string::npos) << wm_class;
    const std::string entry = text_of(usr() / "share/applications" / (kAppId + ".desktop"));
    // The line breaks on both sides make this a match of the whole line: Exec=sprite-demo with an
    // argument after it would not pass below.
    EXPECT_NE(entry.find("\nStartupWMClass=sprite-demo\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=sprite-demo\n"), std::string::npos) << entry;
    test_support::key_tap("Escape");
    const ProgramResult r = program.wait(10s);
    EXPECT_EQ(r.exit_code, 0) << described(r);
    EXPECT_EQ(r.err, "");

    // Asking for the version has to work without an X server, so DISPLAY is given no value here.
    const ProgramResult version = test_support::run_program({"env", "-C", "/", "sprite-demo", "--version"},
                                                            {{"PATH", path}, {"DISPLAY", std::nullopt}});
    EXPECT_EQ(version.exit_code, 0) << described(version);
    EXPECT_TRUE(version.out.starts_with("sprite-demo 1.0.0\n")) << version.out;
}

TEST_F(Installed, TheDesktopEntryAndTheMetainfoPassTheirValidators) {
    const ProgramResult entry = test_support::run_program(
        {"desktop-file-validate", (usr() / "share/applications" / (kAppId + ".desktop")).string()});
    EXPECT_EQ(entry.exit_code, 0) << described(entry);
    // The exit code alone would let mere remarks through, so the output must be empty too.
    EXPECT_EQ(entry.out, "") << "desktop-file-validate has remarks";
    // With --no-net the result does not hang on a connection. Remarks below the level of a warning
    // are accepted.
    const ProgramResult metainfo = test_support::run_program(
        {"appstreamcli", "validate", "--no-net", (usr() / "share/metainfo" / (kAppId + ".metainfo.xml")).string()});
    EXPECT_EQ(metainfo.exit_code, 0) << described(metainfo);
    EXPECT_EQ(metainfo.out.find("W:"), std::string::npos) << metainfo.out;
    EXPECT_EQ(metainfo.out.find("E:"), std::string::npos) << metainfo.out;
}

TEST_F(Installed, TheManualPageFormatsWithoutWarnings) {
    // The -l option reads the given file instead of searching the system's manual. The fixed width
    // of 80 keeps the line breaks the same on any terminal, and the long example below is found
    // only if it stays on one line.
    const ProgramResult r = test_support::run_program(
        {"man", "--warnings", "-l", (usr() / "share/man/man6/sprite-demo.6.gz").string()}, {{"MANWIDTH", "80"}});
    EXPECT_EQ(r.exit_code, 0) << described(r);
    EXPECT_EQ(r.err, "") << "man or groff warned";
    for (const char* part : {"--world", "--sprite", "--scale", "Escape", "world.bmp", "EXAMPLES",
                             "sprite-demo --world ~/Pictures/map.png --scale 2"})
        EXPECT_NE(r.out.find(part), std::string::npos) << "the manual page does not mention " << part;
}

// The ~/.local of README: installed there without DESTDIR, the command runs
// from bin/, and the uninstall target takes away every file and the
// program's own folders, leaving only the shared folders the install made.
TEST(Uninstall, RemovesWhatTheInstallPutIntoAHomePrefix) {
    // Declared first and so destroyed last: it has to outlive the uninstall, which needs the
    // manifest of the install made here.
    const test_support::ManifestKept kept;
    const test_support::TempFolder home;
    const fs::path prefix = fs::path(home.path()) / ".local";
    const ProgramResult install =
        test_support::run_program({SPRITE_DEMO_CMAKE, "--install", kBuildDir, "--prefix", prefix.string()}, {}, 120s);
    ASSERT_EQ(install.exit_code, 0) << described(install);
    const ProgramResult version = test_support::run_program({(prefix / "bin" / "sprite-demo").string(), "--version"});
    EXPECT_EQ(version.exit_code, 0) << described(version);
    // Shows that there is something to remove, so that the loop below cannot pass on a tree that
    // never held the files.
    ASSERT_TRUE(fs::is_regular_file(prefix / "libexec/sprite-demo/world.bmp"));

    const ProgramResult uninstall =
        test_support::run_program({SPRITE_DEMO_CMAKE, "--build", kBuildDir, "--target", "uninstall"}, {}, 120s);
    ASSERT_EQ(uninstall.exit_code, 0) << described(uninstall);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix)) {
        // is_directory follows links, so a link to a folder would count as a folder without the
        // second condition. A link whose target is gone fails the first.
        EXPECT_TRUE(entry.is_directory() && !entry.is_symlink()) << entry.path() << " is left";
        // Catches the program's own folders, such as libexec/sprite-demo, which may not stay even
        // when empty.
        EXPECT_NE(entry.path().filename(), "sprite-demo") << entry.path() << " is left";
    }
    EXPECT_TRUE(fs::is_directory(prefix / "bin")) << "a shared folder is taken away";
}

// The package's staging writes the manifest too, naming the package's files
// under /usr; the uninstall target then refuses, and removes nothing.
TEST(Uninstall, RefusesAfterCpackMadeThePackage) {
    const test_support::ManifestKept kept;
    const test_support::TempFolder folder;
    // The -B option sends the package to the temporary folder, but the manifest still goes to the
    // build folder.
    const ProgramResult cpack = test_support::run_program(
        {SPRITE_DEMO_CPACK, "-G", "DEB", "-B", folder.path(), "--config", kBuildDir + "/CPackConfig.cmake"}, {}, 300s);
    ASSERT_EQ(cpack.exit_code, 0) << described(cpack);
    // Without the package's paths in the manifest, the refusal checked below would prove nothing.
    ASSERT_NE(text_of(fs::path(kBuildDir) / "install_manifest.txt").find("/usr/libexec/sprite-demo/sprite-demo"),
              std::string::npos);
    const ProgramResult uninstall =
        test_support::run_program({SPRITE_DEMO_CMAKE, "--build", kBuildDir, "--target", "uninstall"}, {}, 120s);
    EXPECT_NE(uninstall.exit_code, 0) << described(uninstall);
    // The reason is looked for as well as the failure, since a target that broke for another cause
    // would also exit with an error. It may come on either stream.
    EXPECT_NE((uninstall.out + uninstall.err).find("the last install of this build was cpack's"), std::string::npos)
        << described(uninstall);
    EXPECT_EQ(uninstall.out.find("Removing"), std::string::npos) << uninstall.out;
}

}  // namespace
