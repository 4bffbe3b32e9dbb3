// The Debian package that `cpack -G DEB` makes of this build: what it holds,
// what it depends on, and what lintian says of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/desktop.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ProgramResult;

const std::string kBuildDir = SPRITE_DEMO_BUILD_DIR;

std::string described(const ProgramResult& r) {
    return "exit " + std::to_string(r.exit_code) + (r.timed_out ? ", timed out" : "") + "\nstdout: " + r.out +
           "\nstderr: " + r.err;
}

// The lines of `text` that begin with `prefix`.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(prefix)) found.push_back(line);
    return found;
}

// The package, made once for all the tests of a run.
class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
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
        ASSERT_EQ(cpack_result->exit_code, 0) << described(*cpack_result);
        ASSERT_TRUE(fs::exists(deb())) << deb() << " was not made";
    }
    static std::string deb() { return folder->file("sprite-demo_1.0.0_amd64.deb"); }
    static std::string field(const std::string& name) {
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
    EXPECT_TRUE(description.starts_with("sprite blitting with raster operations over a wrap-around world\n"))
        << description;
    EXPECT_NE(description.find(" pixels. Holding an arrow button"), std::string::npos) << description;
    const std::string depends = field("Depends");
    for (const char* package : {"fonts-arphic-uming", "libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "libfontconfig1", "libx11-6", "libc6"})
        EXPECT_NE(depends.find(package), std::string::npos) << "does not depend on " << package << ": " << depends;
    EXPECT_FALSE(field("Maintainer").empty());
}

TEST_F(Package, HoldsTheCommandInGamesTheProgramAndItsCopyright) {
    const std::string contents = test_support::run_checked({"dpkg-deb", "--contents", deb()});
    for (const char* entry : {"./usr/games/sprite-demo -> ../libexec/sprite-demo/sprite-demo",
                              "./usr/libexec/sprite-demo/sprite-demo", "./usr/libexec/sprite-demo/world.bmp",
                              "./usr/libexec/sprite-demo/ship01.bmp", "./usr/share/doc/sprite-demo/copyright",
                              "./usr/share/doc/sprite-demo/changelog.gz", "./usr/share/man/man6/sprite-demo.6.gz",
                              "./usr/share/icons/hicolor/256x256/apps/sprite-demo.png"})
        EXPECT_NE(contents.find(entry), std::string::npos) << "the package does not hold " << entry << ":\n" << contents;
    EXPECT_EQ(contents.find("./usr/bin/"), std::string::npos) << "a game's command is in /usr/games alone";
    EXPECT_EQ(contents.find("./usr/local/"), std::string::npos);
}

// Lintian reports no error and no warning; what it still says, at the level
// of information only, is listed in the README.
TEST_F(Package, LintianFindsNoErrorAndNoWarning) {
    const ProgramResult r = test_support::run_program({"lintian", "--info", deb()}, {}, 300s);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(lines_starting(r.out, "E:"), std::vector<std::string>{}) << r.out;
    EXPECT_EQ(lines_starting(r.out, "W:"), std::vector<std::string>{}) << r.out;
    EXPECT_EQ(r.exit_code, 0) << described(r);
}

}  // namespace
