#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/rect.h"
#include "platform/core/scale.h"
#include "platform/display/display.h"
#include "platform/forms/button_holds.h"
#include "platform/forms/environment.h"
#include "platform/forms/form_host.h"
#include "platform/forms/placed.h"
#include "platform/forms/scaled.h"
#include "platform/raster/bitmap.h"

namespace platform {

class CaptionFont;

// The screen's metrics, as a form reads them.
class ScreenInfo {
public:
    explicit ScreenInfo(const Environment& environment) : environment_(environment) {}
    // The screen's size, in twips.
    float Width() const;
    float Height() const;
    float TwipsPerPixelX() const { return kTwipsPerPixel; }
    float TwipsPerPixelY() const { return kTwipsPerPixel; }

private:
    const Environment& environment_;
};

// The running program, as a form reads it.
class AppInfo {
public:
    explicit AppInfo(const Environment& environment) : environment_(environment) {}
    // The program's folder, without a trailing separator.
    std::string Path() const { return environment_.app_path(); }

private:
    const Environment& environment_;
};

// A window of a program and the owner of its controls. The first form
// shows itself on the program's display; another one, made with OwnWindow,
// on a display of its own, and only once Show() is called. The form's own
// place and size (Left, Top, Width, Height and Move, from Placed) are the
// window's outer ones, in twips, and never smaller than the window's frame.
// Its scale (ScaleMode, ScaleWidth and ScaleHeight, from Scaled) measures its
// client area, and its controls are placed in it. Controls are drawn in the
// order they were made, later ones over earlier ones; drawing on a picture
// box is clipped to its own client area but not by controls that overlap it.
class Form : public FormHost, public Placed, public Scaled {
public:
    struct OwnWindow {};
    explicit Form(Environment& environment);
    Form(Environment& environment, OwnWindow);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    ScreenInfo Screen;
    AppInfo App;

    const std::string& Caption() const { return caption_; }
    void Caption(std::string text);
    // Fixed single (1) is the only border this runtime draws; the window can
    // never be resized by the user.
    int BorderStyle() const { return 1; }
    bool MaxButton() const { return false; }

    Color BackColor() const { return back_color_; }
    void BackColor(Color c);

    // Whether the form sees the keys pressed in its window before its
    // controls do. Controls of this runtime take no keys, so without it the
    // form's KeyDown and KeyUp are never raised.
    bool KeyPreview() const { return key_preview_; }
    void KeyPreview(bool on) { key_preview_ = on; }

    // Closes the window and ends the program, as the user closing the window
    // does: once the running handler returns, no other handler runs.
    void Unload() { environment_.close(); }

    // Shows the window, raising Load first if it has not been raised, or
    // takes it off the screen. Closing another form's window hides it.
    void Show();
    void Hide();

    // What is drawn over the window's picture on its way to the screen and
    // never into the frame the controls draw in, so that nothing the
    // program draws or reads back changes: notes and outlines for a person
    // looking. In the form's client pixels, drawn in order; text in the
    // default caption font from its box's top-left corner. Setting none
    // gives the screen the frame alone again.
    struct OverlayShape {
        enum class Kind { Fill, Outline, Text };
        Kind kind = Kind::Fill;
        Rect rect;
        Color colour = kBlack;
        std::string text = {};
    };
    void Overlay(std::vector<OverlayShape> shapes);
    const std::vector<OverlayShape>& Overlay() const { return overlay_; }

    // The Load event: raised once, before the window is first shown.
    virtual void on_load() {}
    // The KeyDown and KeyUp events, with KeyPreview on: the key's code
    // (kKeyEscape, kKeyLeft, ...) and the shift state, as for the mouse.
    virtual void on_key_down(int /*key*/, int /*shift*/) {}
    virtual void on_key_up(int /*key*/, int /*shift*/) {}
    // The pointer moved over the window, to (x, y) in its client pixels,
    // whatever control is under it: for a form that follows the pointer.
    virtual void on_pointer_moved(int /*x*/, int /*y*/) {}
    // The window went off the screen (Hide, or closing another form's window).
    virtual void on_hidden() {}
    // A mouse button went down at (x, y), and the control under it (or the
    // one that holds the mouse) has had its MouseDown.
    virtual void on_pointer_pressed(int /*button*/, int /*x*/, int /*y*/) {}

    // Whether the window is on the screen.
    bool shown() const { return shown_; }
    // When the next tick of the form's timers is due, or nothing when none
    // is coming.
    std::optional<std::uint64_t> next_deadline() const;

protected:
    // The program the form runs in, for the forms it makes.
    Environment& environment() const { return environment_; }

private:
    Form(Environment& environment, std::unique_ptr<Display> own);

    // What the event loop does with the form; Runtime is the only caller.
    friend class Runtime;
    // The window the form asks the display for: its client area and caption.
    WindowSpec window_spec() const;
    // The window is on the screen: the frame is made and painted at the next
    // refresh.
    void mark_shown();
    // Routes an event of the window to the control it is meant for.
    void dispatch(const DisplayEvent& e);
    // Raises the Timer event of every timer that is due at `now`.
    void fire_due_timers(std::uint64_t now);
    // Raises Load, once.
    void load();
    // Renders the captions of every control as they stand.
    void prepare_captions();
    // The window is off the screen: nothing is drawn for it until it is
    // shown again.
    void mark_hidden();
    Display& display() const { return display_; }
    // Brings everything that changed to the display.
    void flush();
    // Lays the window out anew when the window system's border is no longer
    // the one it was laid out with: the client area keeps its size, and the
    // outer rectangle, grown or shrunk by the difference, keeps its centre.
    // A form centred on the screen by its outer size stays so.
    void follow_border(const Insets& border);
    // Draws the frame in the window's own memory where the display lends it,
    // so that presenting copies nothing, and in memory of its own where not;
    // a change of memory repaints everything.
    void use_window_memory();

    // What its controls and timers ask of the form (see FormHost).
    std::uint64_t now_ms() const override;
    int to_pixels(float value, const char* what) const override;
    float from_pixels(int pixels) const override;
    void add_control(Control* c) override;
    void remove_control(Control* c) override;
    void add_timer(Timer* t) override;
    void remove_timer(Timer* t) override;
    Bitmap* frame() override { return shown_ ? &frame_ : nullptr; }
    void frame_drawn(Rect r) override;
    void image_drawn(Control* c, Rect r) override;
    void layout_changed() override;
    void repaint_control(Control* c) override;
    ButtonHolds& button_holds(const std::string& name) override { return holds_[name]; }
    int key_device() const override { return key_device_; }

    // The window's outer place and size on the screen (see Placed).
    Rect place() const override { return outer_; }
    int place_to_pixels(float twips, const char* what) const override;
    float place_from_pixels(int pixels) const override;
    void move_to(Rect r) override;

    // Paints the whole frame: the background, then every control in order.
    void repaint_all();
    void present_with_overlay();
    void draw_shape(Bitmap& target, const OverlayShape& shape);
    Insets insets() const;
    Rect client_rect() const override;  // on the screen, in pixels
    Control* control_at(int x, int y) const;

    Environment& environment_;
    std::unique_ptr<Display> own_display_;  // another form's
    Display& display_;
    bool loaded_ = false;
    std::vector<Control*> controls_;
    std::vector<Timer*> timers_;
    std::vector<Timer*> firing_;  // fire_due_timers' copy of timers_
    std::string caption_;
    Color back_color_ = kButtonFace;
    bool key_preview_ = false;
    Rect outer_;     // on the screen, in pixels
    Insets insets_;  // the border outer_ is laid out with
    bool shown_ = false;
    Bitmap frame_;
    bool repaint_all_ = false;
    std::vector<Rect> dirty_;
    std::vector<Control*> repaint_;
    // Parts of controls' persistent images that the frame has yet to take.
    struct ImageDirty {
        Control* control;
        Rect rect;
    };
    std::vector<ImageDirty> image_dirty_;
    // The control that took a mouse press receives every mouse event until
    // all buttons are released, wherever the pointer is.
    Control* capture_ = nullptr;
    int buttons_held_ = 0;
    // The presses held on each control array's buttons, by the array's name.
    std::map<std::string, ButtonHolds> holds_;
    int key_device_ = 0;  // while KeyDown or KeyUp is raised
    std::vector<OverlayShape> overlay_;
    bool overlay_changed_ = false;
    Bitmap shown_with_overlay_;
    std::shared_ptr<CaptionFont> overlay_font_;
};

}  // namespace platform
