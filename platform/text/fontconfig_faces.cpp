#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/caption_font.h"
#include "platform/text/face_source.h"

// The caption face on the desktop: found through a fontconfig configuration
// of the program's own (see FontLibrary).

namespace platform {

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

class FontconfigFaces final : public FaceSource {
public:
    explicit FontconfigFaces(const std::vector<std::string>& folders) : config_(FcConfigCreate()) {
        // The configuration is parsed from memory, so the machine's own (and the
        // cost of loading it) never comes into it. A configuration that cannot
        // be made leaves the library without fonts; find() then says so.
        if (config_ &&
            !(FcConfigParseAndLoadFromMemory(config_, reinterpret_cast<const FcChar8*>(config_xml(folders).c_str()),
                                             FcTrue) &&
              FcConfigBuildFonts(config_))) {
            FcConfigDestroy(config_);
            config_ = nullptr;
        }
    }
    ~FontconfigFaces() override {
        if (config_) FcConfigDestroy(config_);
    }
    FontconfigFaces(const FontconfigFaces&) = delete;
    FontconfigFaces& operator=(const FontconfigFaces&) = delete;

    std::optional<MatchedFace> match(const std::string& family, double points, bool bold,
                                     const std::string& language, std::string& why) const override {
        auto face = config_ ? match_face(config_, family, points, bold, language) : std::nullopt;
        if (!face) why = std::string(FontLibrary::kFaceFamily) + " (package fonts-arphic-uming) is not installed";
        return face;
    }

private:
    FcConfig* config_;
};

}  // namespace

FontLibrary::FontLibrary(std::vector<std::string> folders) : FontLibrary(std::make_unique<FontconfigFaces>(folders)) {}

FontLibrary FontLibrary::program_faces() { return FontLibrary({kFontFolder}); }

}  // namespace platform
