// What the desktop keeps of its rendered captions between starts: a library
// started after another draws the same pixels without loading SDL2_ttf, and
// a file that is damaged or out of date is never used.

#include "platform/text/rendered_text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/caption_font.h"
#include "tests/platform/text/text_harness.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::Bitmap;
using platform::CaptionFont;
using platform::FontLibrary;
using test_support::TempFolder;

using text_harness::drawn;
using text_harness::ttf_loaded;

std::shared_ptr<CaptionFont> button_font(FontLibrary& library) {
    return library.find("新細明體", 9, true, "zh-tw", CaptionFont::kScreenDpi);
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void put_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The reference drawings come from a library without a file, released
// before each test's own libraries draw, so that SDL2_ttf is loaded only
// while one of those renders.
class RenderedTexts : public testing::Test {
protected:
    void SetUp() override {
        FontLibrary::program().release();  // the other tests' fonts
        FontLibrary reference({FontLibrary::kFontFolder});
        const auto font = button_font(reference);
        ASSERT_NE(font, nullptr);
        for (const char* text : {"←", "↑", "→"}) want[text] = drawn(*font, text);
        want_width = font->text_width("←");
        want_line_height = font->line_height();
        reference.release();
        ASSERT_FALSE(ttf_loaded());
    }

    // Draws "←" and "↑" with a library keeping its texts in `file`,
    // releases it and saves.
    void draw_and_keep(const std::string& file) {
        FontLibrary library({FontLibrary::kFontFolder}, file);
        const auto font = button_font(library);
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(drawn(*font, "←") == want["←"]);
        EXPECT_TRUE(drawn(*font, "↑") == want["↑"]);
        library.release();
        EXPECT_FALSE(ttf_loaded());
        library.save();
    }

    TempFolder home;
    const std::string store = home.file("cache/sprite-demo/rendered-texts");
    std::map<std::string, Bitmap> want;
    int want_width = 0;
    int want_line_height = 0;
};

// Released, a library only stages what it rendered; save() writes it.
TEST_F(RenderedTexts, NothingIsWrittenBeforeSave) {
    FontLibrary library({FontLibrary::kFontFolder}, store);
    const auto font = button_font(library);
    ASSERT_NE(font, nullptr);
    drawn(*font, "←");
    library.release();
    EXPECT_FALSE(std::filesystem::exists(home.file("cache"))) << "release wrote";
    library.save();
    EXPECT_TRUE(std::filesystem::exists(store));
}

TEST_F(RenderedTexts, ALibraryAfterAnotherDrawsItsTextsFromTheFileWithoutLoadingSdlTtf) {
    draw_and_keep(store);
    ASSERT_TRUE(std::filesystem::exists(store)) << "the first library kept nothing (its folder was missing)";

    FontLibrary later({FontLibrary::kFontFolder}, store);
    const auto font = button_font(later);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(drawn(*font, "←") == want["←"]);
    EXPECT_TRUE(drawn(*font, "↑") == want["↑"]);
    EXPECT_EQ(font->text_width("←"), want_width);
    EXPECT_EQ(font->line_height(), want_line_height);
    EXPECT_FALSE(ttf_loaded()) << "drawing kept texts loaded SDL2_ttf";

    // A text not kept is rendered, and kept at the next release with the
    // others.
    EXPECT_TRUE(drawn(*font, "→") == want["→"]);
    EXPECT_TRUE(ttf_loaded());
    later.release();
    later.save();
    FontLibrary third({FontLibrary::kFontFolder}, store);
    const auto kept = button_font(third);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(drawn(*kept, "→") == want["→"]);
    EXPECT_TRUE(drawn(*kept, "←") == want["←"]);
    EXPECT_FALSE(ttf_loaded());
}

// A release with nothing new leaves the file as it is.
TEST_F(RenderedTexts, NothingNewIsNotWrittenAgain) {
    draw_and_keep(store);
    struct stat before {};
    ASSERT_EQ(stat(store.c_str(), &before), 0);
    FontLibrary later({FontLibrary::kFontFolder}, store);
    const auto font = button_font(later);
    ASSERT_NE(font, nullptr);
    drawn(*font, "←");
    later.release();
    later.save();
    struct stat after {};
    ASSERT_EQ(stat(store.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
}

// However the file is damaged, a library draws what the face renders, and
// its release replaces the file with a whole one.
TEST_F(RenderedTexts, ADamagedFileIsNotUsedAndIsReplaced) {
    draw_and_keep(store);
    const std::string whole = file_text(store);
    ASSERT_GT(whole.size(), 100u);
    struct Damage {
        const char* what;
        std::function<std::string(std::string)> apply;
    };
    const Damage damages[] = {
        {"empty", [](std::string) { return std::string(); }},
        {"cut to its first half", [](std::string b) { return b.substr(0, b.size() / 2); }},
        {"its last byte missing", [](std::string b) { return b.substr(0, b.size() - 1); }},
        {"a byte more", [](std::string b) { return b + '\0'; }},
        {"its first byte changed", [](std::string b) { return b[0] ^= 1, b; }},
        {"a byte in the middle changed", [](std::string b) { return b[b.size() / 2] ^= 0x40, b; }},
        {"its last byte changed", [](std::string b) { return b.back() ^= 1, b; }},
        {"another version's", [](std::string b) { return b.replace(b.find(" 1\n"), 3, " 2\n"), b; }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        put_file(store, d.apply(whole));
        FontLibrary later({FontLibrary::kFontFolder}, store);
        const auto font = button_font(later);
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(drawn(*font, "←") == want["←"]);
        EXPECT_TRUE(ttf_loaded()) << "a damaged file was used";
        later.release();
        later.save();
        const auto kept = platform::decode_rendered_texts(file_text(store));
        ASSERT_TRUE(kept.has_value()) << "the release left no whole file";
        ASSERT_EQ(kept->size(), 1u);
        EXPECT_EQ(kept->begin()->second.texts.count("←"), 1u);
    }
}

// A file that cannot be written costs only the keeping: the texts draw.
TEST_F(RenderedTexts, WithNowhereToKeepThemTheTextsStillDraw) {
    put_file(home.file("a-file"), "x");
    const std::string nowhere = home.file("a-file/sprite-demo/rendered-texts");
    FontLibrary library({FontLibrary::kFontFolder}, nowhere);
    const auto font = button_font(library);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(drawn(*font, "←") == want["←"]);
    library.release();
    library.save();
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    EXPECT_TRUE(drawn(*font, "←") == want["←"]);
    EXPECT_TRUE(drawn(*font, "→") == want["→"]);
}

// What the file names must still be what it was: a change to any of them
// (the program, a face folder, a face, a library) puts the whole file out of
// date.
TEST(RenderedTextFile, AChangeToAFileItNamesPutsItOutOfDate) {
    const TempFolder folder;
    platform::StoredFonts fonts;
    platform::StoredFont& font = fonts["a request"];
    font.face = {folder.write("face.ttc", {1, 2, 3}), 2, false};
    font.pixels = 12;
    font.bold = true;
    font.line_height = 13;
    font.texts["←"] = platform::RenderedText{2, 1, {0, 255}, 9};
    font.texts[""] = platform::RenderedText{};
    const std::string library = folder.write("libSDL2_ttf-2.0.so.0", {4, 5});
    const std::string faces = folder.file("faces");
    std::filesystem::create_directory(faces);

    struct Change {
        const char* what;
        bool holds;
        std::function<void()> make;
    };
    const auto set_time = [](const std::string& path) {
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const Change changes[] = {
        {"nothing", true, [] {}},
        {"the face touched", false, [&] { set_time(font.face.file); }},
        {"the library replaced by another file", false, [&] {
             const std::string next = folder.write("next.so", {4, 5});
             std::filesystem::rename(next, library);
         }},
        {"the library gone", false, [&] { std::filesystem::remove(library); }},
        {"a face added to the folder", false, [&] { folder.write("faces/other.ttf", {6}); }},
        {"the library grown", false, [&] { std::ofstream(library, std::ios::app) << 'x'; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const std::string bytes = platform::encode_rendered_texts(fonts, {faces, library});
        ASSERT_FALSE(bytes.empty());
        c.make();
        const auto read = platform::decode_rendered_texts(bytes);
        if (c.holds) {
            ASSERT_TRUE(read.has_value());
            EXPECT_TRUE(*read == fonts);
        } else {
            EXPECT_FALSE(read.has_value());
        }
        if (!std::filesystem::exists(library)) folder.write("libSDL2_ttf-2.0.so.0", {4, 5});
    }
}

TEST(RenderedTextFile, NoFileIsMadeForAFileThatIsNotThere) {
    const TempFolder folder;
    platform::StoredFonts fonts;
    fonts["a request"].face.file = folder.file("no-face.ttc");
    EXPECT_EQ(platform::encode_rendered_texts(fonts, {}), "");
    EXPECT_EQ(platform::encode_rendered_texts({}, {folder.file("no-library.so")}), "");
}

// Where the file goes: the XDG cache folder when it is an absolute path,
// else the home's .cache.
TEST(RenderedTextFile, ItIsInTheUsersCacheFolder) {
    struct Case {
        std::optional<std::string> cache_home, home, file;
    };
    const Case cases[] = {
        {"/c", "/h", "/c/sprite-demo/rendered-texts"},
        {std::nullopt, "/h", "/h/.cache/sprite-demo/rendered-texts"},
        {"relative", "/h", "/h/.cache/sprite-demo/rendered-texts"},
        {"", "/h", "/h/.cache/sprite-demo/rendered-texts"},
        {std::nullopt, std::nullopt, ""},
        {"relative", "", ""},
    };
    const auto kept = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto put_back = [](const char* name, const std::optional<std::string>& v) {
        if (v) setenv(name, v->c_str(), 1);
        else unsetenv(name);
    };
    const auto kept_cache_home = kept("XDG_CACHE_HOME"), kept_home = kept("HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cache_home.value_or("(unset)") + ", " + c.home.value_or("(unset)"));
        put_back("XDG_CACHE_HOME", c.cache_home);
        put_back("HOME", c.home);
        EXPECT_EQ(platform::rendered_texts_file(), *c.file);
    }
    put_back("XDG_CACHE_HOME", kept_cache_home);
    put_back("HOME", kept_home);
}

}  // namespace
