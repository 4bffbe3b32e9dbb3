// Caption text: which face fontconfig gives, and what drawing it leaves in a
// small bitmap.

#include "platform/caption_font.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(CaptionFont, TraditionalChineseRequestGetsAFaceCoveringIt) {
    const auto font = button_font();
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(file_covers(font->file(), "zh-tw")) << font->file() << " (" << font->family_name() << ")";
}

TEST(CaptionFont, PointsAreScaledToTheScreensDensity) {
    // A Chinese character is one em wide: 9 points at 96 dpi are 12 pixels.
    struct Case {
        double points;
        int pixels;
    };
    for (const Case c : {Case{9, 12}, Case{12, 16}, Case{7.5, 10}}) {
        const auto font = CaptionFont::find("新細明體", c.points, false, "zh-tw");
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->text_width("遊"), c.pixels) << c.points << " points";
    }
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
    // A face without a bold of its own is emboldened, one with one uses it.
    struct Case {
        const char* family;
        const char* language;
        const char* text;
    };
    for (const Case c : {Case{"新細明體", "zh-tw", "遊戲"}, Case{"DejaVu Sans", "", "Go"}}) {
        Bitmap regular(80, 30), bold(80, 30);
        CaptionFont::find(c.family, 9, false, c.language)->draw_centred(regular, regular.bounds(), c.text, platform::kWhite);
        CaptionFont::find(c.family, 9, true, c.language)->draw_centred(bold, bold.bounds(), c.text, platform::kWhite);
        EXPECT_GT(coverage(bold), coverage(regular) * 11 / 10) << c.family;
    }
}

TEST(CaptionFont, CharactersTheFaceLacksComeFromAnotherFace) {
    // DejaVu Sans has no Chinese; without a second face both characters
    // would be the same missing-glyph box.
    const auto font = CaptionFont::find("DejaVu Sans", 12, false, "");
    ASSERT_NE(font, nullptr);
    Bitmap first(40, 30), second(40, 30);
    font->draw_centred(first, first.bounds(), "遊", platform::kWhite);
    font->draw_centred(second, second.bounds(), "戲", platform::kWhite);
    EXPECT_GT(ink_of(first, platform::kBlack).count, 20);
    EXPECT_TRUE(first != second) << "遊 and 戲 look the same";
    EXPECT_EQ(font->text_width("遊"), 16) << "a Chinese character is one em wide";
}

TEST(CaptionFont, UnknownFamilyGetsFontconfigsFallback) {
    const auto font = CaptionFont::find("No Such Family Xyzzy", 9, false, "");
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(font->file().empty());
    Bitmap b(40, 20);
    font->draw_centred(b, b.bounds(), "OK", platform::kWhite);
    EXPECT_GT(ink_of(b, platform::kBlack).count, 10);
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
