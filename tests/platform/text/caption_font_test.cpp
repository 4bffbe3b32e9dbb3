// Caption text: which face fontconfig gives, and what drawing it leaves in a
// small bitmap.

#include "platform/text/caption_font.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/text/text_harness.h"

namespace {

using platform::Bitmap;
using platform::CaptionFont;
using platform::Color;
using platform::Rect;

// The pixels that differ from the background, and the smallest rectangle
// holding them.
struct Ink {
    int count = 0;
    Rect extent;
};

Ink ink_of(const Bitmap& b, Color background) {
    Ink ink;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) != background) {
                ++ink.count;
                ink.extent = ink.extent.united({x, y, 1, 1});
            }
    return ink;
}

// Whether fontconfig says the font file covers a language.
bool file_covers(const std::string& file, const char* language) {
    int count = 0;
    FcPattern* face = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &count);
    if (!face) return false;
    FcLangSet* languages = nullptr;
    const bool covers = FcPatternGetLangSet(face, FC_LANG, 0, &languages) == FcResultMatch &&
                        FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language)) == FcLangEqual;
    FcPatternDestroy(face);
    return covers;
}

std::shared_ptr<CaptionFont> button_font() { return CaptionFont::find("新細明體", 9, true, "zh-tw"); }

TEST(CaptionFont, TraditionalChineseRequestGetsTheCaptionFace) {
    const auto font = button_font();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->family_name(), "AR PL UMing TW");
    EXPECT_TRUE(file_covers(font->file(), "zh-tw")) << font->file() << " (" << font->family_name() << ")";
}

TEST(CaptionFont, EveryFamilyGetsTheSameFaceWhateverElseIsInstalled) {
    // DejaVu Sans is installed on every machine the program builds on; the
    // program's configuration still gives the caption face alone.
    for (const char* family : {"PMingLiU", "DejaVu Sans", "Noto Sans CJK TC", "No Such Family Xyzzy", ""}) {
        const auto font = CaptionFont::find(family, 9, false, "");
        ASSERT_NE(font, nullptr) << family;
        EXPECT_EQ(font->family_name(), "AR PL UMing TW") << family;
        EXPECT_EQ(font->file(), button_font()->file()) << family;
    }
}

TEST(CaptionFont, PointsAreScaledToTheScreensDensity) {
    // A Chinese character is one em wide: 9 points at 96 dpi are 12 pixels,
    // 9.75 points 13 (the em is rounded, not the points), and 9 points at
    // 192 dpi are 24.
    struct Case {
        double points;
        int dpi;
        int pixels;
    };
    for (const Case c : {Case{9, 96, 12}, Case{12, 96, 16}, Case{9.75, 96, 13}, Case{9, 192, 24}}) {
        const auto font = CaptionFont::find("新細明體", c.points, false, "zh-tw", c.dpi);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->text_width("遊"), c.pixels) << c.points << " points at " << c.dpi << " dpi";
    }
}

TEST(FontLibrary, WithoutTheFaceThereIsNoFontAndOneLineSaysSo) {
    platform::FontLibrary library({"/nonexistent-font-folder"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(library.find("新細明體", 9, true, "zh-tw", 96), nullptr);
    EXPECT_EQ(library.find("新細明體", 12, false, "zh-tw", 96), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said,
              "sprite-demo: no caption font: AR PL UMing TW (package fonts-arphic-uming) is not installed; "
              "buttons are drawn without captions\n");
}

TEST(FontLibrary, AFolderOfOtherFontsOffersNoneOfThem) {
    // The DejaVu folder alone: its faces are there, and every one is refused.
    platform::FontLibrary library({"/usr/share/fonts/truetype/dejavu"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(library.find("DejaVu Sans", 9, false, "", 96), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

using text_harness::drawn;
using text_harness::ttf_loaded;

// Released, a library keeps what it rendered: those texts draw as before,
// with the libraries unloaded, and a text not drawn before loads them again
// and draws as an unreleased library's does.
TEST(FontLibrary, AfterReleaseRenderedTextsDrawAsBeforeAndNewOnesLoadTheLibrariesAgain) {
    platform::FontLibrary::program().release();  // the other tests' fonts
    platform::FontLibrary released({platform::FontLibrary::kFontFolder});
    platform::FontLibrary kept({platform::FontLibrary::kFontFolder});
    const auto font = released.find("新細明體", 9, true, "zh-tw", CaptionFont::kScreenDpi);
    const auto reference = kept.find("新細明體", 9, true, "zh-tw", CaptionFont::kScreenDpi);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(reference, nullptr);
    const Bitmap before = drawn(*font, "←");
    const int width = font->text_width("←");
    font->prepare("↑");
    const Bitmap up = drawn(*reference, "↑");
    kept.release();

    released.release();
#if defined(__linux__)
    EXPECT_FALSE(ttf_loaded()) << "SDL2_ttf is still loaded after every library was released";
#endif
    EXPECT_TRUE(drawn(*font, "←") == before);
    EXPECT_TRUE(drawn(*font, "↑") == up);
    EXPECT_EQ(font->text_width("←"), width);
    EXPECT_EQ(font->line_height(), reference->line_height());
#if defined(__linux__)
    EXPECT_FALSE(ttf_loaded()) << "drawing a rendered text loaded SDL2_ttf again";
#endif

    EXPECT_TRUE(drawn(*font, "→") == drawn(*reference, "→"));
    EXPECT_EQ(font->text_width("after OR"), reference->text_width("after OR"));
    EXPECT_EQ(font->family_name(), "AR PL UMing TW");
    // Released again, a lookup of another font loads what it needs again.
    released.release();
    const auto regular = released.find("新細明體", 12, false, "zh-tw", CaptionFont::kScreenDpi);
    ASSERT_NE(regular, nullptr);
    EXPECT_TRUE(drawn(*regular, "↓") == drawn(*kept.find("新細明體", 12, false, "zh-tw", CaptionFont::kScreenDpi), "↓"));
}

// The web page's copy of the face: cut down to the captions' characters and
// the learner's texts, it must still draw them exactly as the installed face
// does, at every size a caption can be drawn at (the face's embedded bitmaps
// from 11 to 16 pixels, its outlines beyond), in both weights and in a box
// of either parity.
TEST(FontLibrary, ThePagesCopyOfTheFaceDrawsTheCaptionsAsTheInstalledFaceDoes) {
    platform::FontLibrary page = platform::FontLibrary::of_face_file(SPRITE_DEMO_CAPTION_FACE);
    for (const double points : {9.0, 12.0, 18.0})
        for (const bool bold : {true, false}) {
            const auto installed = CaptionFont::find("新細明體", points, bold, "zh-tw");
            const auto copy = page.find("新細明體", points, bold, "zh-tw", CaptionFont::kScreenDpi);
            ASSERT_NE(installed, nullptr);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->family_name(), "AR PL UMing TW");
            EXPECT_EQ(copy->line_height(), installed->line_height());
            for (const char* arrow : {"←", "↑", "→", "↓", "after OR = the box", "×16 slower", "0x1170F0 AND 0x{}"}) {
                SCOPED_TRACE(std::string(arrow) + " at " + std::to_string(points) + (bold ? " points, bold" : " points"));
                EXPECT_EQ(copy->text_width(arrow), installed->text_width(arrow));
                for (const Rect box : {Rect{2, 2, 29, 29}, Rect{3, 3, 28, 28}}) {
                    Bitmap want(200, 40), got(200, 40);
                    want.fill(platform::kButtonFace);
                    got.fill(platform::kButtonFace);
                    installed->draw_centred(want, box, arrow, platform::kBlack);
                    copy->draw_centred(got, box, arrow, platform::kBlack);
                    EXPECT_TRUE(got == want) << "in a box " << box.w << " wide";
                }
            }
        }
}

TEST(FontLibrary, WithoutThePagesFaceFileThereIsNoFontAndOneLineSaysSo) {
    platform::FontLibrary library = platform::FontLibrary::of_face_file("/nonexistent/caption-face.ttf");
    testing::internal::CaptureStderr();
    EXPECT_EQ(library.find("新細明體", 9, true, "zh-tw", 96), nullptr);
    EXPECT_EQ(library.find("新細明體", 12, false, "zh-tw", 96), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("sprite-demo: no caption font: /nonexistent/caption-face.ttf: ", 0), 0u) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
}

TEST(CaptionFont, ArrowsAreDrawnInsideTheBoxAndDistinct) {
    const auto font = button_font();
    ASSERT_NE(font, nullptr);
    const Rect box{6, 5, 25, 20};
    std::vector<Bitmap> drawn;
    for (const char* arrow : {"←", "→", "↑", "↓"}) {
        Bitmap b(37, 30);
        b.fill(platform::kButtonFace);
        font->draw_centred(b, box, arrow, platform::kBlack);
        const Ink ink = ink_of(b, platform::kButtonFace);
        SCOPED_TRACE(arrow);
        ASSERT_GT(ink.count, 8);
        EXPECT_EQ(ink.extent.intersected(box), ink.extent) << "ink outside the box";
        // Horizontally centred within a pixel or two.
        EXPECT_NEAR(ink.extent.x + ink.extent.w / 2.0, box.x + box.w / 2.0, 2.0);
        // A glyph, not a missing-glyph box: pointing sideways makes it wide,
        // pointing up or down makes it tall.
        const bool sideways = drawn.size() < 2;
        EXPECT_EQ(ink.extent.w > ink.extent.h, sideways) << ink.extent.w << " x " << ink.extent.h;
        int darkest = 255;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) darkest = std::min(darkest, platform::red_of(b.pixel(x, y)));
        EXPECT_LT(darkest, 64) << "no dark pixel";
        drawn.push_back(b);
    }
    EXPECT_TRUE(drawn[0] != drawn[1]) << "← and → look the same";
    EXPECT_TRUE(drawn[2] != drawn[3]) << "↑ and ↓ look the same";
}

TEST(CaptionFont, TextIsBlendedBetweenBackgroundAndColour) {
    // Large enough for strokes that cover whole pixels.
    const auto font = CaptionFont::find("新細明體", 24, true, "zh-tw");
    ASSERT_NE(font, nullptr);
    Bitmap b(60, 50);
    const Color background = platform::RGB(200, 0, 0);
    const Color colour = platform::RGB(0, 0, 200);
    b.fill(background);
    font->draw_centred(b, b.bounds(), "遊", colour);
    int full = 0, partial = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const Color p = b.pixel(x, y);
            ASSERT_EQ(platform::green_of(p), 0);
            ASSERT_NEAR(platform::red_of(p) + platform::blue_of(p), 200, 1) << "off the blend at " << x << ", " << y;
            full += p == colour;
            partial += p != colour && p != background;
        }
    EXPECT_GT(full, 0) << "no pixel fully covered";
    EXPECT_GT(partial, 0) << "no edge blended";
}

TEST(CaptionFont, TextIsClippedToTheBoxAndTheTarget) {
    const auto font = button_font();
    ASSERT_NE(font, nullptr);
    // A text much wider than its box: the box cuts it.
    Bitmap b(40, 24);
    const Rect box{10, 4, 12, 16};
    font->draw_centred(b, box, "遊戲貼圖範例", platform::kWhite);
    const Ink ink = ink_of(b, platform::kBlack);
    EXPECT_GT(ink.count, 0);
    EXPECT_EQ(ink.extent.intersected(box), ink.extent) << "ink outside the box";

    // A box hanging over every edge of a tiny target.
    Bitmap tiny(6, 5);
    font->draw_centred(tiny, {-10, -8, 26, 21}, "遊", platform::kWhite);
    EXPECT_GT(ink_of(tiny, platform::kBlack).count, 0);
}

// The sum of the text's coverage: white text on black, one channel.
int coverage(const Bitmap& b) {
    int sum = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) sum += platform::red_of(b.pixel(x, y));
    return sum;
}

TEST(CaptionFont, BoldIsHeavierThanRegular) {
    // The face has no bold of its own, so a bold request is emboldened.
    for (const char* text : {"遊戲", "Go"}) {
        Bitmap regular(80, 30), bold(80, 30);
        CaptionFont::find("新細明體", 9, false, "zh-tw")->draw_centred(regular, regular.bounds(), text, platform::kWhite);
        CaptionFont::find("新細明體", 9, true, "zh-tw")->draw_centred(bold, bold.bounds(), text, platform::kWhite);
        EXPECT_GT(coverage(bold), coverage(regular) * 11 / 10) << text;
    }
}

TEST(CaptionFont, EmptyTextDrawsNothing) {
    Bitmap b(10, 10);
    button_font()->draw_centred(b, b.bounds(), "", platform::kWhite);
    EXPECT_EQ(ink_of(b, platform::kBlack).count, 0);
    EXPECT_EQ(button_font()->text_width(""), 0);
}

TEST(LanguageForCharset, KnownSetsNameTheirLanguage) {
    struct Case {
        int charset;
        const char* language;
    };
    for (const Case c : {Case{136, "zh-tw"}, Case{134, "zh-cn"}, Case{128, "ja"}, Case{129, "ko"}, Case{0, ""},
                         Case{1, ""}, Case{2, ""}, Case{-1, ""}, Case{255, ""}})
        EXPECT_EQ(platform::language_for_charset(c.charset), c.language) << "charset " << c.charset;
}

}  // namespace
