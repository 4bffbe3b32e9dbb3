#pragma once

// What FontLibrary keeps of its rendered texts from one start to the next,
// inside the text layer. On the desktop it is a file in the user's cache
// folder (rendered_text_file.h); elsewhere there is none.

#include <map>
#include <optional>
#include <string>

#include "platform/text/caption_font.h"
#include "platform/text/face_source.h"

namespace platform {

// One font as a library had it: the face it opened, at what size and style,
// its line height, and the texts it rendered, by text.
struct StoredFont {
    MatchedFace face;
    int pixels = 0;
    bool bold = false;
    int line_height = 0;
    std::map<std::string, RenderedText, std::less<>> texts;

    bool operator==(const StoredFont&) const = default;
};

// By request, as FontLibrary names its requests.
using StoredFonts = std::map<std::string, StoredFont>;

class RenderedTextStore {
public:
    virtual ~RenderedTextStore() = default;
    // The font kept for `request`, handed over once; nothing when none is
    // kept or what is kept no longer holds.
    virtual std::optional<StoredFont> take(const std::string& request) = 0;
    // Takes `fonts` to keep in place of what was kept, at the next save().
    // Called while the libraries that rendered them are still loaded.
    virtual void stage(const StoredFonts& fonts) = 0;
    // Keeps what was staged last, if anything.
    virtual void save() = 0;
};

}  // namespace platform
