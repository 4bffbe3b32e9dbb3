#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frm_stages.h"
#include "app/stages.h"

class frmBase;

// What a learner uses to study the demonstration, reached by keys and none
// of it the form's own behaviour: started plainly, nothing here is on, and
// the window is exactly the form's; each part switched off gives it back.
//
// Time: Space stops and restarts the tick (an arrow held stays held, and
// nothing moves meanwhile); while stopped, each press of an arrow runs one
// tick that way and "." one more in the last direction. "-" and "+" make
// the tick 2, 4, 8 or 16 times longer and back. The window's title says so
// after the form's own caption.
//
// Stages: S shows and hides the stages window (frmStages), which follows
// every composition of the box from the work buffer's own drawing; 1 to 8
// magnify it. X switches the composition between the mask method
// (DrawVimo) and the XOR method (DrawVimoXor); the stages window then shows
// that method's stages, and says whether the other method, applied to the
// same background, gives the same box.
//
// Over the view, drawn on the way to the screen only: O outlines the one,
// two or four pieces the world is copied into the view in, and the box,
// with their sizes; F1 lists these keys until the next key.
//
// While the stages window is shown, pointing at a pixel of one of its
// panels, or of the box in the view, tells in that window what happened to
// that pixel of the box, stage by stage (pixel_story).
class Study {
public:
    explicit Study(frmBase& form);
    ~Study();
    Study(const Study&) = delete;
    Study& operator=(const Study&) = delete;

    // A key went down in the window. Returns whether it was one of the
    // study's own keys, which the form then does not see.
    bool key_down(int key);
    // The left button pressed an arrow, and its handlers ran.
    void arrow_pressed();
    // The form has handled a key that was not the study's: an arrow key
    // (or a controller's arrow) is a press of its arrow.
    void key_handled(int key);
    // The pointer moved over the main window, to (x, y) in its client pixels.
    void pointer_moved(int x, int y);

    bool paused() const { return paused_; }
    // How many times the tick's interval is longer than the form's: 1 to 16.
    int slowness() const { return slowness_; }
    // The stages window, once S has made it.
    const frmStages* stages() const { return stages_.get(); }
    int magnification() const { return magnification_; }
    bool xor_method() const { return xor_method_; }
    bool outlines() const { return outlines_; }
    bool help_shown() const { return help_; }

private:
    void toggle_pause();
    void step();
    void slow_down();
    void speed_up();
    void set_slowness(int slowness);
    void show_in_title();
    void toggle_stages();
    void stages_hidden();
    void magnify(int factor);
    void show_stages();
    void toggle_method();
    // Watches the work buffer while the stages or the outlines follow it.
    void watch_compositions();
    void composed(const Composition& c);
    void show_overlay();
    void add_outlines(std::vector<platform::Form::OverlayShape>& shapes) const;
    void add_help(std::vector<platform::Form::OverlayShape>& shapes) const;
    void add_pixel_story(std::vector<platform::Form::OverlayShape>& shapes) const;
    // The story of box pixel `at` of the last composition, or "" for none.
    std::string story_of(std::optional<platform::Point> at) const;
    void tell_pixels();
    // The line under the stages: the method, and how the other one compares.
    std::string method_line(const Composition& c) const;
    // The box the other method makes from the background of `c`, by the
    // runtime's raster operations.
    platform::Bitmap other_method_box(const Composition& c) const;
    // What the stages call a picture the composition drew.
    std::string name_of(const platform::Picture& source) const;

    frmBase& form_;
    bool paused_ = false;
    int slowness_ = 1;
    std::int32_t own_interval_ = 0;  // the form's interval, before any slowing
    std::string own_caption_;        // the form's caption, before any note
    bool caption_kept_ = false;
    StageRecorder recorder_;
    std::unique_ptr<frmStages> stages_;
    Composition last_;
    int magnification_ = 4;
    bool xor_method_ = false;
    bool outlines_ = false;
    bool help_ = false;
    // The box pixels pointed at in the view and in the stages window.
    std::optional<platform::Point> view_pixel_;
    std::optional<platform::Point> stages_pixel_;
};
