#include "platform/text/caption_font.h"

#include <SDL_ttf.h>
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

// The face's name in the program's configuration, and the families that
// stand for it: the Traditional Chinese captions ask for it by its Chinese
// name, and some descriptions give the English one.
constexpr const char* kFaceAliases[] = {"新細明體", "PMingLiU"};

// The configuration: the font folders, the machine's font caches (written by
// fc-cache when fonts are installed) and the user's for what those lack, the
// aliases, and a font filter that accepts the caption face and rejects every
// other face, so that no other installed font can be matched in its place.
std::string config_xml(const std::vector<std::string>& folders) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
    for (const std::string& folder : folders) xml += "  <dir>" + folder + "</dir>\n";
    xml += "  <cachedir>/var/cache/fontconfig</cachedir>\n  <cachedir prefix=\"xdg\">fontconfig</cachedir>\n";
    for (const char* alias : kFaceAliases)
        xml += std::string("  <match target=\"pattern\"><test name=\"family\"><string>") + alias +
               "</string></test><edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>" +
               FontLibrary::kFaceFamily + "</string></edit></match>\n";
    xml += std::string("  <selectfont>\n    <acceptfont><pattern><patelt name=\"family\"><string>") +
           FontLibrary::kFaceFamily +
           "</string></patelt></pattern></acceptfont>\n    <rejectfont><pattern/></rejectfont>\n  </selectfont>\n"
           "</fontconfig>\n";
    return xml;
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

// Asks fontconfig the way every toolkit does, but of the program's own
// configuration: the request, its substitutions (the aliases), the defaults,
// then the best match among the faces it accepts.
std::optional<MatchedFace> match_face(FcConfig* config, const std::string& family, double points, bool bold,
                                      const std::string& language) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddDouble(pattern, FC_SIZE, points);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    if (!language.empty()) add_language(pattern, language);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    const auto face = read_match(match);
    FcPatternDestroy(match);
    return face;
}

// One channel of `over` blended onto `under` with coverage `alpha` (0..255).
int blend(int under, int over, int alpha) { return (over * alpha + under * (255 - alpha) + 127) / 255; }

}  // namespace

class CaptionFont::Face {
public:
    // Opens `match` at `pixels` per em. Returns null, with the reason in
    // `why`, when it cannot be opened.
    static std::unique_ptr<Face> open(const MatchedFace& match, int pixels, bool bold, std::string& why) {
        if (TTF_Init() != 0) return why = TTF_GetError(), nullptr;
        TTF_Font* font = TTF_OpenFontIndexDPI(match.file.c_str(), pixels, match.index, 72, 72);
        if (!font) {
            why = match.file + ": " + TTF_GetError();
            TTF_Quit();
            return nullptr;
        }
        if (bold && !match.is_bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        return std::unique_ptr<Face>(new Face(font, match.file));
    }

    ~Face() {
        TTF_CloseFont(font_);
        TTF_Quit();  // SDL_ttf counts its users; each face is one
    }

    TTF_Font* font() const { return font_; }
    const std::string& file() const { return file_; }

private:
    Face(TTF_Font* font, std::string file) : font_(font), file_(std::move(file)) {}

    TTF_Font* font_;
    std::string file_;
};

struct FontLibrary::Config {
    FcConfig* fc = nullptr;
    ~Config() {
        if (fc) FcConfigDestroy(fc);
    }
};

FontLibrary& FontLibrary::program() {
    static FontLibrary library({kFontFolder});
    return library;
}

FontLibrary::FontLibrary(std::vector<std::string> folders) : config_(std::make_unique<Config>()) {
    // The configuration is parsed from memory, so the machine's own (and the
    // cost of loading it) never comes into it. A configuration that cannot
    // be made leaves the library without fonts; find() then says so.
    config_->fc = FcConfigCreate();
    if (config_->fc &&
        !(FcConfigParseAndLoadFromMemory(config_->fc, reinterpret_cast<const FcChar8*>(config_xml(folders).c_str()),
                                         FcTrue) &&
          FcConfigBuildFonts(config_->fc))) {
        FcConfigDestroy(config_->fc);
        config_->fc = nullptr;
    }
}

FontLibrary::~FontLibrary() = default;

void FontLibrary::report_missing(const std::string& why) {
    if (reported_) return;
    reported_ = true;
    std::cerr << "sprite-demo: no caption font: " << why << "; buttons are drawn without captions\n";
}

std::shared_ptr<CaptionFont> FontLibrary::find(const std::string& family, double points, bool bold,
                                               const std::string& language, int dpi) {
    // Absent fonts are cached too, so fontconfig is asked once per request.
    const std::string key = family + '\n' + std::to_string(points) + '\n' + (bold ? "bold" : "regular") + '\n' +
                            language + '\n' + std::to_string(dpi);
    if (const auto hit = cache_.find(key); hit != cache_.end()) return hit->second;
    std::shared_ptr<CaptionFont>& font = cache_[key];

    const auto match = config_->fc ? match_face(config_->fc, family, points, bold, language) : std::nullopt;
    if (!match) {
        report_missing(std::string(kFaceFamily) + " (package fonts-arphic-uming) is not installed");
        return font;
    }
    // The size is given in pixels (at 72 dpi a point is a pixel), so that a
    // fractional point size such as 9.75 still gets its exact pixel size.
    const int pixels = std::max(1, static_cast<int>(std::lround(points * dpi / 72.0)));
    std::string why;
    auto face = CaptionFont::Face::open(*match, pixels, bold, why);
    if (!face)
        report_missing(why);
    else
        font.reset(new CaptionFont(std::move(face)));
    return font;
}

CaptionFont::CaptionFont(std::unique_ptr<Face> face) : face_(std::move(face)) {}

CaptionFont::~CaptionFont() = default;

std::shared_ptr<CaptionFont> CaptionFont::find(const std::string& family, double points, bool bold,
                                               const std::string& language, int dpi) {
    return FontLibrary::program().find(family, points, bold, language, dpi);
}

void CaptionFont::draw_centred(Bitmap& target, Rect box, std::string_view utf8, Color colour) const {
    assert(!target.is_mono());
    const Rect visible_box = box.intersected(target.bounds());
    if (utf8.empty() || visible_box.is_empty()) return;
    const SDL_Color ink{static_cast<Uint8>(red_of(colour)), static_cast<Uint8>(green_of(colour)),
                        static_cast<Uint8>(blue_of(colour)), 255};
    SDL_Surface* text = TTF_RenderUTF8_Blended(face_->font(), std::string(utf8).c_str(), ink);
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
    TTF_SizeUTF8(face_->font(), std::string(utf8).c_str(), &w, &h);
    return w;
}

int CaptionFont::line_height() const { return TTF_FontHeight(face_->font()); }

const std::string& CaptionFont::file() const { return face_->file(); }

std::string CaptionFont::family_name() const {
    const char* name = TTF_FontFaceFamilyName(face_->font());
    return name ? name : "";
}

}  // namespace platform
