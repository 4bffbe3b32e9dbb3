/*
 * Turns the paint calls on a work buffer into a record of stages, and turns such a record into
 * text about one pixel. A copy opens the record, other operations append passes, and the end of
 * drawing hands it over. The text is then built by walking those passes in order, so it relies on
 * the order in which they were painted.
 */
#include "app/stages.h"

#include "platform/raster/raster.h"

#include <cstdio>

std::string operation_name(std::uint32_t opcode) {
    switch (opcode) {
        case platform::SRCAND: return "AND";
        case platform::SRCPAINT: return "OR";
        case platform::SRCINVERT: return "XOR";
        case platform::SRCCOPY: return "copy";
        case platform::NOTSRCCOPY: return "NOT";
        default: return "ROP";
    }
}

void StageRecorder::painted(const platform::Picture& source, std::uint32_t opcode, const platform::Bitmap& image) {
    if (opcode == platform::SRCCOPY) {
        // Copies in a row keep one record, each replacing the background, so the last one's image
        // stands.
        if (!current_.passes.empty()) current_ = {};
        current_.background = platform::Picture(image);
        started_ = true;
        return;
    }
    // A pass with no copy before it has no background to start from, so it is dropped.
    if (!started_) return;
    current_.passes.push_back({opcode, name_of_(source), source, platform::Picture(image)});
}

void StageRecorder::drawing_ended() {
    // Copies alone are not reported; the record is cleared either way.
    if (started_ && !current_.passes.empty()) finished_(current_);
    current_ = {};
    started_ = false;
}

namespace {

// Where the sprite lies in the box.
constexpr int kSpriteInBox = 4;

std::string hex(platform::Color c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", platform::value_of(c));
    return text;
}

}  // namespace

std::string pixel_story(const Composition& c, const platform::Bitmap& sprite, platform::Color key, int x, int y) {
    const platform::Bitmap& background = *c.background.bitmap();
    std::string story = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") of the box";
    const int sx = x - kSpriteInBox, sy = y - kSpriteInBox;
    // For a sprite 32 wide, x = 3 gives -1 and x = 36 gives 32, both margin.
    if (sx < 0 || sy < 0 || sx >= sprite.width() || sy >= sprite.height()) {
        return story + ", in the margin\nbackground " + hex(background.pixel(x, y)) + ", and no pass draws here";
    }
    const platform::Color s = sprite.pixel(sx, sy);
    story += "\nsprite " + hex(s) + (s == key ? ": the key colour, so the background shows" : ": its own colour shows");
    story += "\nbackground " + hex(background.pixel(x, y));
    platform::Color before = background.pixel(x, y);
    for (const StagePass& p : c.passes) {
        const platform::Color after = p.result.bitmap()->pixel(x, y);
        // Piece by piece: GCC 12 warns wrongly of overlapping copies in a
        // long chain of concatenations that starts with a literal.
        story += '\n';
        story += hex(before);
        story += ' ' + operation_name(p.opcode) + ' ';
        // Sources are read at sprite coordinates, results at box coordinates, so each source must
        // cover the sprite's size.
        story += hex(p.source.bitmap()->pixel(sx, sy));
        story += " = ";
        story += hex(after);
        before = after;
    }
    return story;
}
