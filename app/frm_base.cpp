#include "app/frm_base.h"

#include <cfloat>
#include <cmath>

#include "platform/core/arith.h"
#include "sprites/pallet_trans.h"

// Every sum and difference below is single precision, as the variables are:
// float arithmetic rounds each result to float, and chk() fails a result
// that overflowed or is not a number before it is stored.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must round every result to single precision");

using platform::chk;

namespace {

// The direction of each arrow button, by its index: the only place where
// the steps are set.
struct Direction {
    std::int16_t step_x;
    std::int16_t step_y;
};
constexpr Direction kDirections[4] = {
    {-1, 0},  // 0 "←" left
    {0, -1},  // 1 "↑" up
    {+1, 0},  // 2 "→" right
    {0, +1},  // 3 "↓" down
};

// The key that holds each arrow button down, by its index.
constexpr int kArrowKeys[4] = {platform::kKeyLeft, platform::kKeyUp, platform::kKeyRight, platform::kKeyDown};

constexpr const char* kArrowCaptions[4] = {"←", "↑", "→", "↓"};
constexpr float kArrowLefts[4] = {240, 960, 1680, 2400};

}  // namespace

frmBase::frmBase(platform::Environment& environment, StartPictures pictures)
    : platform::Form(environment),
      picGameWindow(*this, "picGameWindow"),
      picBack(*this, "picBack"),
      btnGo{{*this, "btnGo", 0}, {*this, "btnGo", 1}, {*this, "btnGo", 2}, {*this, "btnGo", 3}},
      picSave(*this, "picSave"),
      imgVimo(*this, "imgVimo"),
      imgMask(*this, "imgMask"),
      imgWhite(*this, "imgWhite"),
      imgBlack(*this, "imgBlack"),
      timeMover(*this, "timeMover"),
      pictures_(std::move(pictures)) {
    // The form as designed, in twips. Start-up moves and sizes everything
    // but the timer; the design fixes the kinds, names, captions, the font
    // and the buttons' size.
    Caption("遊戲貼圖範例");
    // The form sees every key first: the arrow keys and Escape are its own.
    KeyPreview(true);
    Move(Left(), Top(), 6720 + (Width() - ScaleWidth()), 2400 + (Height() - ScaleHeight()));
    picGameWindow.Move(240, 240, 1215, 495);
    picBack.Move(240, 1680, 1215, 495);
    const platform::FontSpec arrowFont{"新細明體", 9, true, 136};
    for (int i = 0; i < 4; ++i) {
        btnGo[i].Move(kArrowLefts[i], 960, 495, 495);
        btnGo[i].Caption(kArrowCaptions[i]);
        btnGo[i].Font(arrowFont);
        btnGo[i].OnMouseDown = [this](std::int16_t index, std::int16_t button, std::int16_t shift, float x, float y) {
            btnGo_MouseDown(index, button, shift, x, y);
        };
        btnGo[i].OnMouseUp = [this](std::int16_t index, std::int16_t button, std::int16_t shift, float x, float y) {
            btnGo_MouseUp(index, button, shift, x, y);
        };
    }
    picSave.Move(1800, 1680, 1215, 495);
    imgVimo.Move(1800, 240, 480, 480);
    imgMask.Move(2400, 240, 1215, 495);
    imgWhite.Move(3720, 240, 1215, 495);
    imgBlack.Move(5040, 240, 1215, 495);
    timeMover.Interval(0);

    picGameWindow.OnPaint = [this] { picGameWindow_Paint(); };
    timeMover.OnTimer = [this] { timeMover_Timer(); };
}

void frmBase::Form_Load() {
    LayoutStage();
    PreparationStage();
}

// Loads the two bitmaps, switches to pixels, sizes the view, the window and
// the work buffer, centres the window, lays out the arrow pad and gives the
// scene its starting values. Every value is read when the step needs it.
void frmBase::LayoutStage() {
    picBack.AutoSize(true);
    picBack.Picture(StartPicture(pictures_.world, kWorldFile));
    imgVimo.Picture(StartPicture(pictures_.sprite, kSpriteFile));

    ScaleMode(3);
    picGameWindow.ScaleMode(3);
    picBack.ScaleMode(3);
    picSave.ScaleMode(3);

    picBack.Visible(false);

    MapWidth = picBack.ScaleWidth();
    MapHeight = picBack.ScaleHeight();

    timeMover.Interval(36);
    timeMover.Enabled(false);

    // The view's client area becomes exactly 350 x 180, whatever its border takes.
    picGameWindow.Width(chk(picGameWindow.Width() + 350 - picGameWindow.ScaleWidth()));
    picGameWindow.Height(chk(picGameWindow.Height() + 180 - picGameWindow.ScaleHeight()));
    picGameWindow.Move(16, 16);

    // The window, in twips: 16 pixels around the view across, and 1.6 times
    // the view's height plus 48 pixels down. The bracket is the frame's size.
    Width(chk((picGameWindow.Width() + 32) * Screen.TwipsPerPixelX() +
              (Width() - Screen.TwipsPerPixelX() * ScaleWidth())));
    Height(chk((picGameWindow.Height() * 1.6 + 48) * Screen.TwipsPerPixelY() +
               (Height() - Screen.TwipsPerPixelY() * ScaleHeight())));
    Move(chk((Screen.Width() - Width()) / 2), chk((Screen.Height() - Height()) / 2));

    ViewWidth = picGameWindow.ScaleWidth();
    ViewHeight = picGameWindow.ScaleHeight();

    OffsetX = chk((MapWidth - picGameWindow.ScaleWidth()) / 2);
    OffsetY = chk((MapHeight - picGameWindow.ScaleHeight()) / 2);

    BoxWidth = chk(imgVimo.Width() + 8);
    BoxHeight = chk(imgVimo.Height() + 8);

    BoxX = chk((ViewWidth - BoxWidth) / 2);
    BoxY = chk((ViewHeight - BoxHeight) / 2);

    // The arrow pad: a plus below the view whose cells are one box apart.
    btnGo[0].Move(16, chk(ViewHeight + 32 + BoxHeight));
    btnGo[1].Move(chk(BoxWidth + 16), chk(ViewHeight + 32));
    btnGo[2].Move(chk(2 * BoxWidth + 16), chk(ViewHeight + 32 + BoxHeight));
    btnGo[3].Move(chk(BoxWidth + 16), chk(ViewHeight + 32 + 2 * BoxHeight));

    // The work buffer: a client area of exactly one box, beside the right arrow.
    picSave.Width(chk(BoxWidth + picSave.Width() - picSave.ScaleWidth()));
    picSave.Height(chk(BoxHeight + picSave.Height() - picSave.ScaleHeight()));
    picSave.Move(chk(btnGo[2].Left() + btnGo[2].Width() + 16), btnGo[2].Top());
}

// Derives the mask and the two sprite grounds in the work buffer, then shows
// the buffer and lines up the four sprite images to its right.
void frmBase::PreparationStage() {
    PalletTrans::MakeMask(picSave, imgVimo, imgMask, KeyColor);
    PalletTrans::MakeWhite(picSave, imgVimo, imgMask, imgWhite);
    PalletTrans::MakeBlack(picSave, imgVimo, imgMask, imgBlack);
    picSave.Visible(true);
    imgVimo.Move(chk(picSave.Left() + picSave.Width() + 16), picSave.Top());
    imgMask.Move(chk(imgVimo.Left() + imgVimo.Width() + 16), imgVimo.Top());
    imgWhite.Move(chk(imgMask.Left() + imgMask.Width() + 16), imgMask.Top());
    imgBlack.Move(chk(imgWhite.Left() + imgWhite.Width() + 16), imgWhite.Top());
}

// A bitmap of the program's folder, or the one the user named in its place,
// read by the name given.
platform::Picture frmBase::StartPicture(const std::optional<std::string>& named, const char* own) const {
    if (named) return platform::LoadPictureFile(*named);
    return platform::LoadPicture(App.Path() + "\\" + own);
}

void frmBase::on_key_down(int key, int shift) {
    if (study_.key_down(key)) return;
    Form_KeyDown(static_cast<std::int16_t>(key), static_cast<std::int16_t>(shift));
    study_.key_handled(key);
}

void frmBase::on_pointer_pressed(int button, int x, int y) {
    if (button != platform::kLeftButton) return;
    for (const platform::CommandButton& arrow : btnGo)
        if (arrow.outer_rect().contains(x, y)) study_.arrow_pressed();
}

void frmBase::on_key_up(int key, int shift) {
    Form_KeyUp(static_cast<std::int16_t>(key), static_cast<std::int16_t>(shift));
}

// An arrow key holds its arrow button down as the left mouse button does, so
// the button's own MouseDown and MouseUp start and stop the movement; the
// mouse and the key together hold it only once. Escape closes the window.
void frmBase::Form_KeyDown(std::int16_t KeyCode, std::int16_t Shift) {
    if (KeyCode == platform::kKeyEscape) Unload();
    for (int i = 0; i < 4; ++i)
        if (KeyCode == kArrowKeys[i]) btnGo[i].press_by_key(Shift);
}

void frmBase::Form_KeyUp(std::int16_t KeyCode, std::int16_t Shift) {
    for (int i = 0; i < 4; ++i)
        if (KeyCode == kArrowKeys[i]) btnGo[i].release_by_key(Shift);
}

void frmBase::btnGo_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t, float, float) {
    if (Button != 1) return;
    if (Index >= 0 && Index < 4) {
        StepX = kDirections[Index].step_x;
        StepY = kDirections[Index].step_y;
    }
    // The first step comes with the timer's first tick.
    timeMover.Enabled(true);
}

void frmBase::btnGo_MouseUp(std::int16_t, std::int16_t Button, std::int16_t, float, float) {
    if (Button == 1) timeMover.Enabled(false);
}

namespace {

// The offset brought into 0 <= offset < map by the remainder of a division
// by the map's size (map > 0).
float WrapByRemainder(float offset, float map) {
    const float r = std::fmod(offset, map);
    return r < 0 ? chk(r + map) : r + 0.0f;
}

// One axis of a step. The box takes its new place `next` if it lies wholly
// inside the view on this axis; otherwise it stays and the world scrolls 4
// pixels the way `next` went (its sign decides, not the step's), wrapping at
// the world's edge, where an offset equal to the map size is kept. Returns
// whether the world scrolled.
bool MoveOrScroll(float next, float& place, float box, float view, float& offset, float map) {
    if (next >= 0 && chk(next + box) <= view) {
        place = next;
        return false;
    }
    offset = next < 0 ? chk(offset - 4) : chk(offset + 4);
    if (offset < 0) offset = chk(map + offset);
    if (offset > map) offset = chk(offset - map);
    // A world narrower than the step is crossed more than once by one
    // scroll, so one map size added or taken does not bring the offset back
    // into range; the remainder does, and since a tiny world repeats itself
    // the view shows the same. From 4 pixels up the lines above suffice for
    // an offset that was in range, and one that was not is left to them.
    if (map < 4 && (offset < 0 || offset > map)) offset = WrapByRemainder(offset, map);
    return true;
}

}  // namespace

// One step: the box moves 4 pixels, or, where it would leave the view, stays
// and the world scrolls 4 pixels instead. Both new coordinates are computed
// before anything changes; the horizontal axis goes first.
void frmBase::timeMover_Timer() {
    const float NewX = chk(platform::i16(StepX * 4) + BoxX);
    const float NewY = chk(platform::i16(StepY * 4) + BoxY);
    bool redraw = MoveOrScroll(NewX, BoxX, BoxWidth, ViewWidth, OffsetX, MapWidth);
    redraw = MoveOrScroll(NewY, BoxY, BoxHeight, ViewHeight, OffsetY, MapHeight) || redraw;
    if (redraw) DrawWorld();
    DrawVimo();
}
