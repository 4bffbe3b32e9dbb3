#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/rect.h"
#include "platform/raster/bitmap.h"

namespace platform {

// The language that a character set number of a font description asks for,
// as fontconfig names languages: 136 (Traditional Chinese, Big5) "zh-tw",
// 134 (Simplified Chinese, GB2312) "zh-cn", 128 (Japanese) "ja", 129
// (Korean) "ko". Every other set, 0 (ANSI) and 1 (default) among them, asks
// for no language in particular and gives "".
std::string_view language_for_charset(int charset);

class CaptionFont;
class FaceSource;
class RenderedTextStore;

// What a text leaves once rendered: how much of each pixel it covers, 0 to
// 255, rows `w` apart (what drawing it needs whatever its colour), and the
// width it takes when drawn (text_width's answer).
struct RenderedText {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> alpha;
    int advance = 0;

    bool operator==(const RenderedText&) const = default;
};

// Where caption fonts come from. On the desktop: a fontconfig configuration
// of the program's own, separate from the machine's, whose only face is AR PL
// UMing TW (the fonts-arphic-uming collection). Every request, whatever family
// it names, gets that face, so captions are the same pixels on every machine
// whatever other fonts are installed; "新細明體" and "PMingLiU" map to it by
// name. In the browser, where there is no fontconfig, the page carries the
// same face as a file of its own, cut down to the characters the captions use,
// and every request gets that file. Fonts are shared and cached by their
// request; use them from one thread.
class FontLibrary {
public:
    // The folder searched for the face (fonts-arphic-uming's own, so that
    // fontconfig reads no other font's cache at start-up), and the family
    // it is known by.
    static constexpr const char* kFontFolder = "/usr/share/fonts/truetype/arphic";
    static constexpr const char* kFaceFamily = "AR PL UMing TW";
    // Where the web page puts its copy of the face.
    static constexpr const char* kPageFaceFile = "/fonts/caption-face.ttf";
    // Where the Windows program finds its copy, in its own folder.
    static constexpr const char* kProgramFaceFile = "caption-face.ttf";

    // The program's library: on the Linux desktop searching kFontFolder, in
    // the browser the file kPageFaceFile, on Windows kProgramFaceFile beside
    // the program.
    static FontLibrary& program();

    // A library that looks for the face in `folders` only, through
    // fontconfig (desktop builds).
    explicit FontLibrary(std::vector<std::string> folders);
    // The same, keeping its rendered texts in the file `rendered_texts`
    // between libraries (rendered_text_file.h); "" keeps none.
    FontLibrary(std::vector<std::string> folders, std::string rendered_texts);
    // A library whose one face is the first face of the file at `path`.
    static FontLibrary of_face_file(std::string path);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The caption face at `points` on a `dpi` screen, emboldened when `bold`
    // is asked for (the face has no bold of its own). `language` ("zh-tw",
    // or "" for none) is passed on to fontconfig's choice. Returns null when
    // the face is not there or cannot be opened, and then says so once, in
    // one line on standard error.
    std::shared_ptr<CaptionFont> find(const std::string& family, double points, bool bold,
                                      const std::string& language, int dpi);

    // Gives back what drawing text holds: every font's face closes, the
    // face source lets its configuration go, and the libraries are unloaded
    // where they are loaded at run time. Texts already rendered are kept and
    // drawn as before; a lookup, or a text not yet rendered, loads what it
    // needs again. A library with a store first hands it what it has
    // rendered since it read it, for save().
    void release();

    // Keeps in the store what the last release() handed it; nothing without
    // a store or anything new. A program saves once its first window is
    // shown, so that a start that fails writes nothing.
    void save();

private:
    explicit FontLibrary(std::unique_ptr<FaceSource> source, std::unique_ptr<RenderedTextStore> store = nullptr);
    // The font the store kept for `request`, or null.
    std::shared_ptr<CaptionFont> stored_font(const std::string& request);
    void keep_rendered();
    // The program's library as its system has it (one file a system).
    static FontLibrary program_faces();
    void report_missing(const std::string& why);

    std::unique_ptr<FaceSource> source_;
    std::unique_ptr<RenderedTextStore> store_;
    std::map<std::string, std::shared_ptr<CaptionFont>> cache_;
    bool reported_ = false;
    bool opened_since_stored_ = false;  // a font opened from the source since the store was read
};

// A font for control captions, opened through SDL2_ttf, drawing anti-aliased
// UTF-8 text into colour bitmaps.
class CaptionFont {
public:
    // The screen density the runtime's sizes assume: 9 points are 12 pixels.
    static constexpr int kScreenDpi = 96;

    // The program's caption font for the request: FontLibrary::program().find().
    static std::shared_ptr<CaptionFont> find(const std::string& family, double points, bool bold,
                                             const std::string& language, int dpi = kScreenDpi);

    ~CaptionFont();
    CaptionFont(const CaptionFont&) = delete;
    CaptionFont& operator=(const CaptionFont&) = delete;

    // Draws `utf8` in `colour`, blended over what is there, centred in `box`
    // and clipped to `box` and to the target. Precondition: a colour target.
    void draw_centred(Bitmap& target, Rect box, std::string_view utf8, Color colour) const;

    // Renders `utf8` now, so that drawing it and its width need no face
    // later, after FontLibrary::release() too.
    void prepare(std::string_view utf8) const;

    // The width in pixels that `utf8` takes when drawn (0 for an empty text),
    // and the height of a line of text.
    int text_width(std::string_view utf8) const;
    int line_height() const;

    // The file and family of the face, for messages and tests.
    const std::string& file() const;
    std::string family_name() const;

private:
    friend class FontLibrary;
    class Face;  // one opened font file at one size and style

    explicit CaptionFont(std::unique_ptr<Face> face);

    // A button draws the same caption at every press and release, so each
    // text is rendered once.
    const RenderedText& coverage_of(std::string_view utf8) const;
    // TTF_SizeUTF8's width of `utf8`, or 0 when the face cannot be opened.
    int measured_width(const std::string& utf8) const;

    std::unique_ptr<Face> face_;
    mutable std::map<std::string, RenderedText, std::less<>> rendered_;
    mutable bool rendered_since_stored_ = false;
};

}  // namespace platform
