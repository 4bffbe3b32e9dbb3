#pragma once

#include "platform/core/color.h"
#include "platform/forms/image.h"
#include "platform/forms/picture_box.h"

// Derives, once at start-up, the images that draw the sprite transparently:
// its colour-key mask and the sprite on a white and on a black ground. Each
// procedure borrows a picture box as its work surface and hands it back with
// the Width, Height, BackColor and AutoRedraw it had, and without a picture.
// None of them loops over pixels: block transfers do the per-pixel work.
namespace PalletTrans {

// The mask of `sprite` into `mask`: white where a sprite pixel equals
// `KeyColor` exactly, black everywhere else; the sprite's size. Made by a
// transfer into a monochrome bitmap (key pixels become 1) and back (1 bits
// become white, 0 bits black). Raises RuntimeError when a graphics call
// fails, after freeing what it made, rather than leave a wrong mask.
void MakeMask(platform::PictureBox& work, platform::Image& sprite, platform::Image& mask, platform::Color KeyColor);

// The sprite on white into `target`: mask OR sprite. Key pixels turn white;
// every other pixel keeps its colour.
void MakeWhite(platform::PictureBox& work, platform::Image& sprite, platform::Image& mask, platform::Image& target);

// The sprite on black into `target`: (NOT mask) AND sprite. Key pixels turn
// black; every other pixel keeps its colour.
void MakeBlack(platform::PictureBox& work, platform::Image& sprite, platform::Image& mask, platform::Image& target);

}  // namespace PalletTrans
