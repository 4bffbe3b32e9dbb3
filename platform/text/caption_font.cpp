/*
 * Finds a caption font for each request, renders each text once into a map of pixel coverage, and
 * blends that map into bitmaps in whatever colour is asked for. A request goes first to the
 * library's cache, then to the store of kept texts, and last to the face source, which names a
 * font file to open. Drawing needs the open font only for texts not yet rendered, so faces can be
 * closed and are opened again on demand. Releasing stages what was rendered in the store, and
 * saving is a separate, later step.
 */
#include "platform/text/caption_font.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "platform/text/face_source.h"
#include "platform/text/rendered_text_store.h"
#include "platform/text/ttf_library.h"

namespace platform {

// The views point at string literals, so they stay valid for the whole run.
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

// One channel of `over` blended onto `under` with coverage `alpha` (0..255).
int blend(int under, int over, int alpha) { return (over * alpha + under * (255 - alpha) + 127) / 255; }

}  // namespace

// Whenever font_ is set, library_ is set too, because the font is opened and closed through that
// library's functions. Reopening happens inside const calls, hence the mutable members.
class CaptionFont::Face {
public:
    // Opens `match` at `pixels` per em. Returns null, with the reason in
    // `why`, when it cannot be opened.
    static std::unique_ptr<Face> open(const MatchedFace& match, int pixels, bool bold, std::string& why) {
        std::unique_ptr<Face> face(new Face(match, pixels, bold));
        if (!face->reopen(why)) return nullptr;
        // Measured while the font is open and then remembered, so line_height() never has to open
        // the face again.
        face->line_height_ = face->ttf().TTF_FontHeight(face->font_);
        return face;
    }

    // The face as a store kept it, closed until font() is asked for.
    static std::unique_ptr<Face> kept(const StoredFont& stored) {
        std::unique_ptr<Face> face(new Face(stored.face, stored.pixels, stored.bold));
        face->line_height_ = stored.line_height;
        return face;
    }

    ~Face() { close(); }

    // The open font, opened again when closed; null when that fails.
    TTF_Font* font() const {
        std::string why;
        // reopen() is tested before said_, so every call on a closed font tries again, while the
        // message is printed only for the first failure.
        if (!font_ && !reopen(why) && !said_) {
            said_ = true;
            std::fprintf(stderr, "sprite-demo: the caption font cannot be opened again: %s\n", why.c_str());
        }
        return font_;
    }
    // Dereferences library_, so call it only after font() has returned a font and before close().
    const TtfFunctions& ttf() const { return library_->functions(); }

    // Closes the font and lets the library go, until font() is asked for.
    void close() {
        // The font must go first: closing it calls a function that library_ provides.
        if (font_) ttf().TTF_CloseFont(font_);
        font_ = nullptr;
        library_.reset();
    }

    const std::string& file() const { return match_.file; }
    int line_height() const { return line_height_; }
    // Whether opening it again has failed: its texts are then not kept.
    bool failed() const { return said_; }

    // What a store keeps of it, without its texts.
    StoredFont stored() const { return StoredFont{match_, pixels_, bold_, line_height_, {}}; }

private:
    Face(MatchedFace match, int pixels, bool bold) : match_(std::move(match)), pixels_(pixels), bold_(bold) {}

    bool reopen(std::string& why) const {
        library_ = TtfLibrary::open(why);
        if (!library_) return false;
        font_ = ttf().TTF_OpenFontIndexDPI(match_.file.c_str(), pixels_, match_.index, 72, 72);
        if (!font_) {
            // The error text is copied into `why` before the library is let go.
            why = match_.file + ": " + SDL_GetError();
            library_.reset();
            return false;
        }
        // Only a face that is not bold itself gets the synthetic style; otherwise it would be
        // emboldened twice.
        if (bold_ && !match_.is_bold) ttf().TTF_SetFontStyle(font_, TTF_STYLE_BOLD);
        return true;
    }

    MatchedFace match_;
    int pixels_;
    bool bold_;
    int line_height_ = 0;
    mutable std::unique_ptr<TtfLibrary> library_;
    mutable TTF_Font* font_ = nullptr;
    // Stays set once a reopening has failed, even if a later attempt succeeds.
    mutable bool said_ = false;
};

FontLibrary& FontLibrary::program() {
    static FontLibrary library = program_faces();
    return library;
}

FontLibrary::FontLibrary(std::unique_ptr<FaceSource> source, std::unique_ptr<RenderedTextStore> store)
    : source_(std::move(source)), store_(std::move(store)) {}

// Defined here because the header only declares the source and store types, and unique_ptr needs
// them complete to delete them.
FontLibrary::~FontLibrary() = default;

std::shared_ptr<CaptionFont> FontLibrary::stored_font(const std::string& request) {
    if (!store_) return nullptr;
    auto stored = store_->take(request);
    if (!stored) return nullptr;
    std::shared_ptr<CaptionFont> font(new CaptionFont(CaptionFont::Face::kept(*stored)));
    // These texts leave rendered_since_stored_ false, since the store has already had them.
    font->rendered_.insert(std::make_move_iterator(stored->texts.begin()), std::make_move_iterator(stored->texts.end()));
    return font;
}

void FontLibrary::keep_rendered() {
    if (!store_) return;
    bool changed = opened_since_stored_;
    // Null entries stand for requests that found no font, so each pointer is tested before use.
    for (const auto& [request, font] : cache_) changed = changed || (font && font->rendered_since_stored_);
    if (!changed) return;
    StoredFonts fonts;
    for (const auto& [request, font] : cache_) {
        // After a failed reopening, rendered_ can hold blank entries that only mean the face was
        // unavailable; keeping them would make those texts blank in later runs.
        if (!font || font->face_->failed()) continue;
        StoredFont& kept = fonts[request] = font->face_->stored();
        // Copied rather than moved, because the font goes on drawing from its own map.
        kept.texts.insert(font->rendered_.begin(), font->rendered_.end());
        font->rendered_since_stored_ = false;
    }
    opened_since_stored_ = false;
    store_->stage(fonts);
}

void FontLibrary::save() {
    if (store_) store_->save();
}

void FontLibrary::release() {
    keep_rendered();
    for (auto& [request, font] : cache_)
        if (font) font->face_->close();
    source_->release();
}

void FontLibrary::report_missing(const std::string& why) {
    if (reported_) return;
    reported_ = true;
    // stdio rather than iostreams: in the browser build iostreams would bring
    // a tenth of the page's code for this one line.
    std::fprintf(stderr, "sprite-demo: no caption font: %s; buttons are drawn without captions\n", why.c_str());
}

std::shared_ptr<CaptionFont> FontLibrary::find(const std::string& family, double points, bool bold,
                                               const std::string& language, int dpi) {
    // Absent fonts are cached too, so the face's source is asked once per
    // request.
    const std::string key = family + '\n' + std::to_string(points) + '\n' + (bold ? "bold" : "regular") + '\n' +
                            language + '\n' + std::to_string(dpi);
    if (const auto hit = cache_.find(key); hit != cache_.end()) return hit->second;
    // The null entry is made before the search, so every return below leaves either a font or a
    // remembered failure. Map references stay valid through later insertions.
    std::shared_ptr<CaptionFont>& font = cache_[key];
    // The same key names the font in the store, so changing its format means that fonts kept under
    // the old one are no longer found.
    if ((font = stored_font(key))) return font;

    std::string why;
    const auto match = source_->match(family, points, bold, language, why);
    if (!match) {
        report_missing(why);
        return font;
    }
    // The size is given in pixels (at 72 dpi a point is a pixel), so that a
    // fractional point size such as 9.75 still gets its exact pixel size.
    const int pixels = std::max(1, static_cast<int>(std::lround(points * dpi / 72.0)));
    // At 96 dpi, 9.75 points give 9.75 * 96 / 72 = 13 pixels; a size that rounds to zero or less
    // becomes 1.
    auto face = CaptionFont::Face::open(*match, pixels, bold, why);
    if (!face) {
        report_missing(why);
    } else {
        // The constructor is private, so make_shared could not call it.
        font.reset(new CaptionFont(std::move(face)));
        opened_since_stored_ = true;
    }
    return font;
}

CaptionFont::CaptionFont(std::unique_ptr<Face> face) : face_(std::move(face)) {}

CaptionFont::~CaptionFont() = default;

std::shared_ptr<CaptionFont> CaptionFont::find(const std::string& family, double points, bool bold,
                                               const std::string& language, int dpi) {
    return FontLibrary::program().find(family, points, bold, language, dpi);
}

const RenderedText& CaptionFont::coverage_of(std::string_view utf8) const {
    if (const auto hit = rendered_.find(utf8); hit != rendered_.end()) return hit->second;
    // Entered before rendering, so a text that fails keeps a 0 by 0 entry and is not tried again.
    // The returned reference lasts as long as the font, since nothing is erased from the map.
    RenderedText& c = rendered_[std::string(utf8)];
    TTF_Font* font = face_->font();
    if (!font) return c;
    rendered_since_stored_ = true;
    // A string_view need not end in a null character, which the C functions require.
    const std::string text_z(utf8);
    c.advance = measured_width(text_z);
    SDL_Surface* text = face_->ttf().TTF_RenderUTF8_Blended(font, text_z.c_str(), SDL_Color{0, 0, 0, 255});
    if (!text) return c;  // nothing drawable in it
    // Blended text is 32-bit ARGB whose colour is the ink throughout; only the
    // coverage in the alpha byte varies.
    c.w = text->w;
    c.h = text->h;
    c.alpha.resize(static_cast<std::size_t>(c.w) * c.h);
    for (int y = 0; y < c.h; ++y) {
        // Rows are stepped by pitch, in bytes, because a surface may pad them; the copy in alpha
        // is packed, w bytes a row.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(text->pixels) + y * text->pitch);
        for (int x = 0; x < c.w; ++x) c.alpha[static_cast<std::size_t>(y) * c.w + x] = static_cast<std::uint8_t>(row[x] >> 24);
    }
    SDL_FreeSurface(text);
    return c;
}

void CaptionFont::draw_centred(Bitmap& target, Rect box, std::string_view utf8, Color colour) const {
    assert(!target.is_mono());
    const Rect visible_box = box.intersected(target.bounds());
    // Tested before coverage_of(), so a caption that cannot be seen is not rendered.
    if (utf8.empty() || visible_box.is_empty()) return;
    const RenderedText& text = coverage_of(utf8);
    // A text wider than its box overhangs on both sides: with box.x 10, box.w 100 and text.w 120,
    // it starts at 10 + (-20) / 2 = 0.
    const Rect placed{box.x + (box.w - text.w) / 2, box.y + (box.h - text.h) / 2, text.w, text.h};
    const Rect r = placed.intersected(visible_box);
    for (int y = r.y; y < r.bottom(); ++y) {
        // Skips the clipped rows and columns; in that example r.x is 10, so each row starts at its
        // eleventh coverage value.
        const std::uint8_t* source = text.alpha.data() + static_cast<std::size_t>(y - placed.y) * text.w + (r.x - placed.x);
        Pixel* row = target.row32(y) + r.x;
        for (int i = 0; i < r.w; ++i) {
            const int alpha = source[i];
            if (alpha == 0) continue;
            const Color under = color_of(row[i]);
            // Each channel is rounded to the nearest value: black at alpha 64 over 200 gives (200
            // * 191 + 127) / 255 = 150. Alpha 255 gives exactly `colour`.
            row[i] = pixel_of(RGB(blend(red_of(under), red_of(colour), alpha),
                                  blend(green_of(under), green_of(colour), alpha),
                                  blend(blue_of(under), blue_of(colour), alpha)));
        }
    }
}

void CaptionFont::prepare(std::string_view utf8) const {
    if (!utf8.empty()) coverage_of(utf8);
}

int CaptionFont::text_width(std::string_view utf8) const {
    if (utf8.empty()) return 0;
    // A rendered text answers without the face; any other is measured anew at each call, which may
    // reopen a closed font.
    if (const auto hit = rendered_.find(utf8); hit != rendered_.end()) return hit->second.advance;
    return measured_width(std::string(utf8));
}

int CaptionFont::measured_width(const std::string& utf8) const {
    TTF_Font* font = face_->font();
    int w = 0, h = 0;
    if (font) face_->ttf().TTF_SizeUTF8(font, utf8.c_str(), &w, &h);
    return w;
}

int CaptionFont::line_height() const { return face_->line_height(); }

const std::string& CaptionFont::file() const { return face_->file(); }

// Needs the open font, so it may reopen the face after a release; gives "" when that fails.
std::string CaptionFont::family_name() const {
    TTF_Font* font = face_->font();
    const char* name = font ? face_->ttf().TTF_FontFaceFamilyName(font) : nullptr;
    return name ? name : "";
}

}  // namespace platform
