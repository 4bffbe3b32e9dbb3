#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/stages.h"
#include "platform/forms/environment.h"
#include "platform/forms/form.h"
#include "platform/forms/label.h"
#include "platform/forms/picture_box.h"

// The stages window: for the box just drawn, each picture the work buffer
// went through, magnified by a whole factor, under a caption naming it and
// the operation that made it. The first row holds the background captured
// under the box (and, for the mask method, the mask both grounds were made
// from); each further row one pass: the picture drawn, at the place in the
// box where it was drawn, and the buffer after it.
class frmStages : public platform::Form {
public:
    static constexpr int kMostPasses = 3;
    static constexpr int kPanels = 2 + 2 * kMostPasses;

    explicit frmStages(platform::Environment& environment);

    // Panels, by place: 0 the background, 1 the mask, then each pass's
    // picture and the buffer after it.
    platform::Label lblStage[kPanels];
    platform::PictureBox picStage[kPanels];
    platform::Label lblStatus;  // the method, and whether both give the same box
    platform::Label lblPixel;   // the story of the pixel pointed at
    static constexpr int kPixelLines = 6;

    // Shows `c` magnified `factor` times (1 to 8); `mask` is shown beside
    // the background when it is not empty; `status` is the line below.
    void ShowComposition(const Composition& c, const platform::Picture& mask, int factor, const std::string& status);

    // The pixel of the box that panel `i`'s point (x, y) shows, in the
    // form's client pixels; nothing where no panel is.
    std::optional<platform::Point> BoxPixelAt(int x, int y) const;

    // The keys pressed in this window, which are the main window's, and the
    // pointer moving over it.
    std::function<void(int key, int shift)> OnKeyDown;
    std::function<void(int key, int shift)> OnKeyUp;
    std::function<void(int x, int y)> OnPointerMoved;
    // The window went off the screen, by S or by the window manager.
    std::function<void()> OnHidden;

private:
    void on_key_down(int key, int shift) override;
    void on_key_up(int key, int shift) override;
    void on_pointer_moved(int x, int y) override;
    void on_hidden() override {
        if (OnHidden) OnHidden();
    }
    // Places panel `i` at (x, y): `caption`, and below it `picture`
    // magnified, `inset` further in (a sprite image lies where it was drawn
    // in the box). An empty picture hides the panel.
    void ShowPanel(int i, float x, float y, const platform::Picture& picture, int factor, const std::string& caption,
                   float inset = 0);
    void SizeClientArea(float width, float height);

    int factor_ = 1;
    // Where each shown panel's picture lies in the box: 0 for the box's
    // own, 4 for the sprite's images.
    int inset_[kPanels] = {};
};
