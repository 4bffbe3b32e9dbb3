// Setting the program up as README says: tools/run.sh with options, and a
// plain configure on a machine that has only the run-time packages.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/desktop.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ProgramResult;

const std::string kBuildDir = SPRITE_DEMO_BUILD_DIR;
const std::string kSourceDir = SPRITE_DEMO_SOURCE_DIR;

std::string described(const ProgramResult& r) {
    return "exit " + std::to_string(r.exit_code) + ", signal " + std::to_string(r.signal) +
           (r.timed_out ? ", timed out" : "") + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

// tools/run.sh on this build's folder: it builds what is out of date (here
// nothing) and starts the program with the options given.
std::vector<std::string> run_command(std::vector<std::string> options) {
    std::vector<std::string> argv{kSourceDir + "/tools/run.sh"};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
}
const test_support::Environment kRunEnvironment{{"SPRITE_DEMO_BUILD_DIR", kBuildDir}, {"LC_ALL", "C.UTF-8"}};

class RunCommand : public test_support::XvfbTest {};

TEST_F(RunCommand, PassesItsOptionsToTheProgram) {
    const ProgramResult version = test_support::run_program(run_command({"--version"}), kRunEnvironment, 120s);
    EXPECT_EQ(version.exit_code, 0) << described(version);
    EXPECT_TRUE(version.out.starts_with("sprite-demo 1.0.0\n")) << "the build's messages are on standard error, "
                                                                  "the program's output alone on standard output: "
                                                               << version.out;

    const ProgramResult wrong = test_support::run_program(run_command({"--no-such-option"}), kRunEnvironment, 120s);
    EXPECT_EQ(wrong.exit_code, 2) << described(wrong);
    EXPECT_NE(wrong.err.find("--no-such-option"), std::string::npos) << wrong.err;
}

TEST_F(RunCommand, ShowsTheWindowAtTheScaleGiven) {
    test_support::Program program(run_command({"--scale", "2"}), kRunEnvironment);
    const auto window = test_support::wait_for_window("遊戲貼圖範例", 120s);
    ASSERT_TRUE(window) << "no window; stderr: " << program.err();
    const test_support::WindowGeometry g = test_support::window_geometry(*window);
    EXPECT_EQ(g.width, 2 * 386);
    EXPECT_EQ(g.height, 2 * 342);
    test_support::key_tap("Escape");
    const ProgramResult r = program.wait(10s);
    EXPECT_EQ(r.exit_code, 0) << described(r);
}

// `cmake -S . -B build` with GoogleTest and Google Benchmark out of sight,
// as on a machine with only the run-time packages: it configures, leaves
// the tests and benchmarks out and says how to have them. Asked for by
// name, the tests refuse to configure without their package.
ProgramResult configure(const test_support::TempFolder& folder, std::vector<std::string> extra) {
    std::vector<std::string> argv{SPRITE_DEMO_CMAKE, "-S", kSourceDir, "-B", folder.path(),
                                  "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return test_support::run_program(argv, {}, 120s);
}

TEST(PlainConfigure, WithoutTheTestPackagesBuildsTheProgramAloneAndSaysHowToHaveTheRest) {
    const test_support::TempFolder folder;
    const ProgramResult r = configure(folder, {});
    ASSERT_EQ(r.exit_code, 0) << described(r);
    EXPECT_NE(r.out.find("SPRITE_DEMO_TESTS: not built, as GoogleTest or Python 3 is missing (tools/install-deps.sh test"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SPRITE_DEMO_BENCH: not built"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(folder.file("Makefile")));
    EXPECT_FALSE(fs::exists(folder.file("tests"))) << "the tests were configured";
    EXPECT_FALSE(fs::exists(folder.file("bench"))) << "the benchmarks were configured";
}

TEST(PlainConfigure, TestsAskedForByNameNeedTheirPackage) {
    const test_support::TempFolder folder;
    const ProgramResult r = configure(folder, {"-DSPRITE_DEMO_TESTS=ON"});
    EXPECT_NE(r.exit_code, 0) << described(r);
    EXPECT_NE(r.err.find("SPRITE_DEMO_TESTS=ON, but GoogleTest or Python 3 is missing"), std::string::npos) << r.err;
}

}  // namespace
