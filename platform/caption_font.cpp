#include "platform/caption_font.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>

namespace platform {

std::string_view language_for_charset(int charset) {
    switch (charset) {
        case 128: return "ja";
        case 129: return "ko";
        case 134: return "zh-cn";
        case 136: return "zh-tw";
        default: return "";
    }
}

namespace {

// The code points of a UTF-8 text; a byte that starts no valid sequence
// counts as U+FFFD.
std::u32string code_points(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        out += valid ? point : U'\uFFFD';
        i += valid ? length : 1;
    }
    return out;
}

// What fontconfig chose: the face to open and whether it is bold itself.
struct MatchedFace {
    std::string file;
    int index = 0;
    bool is_bold = false;
};

void add_language(FcPattern* pattern, const std::string& language) {
    FcLangSet* languages = FcLangSetCreate();
    FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(language.c_str()));
    FcPatternAddLangSet(pattern, FC_LANG, languages);
    FcLangSetDestroy(languages);
}

void add_characters(FcPattern* pattern, const std::u32string& characters) {
    FcCharSet* set = FcCharSetCreate();
    for (char32_t c : characters) FcCharSetAddChar(set, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, set);
    FcCharSetDestroy(set);
}

std::optional<MatchedFace> read_match(FcPattern* match) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    MatchedFace face{reinterpret_cast<const char*>(file), 0, false};
    FcPatternGetInteger(match, FC_INDEX, 0, &face.index);
    // A regular face matched for a bold request comes back marked bold and
    // "embolden": fontconfig leaves the emboldening to the renderer.
    int weight = FC_WEIGHT_REGULAR;
    FcBool embolden = FcFalse;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    face.is_bold = weight >= FC_WEIGHT_BOLD && !embolden;
    return face;
}

// Asks fontconfig the way every toolkit does: the request, the configured
// substitutions (aliases such as the metric-compatible ones), the defaults,
// then the best match among the installed fonts. Characters, when given,
// outrank family and language in fontconfig's choice.
std::optional<MatchedFace> match_face(const std::string& family, double points, bool bold,
                                      const std::string& language, const std::u32string& characters) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddDouble(pattern, FC_SIZE, points);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    if (!language.empty()) add_language(pattern, language);
    if (!characters.empty()) add_characters(pattern, characters);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    const auto face = read_match(match);
    FcPatternDestroy(match);
    return face;
}

// Said once a process, however many captions go without text.
void report_missing_font(const std::string& family, const std::string& why) {
    static bool reported = false;
    if (reported) return;
    reported = true;
    std::cerr << "sprite-demo: no font found for " << family << " (" << why
              << "); buttons are drawn without captions\n";
}

// One channel of `over` blended onto `under` with coverage `alpha` (0..255).
int blend(int under, int over, int alpha) { return (over * alpha + under * (255 - alpha) + 127) / 255; }

}  // namespace

class CaptionFont::Face {
public:
    // Opens the face fontconfig gives for the request (and for `characters`,
    // when there are any). Returns null, with the reason in `why`, when there
    // is none or it cannot be opened.
    static std::unique_ptr<Face> open(const Request& r, const std::u32string& characters, std::string& why) {
        const auto match = match_face(r.family, r.points, r.bold, r.language, characters);
        if (!match) return why = "fontconfig has no match", nullptr;
        if (TTF_Init() != 0) return why = TTF_GetError(), nullptr;
        // The size is given in pixels (at 72 dpi a point is a pixel), so that
        // a fractional point size such as 9.75 still gets its exact pixel size.
        const int pixels = std::max(1, static_cast<int>(std::lround(r.points * r.dpi / 72.0)));
        TTF_Font* font = TTF_OpenFontIndexDPI(match->file.c_str(), pixels, match->index, 72, 72);
        if (!font) {
            why = match->file + ": " + TTF_GetError();
            TTF_Quit();
            return nullptr;
        }
        if (r.bold && !match->is_bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        return std::unique_ptr<Face>(new Face(font, match->file));
    }

    ~Face() {
        TTF_CloseFont(font_);
        TTF_Quit();  // SDL_ttf counts its users; each face is one
    }

    TTF_Font* font() const { return font_; }
    const std::string& file() const { return file_; }

    // The characters of `text` this face has no glyph for, sorted, each once.
    std::u32string missing(const std::u32string& text) const {
        std::u32string lacking;
        for (char32_t c : text)
            if (!TTF_GlyphIsProvided32(font_, c)) lacking += c;
        std::sort(lacking.begin(), lacking.end());
        lacking.erase(std::unique(lacking.begin(), lacking.end()), lacking.end());
        return lacking;
    }

private:
    Face(TTF_Font* font, std::string file) : font_(font), file_(std::move(file)) {}

    TTF_Font* font_;
    std::string file_;
};

CaptionFont::CaptionFont(Request request, std::unique_ptr<Face> face)
    : request_(std::move(request)), face_(std::move(face)) {}

CaptionFont::~CaptionFont() = default;

std::shared_ptr<CaptionFont> CaptionFont::find(const std::string& family, double points, bool bold,
                                               const std::string& language, int dpi) {
    // Absent fonts are cached too, so fontconfig is asked once per request.
    static std::map<std::string, std::shared_ptr<CaptionFont>> cache;
    const std::string key = family + '\n' + std::to_string(points) + '\n' + (bold ? "bold" : "regular") + '\n' +
                            language + '\n' + std::to_string(dpi);
    if (const auto hit = cache.find(key); hit != cache.end()) return hit->second;
    std::shared_ptr<CaptionFont>& font = cache[key];

    Request request{family, points, bold, language, dpi};
    std::string why;
    auto face = Face::open(request, {}, why);
    if (!face)
        report_missing_font(family, why);
    else
        font.reset(new CaptionFont(std::move(request), std::move(face)));
    return font;
}

const CaptionFont::Face& CaptionFont::face_for(std::string_view utf8) const {
    const std::u32string text = code_points(utf8);
    const std::u32string lacking = face_->missing(text);
    if (lacking.empty()) return *face_;
    auto [fallback, is_new] = fallbacks_.try_emplace(lacking);
    if (is_new) {
        std::string why;
        fallback->second = Face::open(request_, text, why);
    }
    return fallback->second ? *fallback->second : *face_;
}

void CaptionFont::draw_centred(Bitmap& target, Rect box, std::string_view utf8, Color colour) const {
    assert(!target.is_mono());
    const Rect visible_box = box.intersected(target.bounds());
    if (utf8.empty() || visible_box.is_empty()) return;
    const SDL_Color ink{static_cast<Uint8>(red_of(colour)), static_cast<Uint8>(green_of(colour)),
                        static_cast<Uint8>(blue_of(colour)), 255};
    SDL_Surface* text = TTF_RenderUTF8_Blended(face_for(utf8).font(), std::string(utf8).c_str(), ink);
    if (!text) return;  // nothing drawable in it
    // Blended text is 32-bit ARGB whose colour is `ink` throughout; only the
    // coverage in the alpha byte varies.
    const Rect placed{box.x + (box.w - text->w) / 2, box.y + (box.h - text->h) / 2, text->w, text->h};
    const Rect r = placed.intersected(visible_box);
    for (int y = r.y; y < r.bottom(); ++y) {
        const auto* source = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(text->pixels) +
                                                              (y - placed.y) * text->pitch) +
                             (r.x - placed.x);
        std::uint32_t* row = target.row32(y) + r.x;
        for (int i = 0; i < r.w; ++i) {
            const int alpha = static_cast<int>(source[i] >> 24);
            if (alpha == 0) continue;
            row[i] = RGB(blend(red_of(row[i]), red_of(colour), alpha), blend(green_of(row[i]), green_of(colour), alpha),
                         blend(blue_of(row[i]), blue_of(colour), alpha));
        }
    }
    SDL_FreeSurface(text);
}

int CaptionFont::text_width(std::string_view utf8) const {
    if (utf8.empty()) return 0;
    int w = 0, h = 0;
    TTF_SizeUTF8(face_for(utf8).font(), std::string(utf8).c_str(), &w, &h);
    return w;
}

int CaptionFont::line_height() const { return TTF_FontHeight(face_->font()); }

const std::string& CaptionFont::file() const { return face_->file(); }

std::string CaptionFont::family_name() const {
    const char* name = TTF_FontFaceFamilyName(face_->font());
    return name ? name : "";
}

}  // namespace platform
