// Where the window's pictures go: the desktop's pictures folder, else
// ~/Pictures, else the current folder.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/display/pictures_folder.h"
#include "tests/support/temp_folder.h"

namespace {

// Checks the reading of user-dirs text on plain strings first, then the whole folder lookup
// against real folders. The text check is handed its home, "/home/u", as an argument and so needs
// neither environment nor disk. The lookup takes no arguments, so the fixture steers it through
// environment variables and a temporary home. Its one test adds folders and files step by step,
// and each expectation rests on what the steps before it left behind.
TEST(PicturesFolder, TheUserDirsLine) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"under $HOME", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
        {"absolute", "XDG_PICTURES_DIR=\"/srv/pics\"\n", "/srv/pics"},
        {"indented, the last one counts", "XDG_PICTURES_DIR=\"$HOME/a\"\n  XDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/u/b"},
        {"a comment", "# XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", std::nullopt},
        {"relative", "XDG_PICTURES_DIR=\"Pictures\"\n", std::nullopt},
        {"unterminated", "XDG_PICTURES_DIR=\"$HOME/Pictures\n", std::nullopt},
        {"none", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::xdg_pictures_dir(c.text, "/home/u"), c.want);
    }
}

// HOME and XDG_CONFIG_HOME for one test, put back after it.
class PicturesFolderOfHome : public testing::Test {
protected:
    void SetUp() override {
        // The values are copied into strings before anything is set, because the pointers from
        // getenv may not outlive a later setenv or unsetenv.
        for (const char* v : {"HOME", "XDG_CONFIG_HOME"})
            if (const char* value = getenv(v)) saved.emplace_back(v, value);
        setenv("HOME", home.path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        unsetenv("HOME");
        for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
    }
    // The unnamed stream is closed at the end of its statement, so the text is on disk before the
    // next lookup reads it.
    void user_dirs(const std::string& folder, const std::string& line) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/user-dirs.dirs") << line << "\n";
    }
    test_support::TempFolder home;
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(PicturesFolderOfHome, TheDesktopsFolderFirstThenPicturesThenHere) {
    EXPECT_EQ(platform::pictures_folder(), ".") << "neither exists";
    std::filesystem::create_directories(home.file("Pictures"));
    EXPECT_EQ(platform::pictures_folder(), home.file("Pictures"));
    user_dirs(home.file(".config"), "XDG_PICTURES_DIR=\"$HOME/Bilder\"");
    // A folder that is named but missing is passed over, and the lookup goes on to Pictures.
    EXPECT_EQ(platform::pictures_folder(), home.file("Pictures")) << "the named folder does not exist";
    std::filesystem::create_directories(home.file("Bilder"));
    EXPECT_EQ(platform::pictures_folder(), home.file("Bilder"));
    // XDG_CONFIG_HOME names where the file is.
    user_dirs(home.file("conf"), "XDG_PICTURES_DIR=\"$HOME/Shots\"");
    std::filesystem::create_directories(home.file("Shots"));
    // The file in .config still names Bilder, which exists, so only a lookup that follows this
    // variable can give Shots.
    setenv("XDG_CONFIG_HOME", home.file("conf").c_str(), 1);
    EXPECT_EQ(platform::pictures_folder(), home.file("Shots"));
}

}  // namespace
