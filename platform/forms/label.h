#pragma once

#include <memory>
#include <string>

#include "platform/core/color.h"
#include "platform/forms/command_button.h"
#include "platform/forms/control.h"

namespace platform {

class CaptionFont;

// A label: lines of text on a background colour, without a border. Each
// line of the caption (lines end at "\n") is drawn from the label's left
// edge, one line height below the last; lines below the label are left
// out, and the label must be wide enough for its longest line. It takes no
// mouse presses.
class Label : public Control {
public:
    Label(FormHost& form, std::string name, int index = -1);

    const std::string& Caption() const { return caption_; }
    void Caption(std::string text);
    const FontSpec& Font() const { return font_; }
    void Font(const FontSpec& font);
    Color BackColor() const { return back_color_; }
    void BackColor(Color c);
    Color ForeColor() const { return fore_color_; }
    void ForeColor(Color c);

    // The height of one line of the caption in pixels, 0 without a font.
    int line_height();

private:
    void paint(Bitmap& frame) override;
    void prepare_caption() override;
    const CaptionFont* caption_font();

    std::string caption_;
    FontSpec font_;
    Color back_color_ = kButtonFace;
    Color fore_color_ = kBlack;
    std::shared_ptr<CaptionFont> caption_font_;
    bool font_found_ = false;
};

}  // namespace platform
