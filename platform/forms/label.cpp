/*
 * Splits the caption at line breaks and draws the lines downwards over the background colour. The
 * setters store their value and ask for a repaint of this label alone. The font is looked up at
 * first use by caption_font(), which measuring, preparing and painting share; without a font, just
 * the background is drawn.
 */
#include "platform/forms/label.h"

#include <string_view>

#include "platform/text/caption_font.h"

namespace platform {

Label::Label(FormHost& form, std::string name, int index) : Control(form, std::move(name), index) {}

void Label::Caption(std::string text) {
    if (text == caption_) return;
    caption_ = std::move(text);
    form().repaint_control(this);
}

void Label::Font(const FontSpec& font) {
    font_ = font;
    caption_font_.reset();
    font_found_ = false;
    form().repaint_control(this);
}

void Label::BackColor(Color c) {
    back_color_ = rgb_part(c);
    form().repaint_control(this);
}

void Label::ForeColor(Color c) {
    fore_color_ = rgb_part(c);
    form().repaint_control(this);
}

int Label::line_height() {
    const CaptionFont* font = caption_font();
    return font ? font->line_height() : 0;
}

const CaptionFont* Label::caption_font() {
    // The flag, not the pointer, tells whether the search was made: a font that was not found
    // stays null and is not searched for again until Font() is set.
    if (!font_found_) {
        caption_font_ = CaptionFont::find(font_.name, font_.size, font_.bold,
                                          std::string(language_for_charset(font_.charset)));
        font_found_ = true;
    }
    return caption_font_.get();
}

void Label::prepare_caption() {
    const CaptionFont* font = caption_font();
    if (!font) return;
    const std::string_view text(caption_);
    // Since start may equal the size, an empty caption still gives one empty line. For "a\nb" the
    // starts are 0 and 2; then 4 is past the size 3 and ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        font->prepare(text.substr(start, end - start));
        start = end + 1;
    }
}

void Label::paint(Bitmap& frame) {
    if (!Visible()) return;
    const Rect o = outer_rect();
    frame.fill_rect(o, back_color_);
    const CaptionFont* font = caption_font();
    if (!font) return;
    const std::string_view text(caption_);
    int top = o.y;
    // A line that would be cut off ends the loop: in a label 30 high with lines of 13, offsets 0
    // and 13 fit, but 26 + 13 passes 30.
    for (std::size_t start = 0; start <= text.size() && top + font->line_height() <= o.bottom();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        // Centred in a box as wide as the line: drawn from the left edge.
        const Rect box{o.x, top, font->text_width(line), font->line_height()};
        if (!line.empty()) font->draw_centred(frame, box, line, fore_color_);
        top += font->line_height();
        start = end + 1;
    }
}

}  // namespace platform
