// The Debian package that `cpack -G DEB` makes of this build: what it holds,
// what it depends on, and what lintian says of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/install/manifest_kept.h"
#include "tests/support/desktop.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ProgramResult;

// Has cpack make the Debian package of this build and questions it with outside tools: dpkg-deb
// for its fields and contents, lintian for its faults, readelf for the marks of hardening in the
// binary. The fixture makes the package once, and its tests read that one file, unpacking it into
// folders of their own where they need what is inside. The tests of hardening and of identical
// bytes hold just for a build with Debian's flags, so they ask debian_flags first and are skipped
// otherwise. The last test configures, builds and packages the sources a second time, which makes
// it by far the longest.
const std::string kBuildDir = SPRITE_DEMO_BUILD_DIR;

// Both streams go in, so a failed step shows its reason whichever one it was written to.
std::string described(const ProgramResult& r) {
    return "exit " + std::to_string(r.exit_code) + (r.timed_out ? ", timed out" : "") + "\nstdout: " + r.out +
           "\nstderr: " + r.err;
}

// The lines of `text` that begin with `prefix`.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    // The prefix counts at the start of a line alone: "E:" finds "E: sprite-demo: ..." but not the
    // same letters inside an explanation. The lines keep their order, and no match gives an empty
    // list.
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(prefix)) found.push_back(line);
    return found;
}

// Whether this build took dpkg-buildflags' flags: not with the sanitizers,
// nor when turned off.
bool debian_flags() {
    // Both settings are string literals, made std::string so that == compares their text and not
    // their addresses. Sanitizers "OFF" and hardening "ON" give true; "ON" for both gives false.
    return std::string(SPRITE_DEMO_SANITIZE) != "ON" && std::string(SPRITE_DEMO_HARDENING) == "ON";
}

// The package, made once for all the tests of a run.
class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Making the package writes the build's install manifest too. The old one is back when
        // this function returns, before the first test runs.
        const test_support::ManifestKept kept;
        folder = new test_support::TempFolder;
        cpack_result = new ProgramResult(test_support::run_program(
            {SPRITE_DEMO_CPACK, "-G", "DEB", "-B", folder->path(), "--config", kBuildDir + "/CPackConfig.cmake"}, {},
            300s));
    }
    static void TearDownTestSuite() {
        delete cpack_result;
        delete folder;
    }
    void SetUp() override {
        // The stored result comes first, so a failed cpack is reported with its output. The second
        // check catches a run that succeeded but gave the package another name.
        ASSERT_EQ(cpack_result->exit_code, 0) << described(*cpack_result);
        ASSERT_TRUE(fs::exists(deb())) << deb() << " was not made";
    }
    // The name carries the version and the architecture, so a change of either stops all the tests
    // of this fixture in SetUp until it is changed here and in the last test.
    static std::string deb() { return folder->file("sprite-demo_1.0.0_amd64.deb"); }
    static std::string field(const std::string& name) {
        // Only the line breaks at the end are taken off, so "1.0.0" compares equal while a
        // description of several lines keeps its inner ones.
        std::string value = test_support::run_checked({"dpkg-deb", "--field", deb(), name});
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }

    static test_support::TempFolder* folder;
    static ProgramResult* cpack_result;
};

test_support::TempFolder* Package::folder = nullptr;
ProgramResult* Package::cpack_result = nullptr;

TEST_F(Package, IsAGameWithADescriptionAndTheLibrariesAndTheFontItNeeds) {
    EXPECT_EQ(field("Package"), "sprite-demo");
    EXPECT_EQ(field("Version"), "1.0.0");
    EXPECT_EQ(field("Section"), "games");
    const std::string description = field("Description");
    // The line break at the end makes this the whole first line, the package's short description.
    EXPECT_TRUE(description.starts_with("sprite blitting with raster operations over a wrap-around world\n"))
        << description;
    // The end of one sentence and the start of the next are sought together, so a line break
    // between them would fail the test.
    EXPECT_NE(description.find(" pixels. Holding an arrow button"), std::string::npos) << description;
    const std::string depends = field("Depends");
    // The names are sought as parts of the field, so a version condition after one, as in "libc6
    // (>= 2.34)", does no harm.
    for (const char* package : {"fonts-arphic-uming", "libsdl2-image-2.0-0", "libsdl2-2.0-0", "libsdl2-ttf-2.0-0",
                                "libfontconfig1", "libx11-6", "libxcb1", "libgif7", "libc6"})
        EXPECT_NE(depends.find(package), std::string::npos) << "does not depend on " << package << ": " << depends;
    EXPECT_FALSE(field("Maintainer").empty());
}

TEST_F(Package, HoldsTheCommandInGamesTheProgramAndItsCopyright) {
    const std::string contents = test_support::run_checked({"dpkg-deb", "--contents", deb()});
    // The listing shows a link as its name, an arrow and its target, so the first entry checks
    // both the link and where it leads.
    for (const char* entry : {"./usr/games/sprite-demo -> ../libexec/sprite-demo/sprite-demo",
                              "./usr/libexec/sprite-demo/sprite-demo", "./usr/libexec/sprite-demo/world.bmp",
                              "./usr/libexec/sprite-demo/ship01.bmp", "./usr/share/doc/sprite-demo/copyright",
                              "./usr/share/doc/sprite-demo/changelog.gz", "./usr/share/man/man6/sprite-demo.6.gz",
                              "./usr/share/doc/sprite-demo/README.md.gz"})
        EXPECT_NE(contents.find(entry), std::string::npos) << "the package does not hold " << entry << ":\n" << contents;
    for (const int side : {16, 32, 48, 64, 128, 256}) {
        // For 16 this is ./usr/share/icons/hicolor/16x16/apps/sprite-demo.png, and the line break
        // after it makes the name end there.
        const std::string icon = "./usr/share/icons/hicolor/" + std::to_string(side) + "x" + std::to_string(side) +
                                 "/apps/sprite-demo.png\n";
        EXPECT_NE(contents.find(icon), std::string::npos) << "the package does not hold " << icon << contents;
    }
    // A compressed README.md.gz does not match, because there the line goes on after ".md".
    EXPECT_EQ(contents.find("README.md\n"), std::string::npos) << "an uncompressed README:\n" << contents;
    EXPECT_EQ(contents.find("./usr/bin/"), std::string::npos) << "a game's command is in /usr/games alone";
    EXPECT_EQ(contents.find("./usr/local/"), std::string::npos);
}

// Lintian reports no error and no warning; what it still says, at the level
// of information only, is listed in the README.
TEST_F(Package, LintianFindsNoErrorAndNoWarning) {
    const ProgramResult r = test_support::run_program({"lintian", "--info", deb()}, {}, 300s);
    EXPECT_FALSE(r.timed_out);
    // Comparing with an empty list, rather than asking whether it is empty, makes a failure print
    // the offending lines.
    EXPECT_EQ(lines_starting(r.out, "E:"), std::vector<std::string>{}) << r.out;
    EXPECT_EQ(lines_starting(r.out, "W:"), std::vector<std::string>{}) << r.out;
    EXPECT_EQ(r.exit_code, 0) << described(r);
}

// The README in /usr/share/doc is the users' one, not the developers' of
// the source tree.
TEST_F(Package, ItsReadmeIsTheUsersOne) {
    const test_support::TempFolder unpacked;
    // Unpacks the files without installing the package, so no root rights are needed and the
    // system stays as it is.
    test_support::run_checked({"dpkg-deb", "--extract", deb(), unpacked.path()});
    const std::string readme = test_support::run_checked(
        {"gzip", "-dc", unpacked.file("usr/share/doc/sprite-demo/README.md.gz")});
    const std::string users = test_support::run_checked({"cat", std::string(SPRITE_DEMO_SOURCE_DIR) + "/packaging/README.md"});
    EXPECT_EQ(readme, users);
    // Being equal to the file in packaging is not enough: if the developers' section got into that
    // one, both would hold it and still agree.
    EXPECT_EQ(readme.find("## How the code is laid out"), std::string::npos);
}

// Built with Debian's hardening flags: lintian notes nothing of hardening
// even at the level of information, and the binary shows each flag's mark.
TEST_F(Package, TheProgramIsHardenedAsDebiansOwn) {
    if (!debian_flags()) GTEST_SKIP() << "built without dpkg-buildflags' flags (a sanitizer build, or turned off)";
    const ProgramResult r = test_support::run_program({"lintian", "--info", deb()}, {}, 300s);
    EXPECT_EQ(r.exit_code, 0) << described(r);
    // The whole output is searched, not just the lines of errors and warnings as in the test
    // above.
    EXPECT_EQ(r.out.find("hardening"), std::string::npos) << r.out;

    const test_support::TempFolder unpacked;
    test_support::run_checked({"dpkg-deb", "--extract", deb(), unpacked.path()});
    const std::string binary = unpacked.file("usr/libexec/sprite-demo/sprite-demo");
    const std::string dynamic = test_support::run_checked({"readelf", "--dynamic", "--wide", binary});
    // BIND_NOW has the loader resolve all symbols at the start. Only then can the whole table of
    // their addresses be made read-only, which the GNU_RELRO segment asks for.
    EXPECT_NE(dynamic.find("BIND_NOW"), std::string::npos) << dynamic;
    const std::string segments = test_support::run_checked({"readelf", "--segments", "--wide", binary});
    EXPECT_NE(segments.find("GNU_RELRO"), std::string::npos) << segments;
    // Without --wide readelf may cut long symbol names short, and the texts sought below could be
    // lost.
    const std::string symbols = test_support::run_checked({"readelf", "--dyn-syms", "--wide", binary});
    EXPECT_NE(symbols.find("__stack_chk_fail"), std::string::npos) << "no stack protector";
    // Fortified functions have names such as __memcpy_chk, followed by @ and a version. The @
    // matters: __stack_chk_fail, found just above, does not contain "_chk@" and so cannot pass for
    // one.
    EXPECT_NE(symbols.find("_chk@"), std::string::npos) << "no fortified function";
}

// A second build of the same sources in another folder, configured as this
// one, makes a package identical to this build's, byte for byte: every time
// in it is the commit's.
TEST_F(Package, ASecondBuildOfTheSameCommitGivesTheSameBytes) {
    // The release package's promise: without dpkg-buildflags' file-name
    // mapping, a sanitizer's instrumentation records the build folder.
    if (!debian_flags()) GTEST_SKIP() << "built without dpkg-buildflags' flags (a sanitizer build, or turned off)";
    // Holds both the second build tree and its package. No ManifestKept is needed, as cpack works
    // here from the second tree's configuration and leaves this build's manifest alone.
    const test_support::TempFolder second;
    const std::string tree = second.file("build");
    // Configure, build and package, in that order. The build type, sanitizer and hardening
    // settings are handed on from this build, as a difference in them would change the binary; the
    // tests and benchmarks are left out.
    const std::vector<std::string> steps[] = {
        {SPRITE_DEMO_CMAKE, "-S", SPRITE_DEMO_SOURCE_DIR, "-B", tree, "-DCMAKE_BUILD_TYPE=" SPRITE_DEMO_BUILD_TYPE,
         "-DSPRITE_DEMO_SANITIZE=" SPRITE_DEMO_SANITIZE, "-DSPRITE_DEMO_HARDENING=" SPRITE_DEMO_HARDENING,
         "-DSPRITE_DEMO_TESTS=OFF", "-DSPRITE_DEMO_BENCH=OFF"},
        {SPRITE_DEMO_CMAKE, "--build", tree, "-j3"},
        {SPRITE_DEMO_CPACK, "-G", "DEB", "-B", second.path(), "--config", tree + "/CPackConfig.cmake"}};
    for (const std::vector<std::string>& step : steps) {
        const ProgramResult r = test_support::run_program(step, {}, 600s);
        // Stops at the first step that fails, since each one needs what the step before it made.
        ASSERT_EQ(r.exit_code, 0) << step.front() << ": " << described(r);
    }
    const ProgramResult same = test_support::run_program({"cmp", deb(), second.file("sprite-demo_1.0.0_amd64.deb")});
    // What follows << is evaluated only on a failure, so the listings are compared just when the
    // packages differ. It takes bash for the <( ) form, and the two arguments after the script
    // become $0 and $1.
    EXPECT_EQ(same.exit_code, 0) << same.out << "\n" << test_support::run_program(
        {"bash", "-c", "diff <(dpkg-deb -c \"$0\") <(dpkg-deb -c \"$1\")", deb(), second.file("sprite-demo_1.0.0_amd64.deb")}).out;
    const std::string listing = test_support::run_checked({"dpkg-deb", "--contents", deb()});
    const std::string commit_day = test_support::run_checked(
        {"git", "-C", SPRITE_DEMO_SOURCE_DIR, "log", "-1", "--date=format-local:%Y-%m-%d", "--format=%cd"});
    // The first ten characters are the date, as in 2000-01-31, without the line break git prints
    // after it.
    EXPECT_NE(listing.find(commit_day.substr(0, 10)), std::string::npos)
        << "the files are not dated by the commit (" << commit_day << "):\n" << listing;
}

}  // namespace
