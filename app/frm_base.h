#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/scene_state.h"
#include "app/start_pictures.h"
#include "app/study.h"
#include "platform/core/color.h"
#include "platform/forms/command_button.h"
#include "platform/forms/form.h"
#include "platform/forms/image.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/timer.h"
#include "platform/picture/picture.h"

// The sprite is transparent where it has this colour: pure blue.
inline constexpr platform::Color KeyColor{0x00FF0000};

// The program's one window. It shows the wrap-around world through the view
// picGameWindow, moves the sprite box over it with the four arrow buttons,
// and shows the work buffer picSave and the four sprite images beside it.
//
// The arrow keys hold the arrow buttons down as the left mouse button does,
// and Escape closes the window. The keys of Study stop, step and slow the
// tick for a learner.
class frmBase : public platform::Form, private SceneState {
public:
    explicit frmBase(platform::Environment& environment, StartPictures pictures = {});

    // Controls, in the order they are drawn.
    platform::PictureBox picGameWindow;  // the view
    platform::PictureBox picBack;        // holds the world; hidden
    platform::CommandButton btnGo[4];    // the arrows: left, up, right, down
    platform::PictureBox picSave;        // the work buffer, also shown
    platform::Image imgVimo;             // the sprite
    platform::Image imgMask;             // its colour-key mask
    platform::Image imgWhite;            // the sprite on white
    platform::Image imgBlack;            // the sprite on black
    platform::Timer timeMover;           // the movement tick

    const SceneState& state() const { return *this; }
    const Study& study() const { return study_; }
    SceneState& state_for_test() { return *this; }

    // Event handlers.
    void Form_Load();
    void Form_KeyDown(std::int16_t KeyCode, std::int16_t Shift);
    void Form_KeyUp(std::int16_t KeyCode, std::int16_t Shift);
    void btnGo_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void btnGo_MouseUp(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void timeMover_Timer();
    void picGameWindow_Paint();

    // Drawing procedures.
    void DrawWorld();
    void SaveBack(float x, float y);
    void DrawVimo();
    void DrawVimoXor();

private:
    friend class Study;
    void on_load() override { Form_Load(); }
    void on_key_down(int key, int shift) override;
    void on_key_up(int key, int shift) override;
    void on_pointer_moved(int x, int y) override { study_.pointer_moved(x, y); }
    void on_pointer_pressed(int button, int x, int y) override;
    void LayoutStage();
    platform::Picture StartPicture(const std::optional<std::string>& named, const char* own) const;
    void PreparationStage();

    StartPictures pictures_;
    Study study_{*this};
};
