#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/caption_font.h"
#include "platform/text/face_source.h"
#include "platform/text/loaded_library.h"
#include "platform/text/rendered_text_file.h"

// The caption face on the desktop: found through a fontconfig configuration
// of the program's own (see FontLibrary). fontconfig is loaded while the
// configuration is held, like SDL2_ttf (ttf_library.h).

namespace platform {

namespace {

#define CAPTION_FC_FUNCTIONS(X)                                                                                    \
    X(FcConfigCreate)                                                                                              \
    X(FcConfigParseAndLoadFromMemory)                                                                              \
    X(FcConfigBuildFonts)                                                                                          \
    X(FcConfigDestroy)                                                                                             \
    X(FcConfigSubstitute)                                                                                          \
    X(FcDefaultSubstitute)                                                                                         \
    X(FcFontMatch)                                                                                                 \
    X(FcPatternCreate)                                                                                             \
    X(FcPatternDestroy)                                                                                            \
    X(FcPatternAddString)                                                                                          \
    X(FcPatternAddDouble)                                                                                          \
    X(FcPatternAddInteger)                                                                                         \
    X(FcPatternAddLangSet)                                                                                         \
    X(FcPatternGetString)                                                                                          \
    X(FcPatternGetInteger)                                                                                         \
    X(FcPatternGetBool)                                                                                            \
    X(FcLangSetCreate)                                                                                             \
    X(FcLangSetAdd)                                                                                                \
    X(FcLangSetDestroy)                                                                                            \
    X(FcFini)

struct Fontconfig {
#define CAPTION_FC_MEMBER(name) decltype(&::name) name = nullptr;
    CAPTION_FC_FUNCTIONS(CAPTION_FC_MEMBER)
#undef CAPTION_FC_MEMBER
};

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

void add_language(const Fontconfig& fc, FcPattern* pattern, const std::string& language) {
    FcLangSet* languages = fc.FcLangSetCreate();
    fc.FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(language.c_str()));
    fc.FcPatternAddLangSet(pattern, FC_LANG, languages);
    fc.FcLangSetDestroy(languages);
}

std::optional<MatchedFace> read_match(const Fontconfig& fc, FcPattern* match) {
    FcChar8* file = nullptr;
    if (fc.FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    MatchedFace face{reinterpret_cast<const char*>(file), 0, false};
    fc.FcPatternGetInteger(match, FC_INDEX, 0, &face.index);
    // A regular face matched for a bold request comes back marked bold and
    // "embolden": fontconfig leaves the emboldening to the renderer.
    int weight = FC_WEIGHT_REGULAR;
    FcBool embolden = FcFalse;
    fc.FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    fc.FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    face.is_bold = weight >= FC_WEIGHT_BOLD && !embolden;
    return face;
}

// Asks fontconfig the way every toolkit does, but of the program's own
// configuration: the request, its substitutions (the aliases), the defaults,
// then the best match among the faces it accepts.
std::optional<MatchedFace> match_face(const Fontconfig& fc, FcConfig* config, const std::string& family,
                                      double points, bool bold, const std::string& language) {
    FcPattern* pattern = fc.FcPatternCreate();
    fc.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    fc.FcPatternAddDouble(pattern, FC_SIZE, points);
    fc.FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    if (!language.empty()) add_language(fc, pattern, language);
    fc.FcConfigSubstitute(config, pattern, FcMatchPattern);
    fc.FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = fc.FcFontMatch(config, pattern, &result);
    fc.FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    const auto face = read_match(fc, match);
    fc.FcPatternDestroy(match);
    return face;
}

class FontconfigFaces final : public FaceSource {
public:
    explicit FontconfigFaces(std::vector<std::string> folders) : folders_(std::move(folders)) {}
    ~FontconfigFaces() override { release(); }
    FontconfigFaces(const FontconfigFaces&) = delete;
    FontconfigFaces& operator=(const FontconfigFaces&) = delete;

    std::optional<MatchedFace> match(const std::string& family, double points, bool bold,
                                     const std::string& language, std::string& why) const override {
        std::string fault;
        if (!ready(fault)) {
            why = fault;
            return std::nullopt;
        }
        auto face = match_face(fc_, config_, family, points, bold, language);
        if (!face) why = std::string(FontLibrary::kFaceFamily) + " (package fonts-arphic-uming) is not installed";
        return face;
    }

    void release() override {
        if (config_) fc_.FcConfigDestroy(config_);
        config_ = nullptr;
        if (!handle_) return;
        // fontconfig keeps what it works out once (the default languages,
        // the program's name) in memory of its own, which unloading it
        // would leak: the last of the program's sources to let it go has
        // it free that first.
        if (--loaded_sources == 0) fc_.FcFini();
        dlclose(handle_);
        handle_ = nullptr;
    }

private:
    // Loads fontconfig and makes the configuration, once until release().
    // The configuration is parsed from memory, so the machine's own (and the
    // cost of loading it) never comes into it. One that cannot be made
    // leaves the library without fonts; find() then says so.
    bool ready(std::string& why) const {
        if (config_) return true;
        if (!handle_) {
            handle_ = open_library("libfontconfig.so.1", why, [this](auto lookup) {
#define CAPTION_FC_LOOK_UP(name) fc_.name = reinterpret_cast<decltype(&::name)>(lookup(#name));
                CAPTION_FC_FUNCTIONS(CAPTION_FC_LOOK_UP)
#undef CAPTION_FC_LOOK_UP
            });
            if (!handle_) return false;
            ++loaded_sources;
        }
        config_ = fc_.FcConfigCreate();
        if (config_ &&
            !(fc_.FcConfigParseAndLoadFromMemory(
                  config_, reinterpret_cast<const FcChar8*>(config_xml(folders_).c_str()), FcTrue) &&
              fc_.FcConfigBuildFonts(config_))) {
            fc_.FcConfigDestroy(config_);
            config_ = nullptr;
        }
        if (!config_) why = std::string(FontLibrary::kFaceFamily) + " (package fonts-arphic-uming) is not installed";
        return config_ != nullptr;
    }

    // How many sources hold fontconfig loaded (one thread at a time uses
    // the sources: see FontLibrary).
    static inline int loaded_sources = 0;

    std::vector<std::string> folders_;
    mutable Fontconfig fc_;
    mutable void* handle_ = nullptr;
    mutable FcConfig* config_ = nullptr;
};

}  // namespace

FontLibrary::FontLibrary(std::vector<std::string> folders) : FontLibrary(std::make_unique<FontconfigFaces>(folders)) {}

FontLibrary::FontLibrary(std::vector<std::string> folders, std::string rendered_texts)
    : FontLibrary(std::make_unique<FontconfigFaces>(folders),
                  rendered_texts.empty() ? nullptr : rendered_text_file(std::move(rendered_texts), folders)) {}

// The program's library keeps its texts in the user's cache folder, where
// there is one.
FontLibrary FontLibrary::program_faces() { return FontLibrary({kFontFolder}, rendered_texts_file()); }

}  // namespace platform
