#include "app/frm_base.h"
#include "platform/raster/raster.h"

// The sprite box is composed off-screen in the work buffer and reaches the
// view in one copy. Under a key-coloured sprite pixel and in the 4-pixel
// margin the buffer keeps the world; under every other pixel it holds the
// sprite's own colour.

void frmBase::DrawVimo() {
    // A learner who chose the XOR method (X) sees the box made that way.
    if (study_.xor_method()) return DrawVimoXor();
    picSave.AutoRedraw(true);
    SaveBack(BoxX, BoxY);
    // world AND (mask OR sprite) leaves the world under key pixels and
    // world AND sprite elsewhere; OR ((NOT mask) AND sprite) then turns the
    // latter into the sprite exactly.
    picSave.PaintPicture(imgWhite, 4, 4, {.opcode = platform::SRCAND});
    picSave.PaintPicture(imgBlack, 4, 4, {.opcode = platform::SRCPAINT});
    picGameWindow.PaintPicture(picSave.Image(), BoxX, BoxY);
    picSave.AutoRedraw(false);
}

// The same box with three passes over the sprite and its mask:
// ((world XOR sprite) AND mask) XOR sprite.
void frmBase::DrawVimoXor() {
    picSave.AutoRedraw(true);
    SaveBack(BoxX, BoxY);
    picSave.PaintPicture(imgVimo, 4, 4, {.opcode = platform::SRCINVERT});
    picSave.PaintPicture(imgMask, 4, 4, {.opcode = platform::SRCAND});
    picSave.PaintPicture(imgVimo, 4, 4, {.opcode = platform::SRCINVERT});
    picGameWindow.PaintPicture(picSave.Image(), BoxX, BoxY);
    picSave.AutoRedraw(false);
}

// The view keeps no image of its own: whenever it must be shown again, the
// world is painted and the sprite drawn over it.
void frmBase::picGameWindow_Paint() {
    DrawWorld();
    DrawVimo();
}
