#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/forms/control.h"
#include "platform/forms/scaled.h"
#include "platform/picture/picture.h"
#include "platform/raster/gdi_handles.h"

namespace platform {

class Image;

// The arguments of PaintPicture that a call may leave out, in the order the
// system gives them, so that designated initialisers name them in that order.
struct PaintArgs {
    std::optional<float> width1 = std::nullopt;
    std::optional<float> height1 = std::nullopt;
    std::optional<float> x2 = std::nullopt;
    std::optional<float> y2 = std::nullopt;
    std::optional<float> width2 = std::nullopt;
    std::optional<float> height2 = std::nullopt;
    std::optional<std::uint32_t> opcode = std::nullopt;
};

// One told of what is drawn into a picture box's persistent image as it is
// drawn: for a program that shows its own drawing step by step. Watching
// changes nothing of the drawing.
class PaintWatcher {
public:
    // PaintPicture drew `source` with the raster operation `opcode` into
    // the persistent image, which is now `image`.
    virtual void painted(const Picture& source, std::uint32_t opcode, const Bitmap& image) = 0;
    // AutoRedraw was turned off: drawing into the persistent image ended.
    virtual void drawing_ended() = 0;

protected:
    ~PaintWatcher() = default;
};

// A picture box: a bordered client area that shows a background colour and a
// picture, and that can be drawn on.
//
// With AutoRedraw on, drawing goes into a persistent image as large as the
// client area; the screen shows that image, also after AutoRedraw is turned
// off again. With AutoRedraw off, drawing goes straight to the screen, and
// the Paint event asks the program to draw again whenever the box is shown
// or uncovered. Setting BackColor or Picture clears what was drawn: the
// persistent image starts again from the background colour with the picture
// at its top-left corner (or, with AutoRedraw off, is let go).
//
// ScaleMode, ScaleWidth and ScaleHeight (from Scaled) measure the client area
// in the box's own scale; PaintPicture's coordinates are in it.
class PictureBox : public Control, public Scaled {
public:
    PictureBox(FormHost& form, std::string name);
    ~PictureBox() override;

    // 1: the classic sunken border, 2 pixels wide; 0: none.
    int BorderStyle() const { return border_style_; }
    void BorderStyle(int style);

    // With AutoSize on, the client area takes the size of the picture.
    bool AutoSize() const { return auto_size_; }
    void AutoSize(bool on);

    const ::platform::Picture& Picture() const { return picture_; }
    void Picture(const ::platform::Picture& p);

    bool AutoRedraw() const { return auto_redraw_; }
    void AutoRedraw(bool on);

    // A copy of the persistent image (with AutoRedraw never on: of the
    // background). Later drawing on the box does not change the copy.
    ::platform::Picture Image();

    Color BackColor() const { return back_color_; }
    void BackColor(Color c);
    Color ForeColor() const { return fore_color_; }
    void ForeColor(Color c);

    // A device context of what drawing goes to now: with AutoRedraw on, the
    // persistent image. Its background colour is BackColor and its text
    // colour ForeColor until a GDI call changes them.
    gdi::HDC hDC();

    // Draws the part (x2, y2, width2, height2) of a picture at (x1, y1) with
    // size (width1, height1), all in the box's scale units, combining pixels
    // with `opcode`. Left out: x2, y2 are 0; width2, height2 reach the
    // picture's right and bottom edges; width1, height1 are the source size;
    // the opcode is SRCCOPY. An unscaled copy keeps the exact shift between
    // source and destination; output is clipped to the client area, and
    // source outside the picture draws nothing. The arguments after x1, y1
    // are named at the call: PaintPicture(pic, 4, 4, {.opcode = SRCAND}).
    void PaintPicture(const ::platform::Picture& picture, float x1, float y1, const PaintArgs& args = {});
    // An image control stands for the picture it holds.
    void PaintPicture(const ::platform::Image& image, float x1, float y1, const PaintArgs& args = {});

    // Clears what was drawn, as setting BackColor does.
    void Cls();

    // Who is told of the drawing into the persistent image (PaintWatcher),
    // or null for nobody, as at first.
    void watch(PaintWatcher* watcher) { watcher_ = watcher; }

    // The handler of the Paint event.
    std::function<void()> OnPaint;

    // The client area in the form's client pixels.
    Rect client_rect() const override;

private:
    // What drawing on the box goes to now, for PaintPicture and for its
    // device context (picture_box.cpp).
    class DrawTarget;

    void paint(Bitmap& frame) override;
    void raise_paint() override;
    Rect refresh_from_image(Bitmap& frame, Rect r) override;
    void resized() override;

    int border() const { return border_style_ == 1 ? 2 : 0; }
    Bitmap background() const;
    void clear_drawing();
    void fit_picture();
    Bitmap& writable_image();

    int border_style_ = 1;
    bool auto_size_ = false;
    bool auto_redraw_ = false;
    Color back_color_ = kButtonFace;
    Color fore_color_ = kBlack;
    ::platform::Picture picture_;
    std::shared_ptr<Bitmap> image_;  // the persistent image, when there is one
    std::unique_ptr<DrawTarget> draw_target_;
    PaintWatcher* watcher_ = nullptr;
};

}  // namespace platform
