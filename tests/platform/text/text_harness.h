#pragma once

// What the text layer's tests share: a text drawn into a small bitmap of the
// button's face, and whether SDL2_ttf is loaded now.

#include <dlfcn.h>

#include "platform/core/color.h"
#include "platform/raster/bitmap.h"
#include "platform/text/caption_font.h"

namespace text_harness {

// What a text leaves in a small bitmap of the button's face.
inline platform::Bitmap drawn(const platform::CaptionFont& font, const char* text) {
    platform::Bitmap b(60, 30);
    b.fill(platform::kButtonFace);
    font.draw_centred(b, {2, 2, 56, 26}, text, platform::kBlack);
    return b;
}

// Whether SDL2_ttf is loaded in this process now. The tests do not link it:
// on the Linux desktop the text layer loads it while it draws.
inline bool ttf_loaded() {
    void* handle = dlopen("libSDL2_ttf-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

}  // namespace text_harness
