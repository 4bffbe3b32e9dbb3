#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/rect.h"

namespace platform {

// The language that a character set number of a font description asks for,
// as fontconfig names languages: 136 (Traditional Chinese, Big5) "zh-tw",
// 134 (Simplified Chinese, GB2312) "zh-cn", 128 (Japanese) "ja", 129
// (Korean) "ko". Every other set, 0 (ANSI) and 1 (default) among them, asks
// for no language in particular and gives "".
std::string_view language_for_charset(int charset);

// A font for control captions: the face that fontconfig chooses for a
// family, size, weight and language, opened through SDL2_ttf, drawing
// anti-aliased UTF-8 text into colour bitmaps. A text with characters that
// face lacks (an arrow in a Chinese face that has none) is drawn whole in the
// face fontconfig prefers for those characters. Fonts are shared and cached
// by their request; use them from one thread.
class CaptionFont {
public:
    // The screen density the runtime's sizes assume: 9 points are 12 pixels.
    static constexpr int kScreenDpi = 96;

    // The font fontconfig gives for the request (its best match, which for an
    // unknown family is a fallback face). `language` ("zh-tw", or "" for
    // none) makes fontconfig prefer a face that covers that language. When
    // the face is not bold itself and `bold` is asked for, the glyphs are
    // emboldened. Returns null when no font can be opened at all, and then
    // says so once per process on standard error.
    static std::shared_ptr<CaptionFont> find(const std::string& family, double points, bool bold,
                                             const std::string& language, int dpi = kScreenDpi);

    ~CaptionFont();
    CaptionFont(const CaptionFont&) = delete;
    CaptionFont& operator=(const CaptionFont&) = delete;

    // Draws `utf8` in `colour`, blended over what is there, centred in `box`
    // and clipped to `box` and to the target. Precondition: a colour target.
    void draw_centred(Bitmap& target, Rect box, std::string_view utf8, Color colour) const;

    // The width in pixels that `utf8` takes when drawn (0 for an empty text),
    // and the height of a line of text in the requested face.
    int text_width(std::string_view utf8) const;
    int line_height() const;

    // The file and family of the face chosen for the request, for messages
    // and tests.
    const std::string& file() const;
    std::string family_name() const;

private:
    class Face;  // one opened font file at one size and style
    struct Request {
        std::string family;
        double points = 0;
        bool bold = false;
        std::string language;
        int dpi = kScreenDpi;
    };

    CaptionFont(Request request, std::unique_ptr<Face> face);
    const Face& face_for(std::string_view utf8) const;

    Request request_;
    std::unique_ptr<Face> face_;
    // Faces for texts that the requested face cannot draw, by the characters
    // it lacks; null where fontconfig has nothing better.
    mutable std::map<std::u32string, std::unique_ptr<Face>> fallbacks_;
};

}  // namespace platform
