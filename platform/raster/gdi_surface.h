#pragma once

#include "platform/core/color.h"
#include "platform/core/rect.h"
#include "platform/raster/gdi_handles.h"

namespace platform {
class Bitmap;
}

// Device contexts over surfaces that controls own: how a picture box hands
// out an hDC that draws on its persistent image or on its part of the
// window. The GDI calls of gdi.h take such a context like any other; only
// controls make them.
namespace platform::gdi {

// What a device context of a control draws on: a bitmap, the part of it
// that belongs to the context, and where the context's (0, 0) is in it.
struct SurfaceView {
    Bitmap* bitmap = nullptr;  // null: nothing to draw on now
    Point origin;
    Rect clip;  // in the bitmap's pixels
};

class Surface {
public:
    virtual ~Surface() = default;
    // The surface as it is now; called at every transfer that uses it.
    virtual SurfaceView surface_view() = 0;
    // Called after a transfer has drawn `drawn` (in the bitmap's pixels).
    virtual void surface_drawn(Rect drawn) = 0;
};

// A device context over `surface`, which must outlive it or unregister it.
HDC register_surface_dc(Surface* surface, Color back, Color text);
void unregister_surface_dc(HDC dc);

}  // namespace platform::gdi
