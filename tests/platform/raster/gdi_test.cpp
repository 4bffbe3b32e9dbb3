// The handle-based device interface: what a new memory device context holds,
// selection and its single-owner rule, background and text colours, the
// colour/monochrome mask rule through two transfers, clipping by a control's
// surface, and refusal of every handle that names nothing, without side
// effects and without leaking objects.

#include "platform/raster/gdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/rect.h"
#include "platform/raster/bitmap.h"
#include "platform/raster/gdi_surface.h"
#include "platform/raster/raster.h"
#include "tests/support/describe.h"

namespace {

using test_support::hex;
using test_support::text;

using namespace platform::gdi;
using platform::Bitmap;
using platform::Color;
using platform::kBlack;
using platform::kWhite;
using platform::Point;
using platform::Rect;
using platform::RGB;

// The pixels of a bitmap, row by row, as text.
std::string pixels(const Bitmap& b) {
    std::string s;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            if (x) s += ' ';
            s += hex(b.pixel(x, y));
        }
        if (y + 1 < b.height()) s += " / ";
    }
    return s;
}
// Builds the expected text by sending the colours through a real bitmap, so both sides of a
// comparison are formatted by the same code. The list runs row by row: in a 4 x 3 picture, pixel
// (1, 1) is entry 1 * 4 + 1 = 5. A list that is too short makes at() throw.
std::string pixels(int w, int h, const std::vector<Color>& p) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.set_pixel(x, y, p.at(static_cast<std::size_t>(y * w + x)));
    return pixels(b);
}

// The colour a TestSurface starts with. The tests do not draw with it, so a pixel that still has
// it was not written.
constexpr Color kUntouched = RGB(0xEE, 0xEE, 0xEE);
// Each channel has room for a step up or down, which the mask test uses to make colours that just
// miss the key.
constexpr Color kKey = RGB(10, 20, 30);
constexpr Color kRed = RGB(200, 0, 0);

// A control's surface as the runtime would give it: a colour bitmap, where
// the context's (0, 0) lies in it, the part it may draw on, and a record of
// what each transfer reported drawing.
class TestSurface : public Surface {
public:
    // The default clip is far larger than the bitmaps used here, so after the intersection in
    // surface_view() it leaves the whole bitmap open to drawing.
    TestSurface(int w, int h, Point origin = {}, Rect clip = {0, 0, 1 << 20, 1 << 20})
        : bitmap(w, h), origin_(origin), clip_(clip) {
        bitmap.fill(kUntouched);
    }
    // The clip is cut to the bitmap at each call, so a test may pass a clip that reaches beyond
    // it. The view points at this object's own bitmap and is good only while the surface lives.
    SurfaceView surface_view() override { return {&bitmap, origin_, clip_.intersected(bitmap.bounds())}; }
    // Reports are kept in order and never cleared, so a test that counts them needs a surface of
    // its own for each transfer.
    void surface_drawn(Rect drawn) override { reports.push_back(drawn); }

    Bitmap bitmap;
    std::vector<Rect> reports;

private:
    Point origin_;
    Rect clip_;
};

// A surface context for the length of a test.
struct SurfaceDc {
    explicit SurfaceDc(int w, int h, Color back = kWhite, Color text = kBlack, Point origin = {},
                       Rect clip = {0, 0, 1 << 20, 1 << 20})
        : surface(w, h, origin, clip), dc(register_surface_dc(&surface, back, text)) {}
    // The destructor's body runs before the members are destroyed, so the context is gone before
    // the surface it points to.
    ~SurfaceDc() { unregister_surface_dc(dc); }
    // A copy would unregister the same handle a second time, and its handle would still draw on
    // the first object's surface.
    SurfaceDc(const SurfaceDc&) = delete;
    SurfaceDc& operator=(const SurfaceDc&) = delete;

    // Writes in the bitmap's own coordinates, past the context's origin and clip, and leaves no
    // report. Tests can thus prepare pixels that the context itself cannot reach.
    void set(int x, int y, Color c) { surface.bitmap.set_pixel(x, y, c); }
    // Must stay declared before `dc`: members are initialised in this order, and registering the
    // context takes the surface's address.
    TestSurface surface;
    HDC dc;
};

// A memory context with a new bitmap selected, of the format the one in
// `like` has (0: its own first bitmap, which is monochrome); both are freed
// at the end of the test.
struct MemoryDc {
    // With `like` 0 the bitmap is made to match the new context, which holds its monochrome first
    // bitmap at that moment. That is why the bitmap is created before anything is selected.
    MemoryDc(HDC like, int w, int h)
        : dc(CreateCompatibleDC(0)), bitmap(CreateCompatibleBitmap(like ? like : dc, w, h)) {
        stock = SelectObject(dc, bitmap);
    }
    // The order matters: DeleteObject refuses a bitmap that is still selected, so the context gets
    // its first bitmap back before the new one is deleted.
    ~MemoryDc() {
        SelectObject(dc, stock);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    // Must stay declared before `bitmap`, whose initialiser may read it.
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ stock = 0;
};

// What a memory context holds, read through a copy onto a colour surface
// whose background is white and text black (a monochrome 1 reads as white).
std::string contents(HDC dc, int w, int h) {
    // Surface contexts are not counted by live_objects(), and this one is unregistered on return,
    // so reading a context's contents does not disturb a test that counts objects.
    SurfaceDc reader(w, h, kWhite, kBlack);
    // A refused copy is reported here but does not end the test. The text returned then shows the
    // reader's untouched colour.
    EXPECT_NE(BitBlt(reader.dc, 0, 0, w, h, dc, 0, 0, platform::SRCCOPY), 0);
    return pixels(reader.surface.bitmap);
}

// ---------------------------------------------------------------------------
// Memory device contexts and selection

TEST(GdiTest, ANewMemoryContextHoldsAOneByOneMonochromeBitmap) {
    const HDC dc = CreateCompatibleDC(0);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(hex(GetBkColor(dc)), hex(kWhite));
    EXPECT_EQ(hex(GetTextColor(dc)), hex(kBlack));

    // Copying 3 x 2 from it draws one pixel, and that pixel is a converted
    // monochrome one: the reader's background or its text colour.
    SurfaceDc reader(3, 2, kRed, kKey);
    // The source is 1 x 1, so five of the six pixels have nothing to copy. The call still
    // succeeds, and those five must stay as they were.
    EXPECT_NE(BitBlt(reader.dc, 0, 0, 3, 2, dc, 0, 0, platform::SRCCOPY), 0);
    const Color first = reader.surface.bitmap.pixel(0, 0);
    EXPECT_TRUE(first == kRed || first == kKey) << "got " << hex(first);
    // The pixel already checked is painted back to the untouched colour in a copy, so the other
    // five can be compared in one go.
    Bitmap rest = reader.surface.bitmap;
    rest.set_pixel(0, 0, kUntouched);
    EXPECT_EQ(pixels(rest), pixels(3, 2, std::vector<Color>(6, kUntouched)));

    // So a bitmap made for it is monochrome: colours do not survive a round trip.
    SurfaceDc colour(2, 1, kKey);
    // The source's background colour is the key. Going to monochrome, a pixel equal to it becomes
    // 1 and another colour becomes 0, so key and red come back below as white and black.
    colour.set(0, 0, kKey);
    colour.set(1, 0, kRed);
    const HBITMAP bm = CreateCompatibleBitmap(dc, 2, 1);
    ASSERT_NE(bm, 0u);
    const HGDIOBJ stock = SelectObject(dc, bm);
    EXPECT_NE(stock, 0u);
    // Checked before the transfer, since afterwards the 1 in the first pixel would hide what the
    // bitmap started with.
    EXPECT_EQ(contents(dc, 2, 1), pixels(2, 1, {kBlack, kBlack})) << "a new bitmap is black";
    EXPECT_NE(BitBlt(dc, 0, 0, 2, 1, colour.dc, 0, 0, platform::SRCCOPY), 0);
    EXPECT_EQ(contents(dc, 2, 1), pixels(2, 1, {kWhite, kBlack}));

    EXPECT_EQ(SelectObject(dc, stock), bm) << "SelectObject returns what was selected before";
    EXPECT_NE(DeleteObject(bm), 0);
    EXPECT_NE(DeleteDC(dc), 0);
}

TEST(GdiTest, ABitmapMadeForAContextWithAColourBitmapIsColour) {
    SurfaceDc screen(2, 1);
    MemoryDc first(screen.dc, 2, 1);  // colour, like the surface
    ASSERT_NE(first.bitmap, 0u);
    MemoryDc second(first.dc, 2, 1);  // colour, like `first`'s bitmap
    ASSERT_NE(second.bitmap, 0u);

    SurfaceDc source(2, 1);
    source.set(0, 0, kKey);
    source.set(1, 0, kRed);
    EXPECT_NE(BitBlt(second.dc, 0, 0, 2, 1, source.dc, 0, 0, platform::SRCCOPY), 0);
    // A monochrome bitmap anywhere in the chain would have come back as black and white, so
    // getting the two colours unchanged shows that both bitmaps are colour.
    EXPECT_EQ(contents(second.dc, 2, 1), pixels(2, 1, {kKey, kRed}));
}

TEST(GdiTest, ABitmapIsSelectedIntoOneContextAtATime) {
    const std::size_t before = live_objects();
    const HDC a = CreateCompatibleDC(0);
    const HDC b = CreateCompatibleDC(0);
    const HBITMAP bm = CreateCompatibleBitmap(a, 2, 2);
    const HBITMAP other = CreateCompatibleBitmap(a, 2, 2);
    ASSERT_TRUE(a && b && bm && other);

    // From here `a` holds bm and `b` still holds its first bitmap. Both contexts name that first
    // bitmap by the same stock handle, so the rule of one owner does not apply to it.
    const HGDIOBJ stock = SelectObject(a, bm);
    EXPECT_NE(stock, 0u);
    EXPECT_EQ(SelectObject(a, bm), bm) << "selecting it again keeps it";
    EXPECT_EQ(SelectObject(b, bm), 0u) << "selected into a second context";
    // Returning the stock handle shows that `b` still had its first bitmap after the refusal. The
    // next refusal, with `other` selected, is checked in the same way when bm finally goes in.
    EXPECT_EQ(SelectObject(b, other), stock) << "the refusal left b's selection alone";
    EXPECT_EQ(SelectObject(b, bm), 0u);

    // Once a lets go, b may take it; once a context is deleted, its bitmap is free.
    EXPECT_EQ(SelectObject(a, other), 0u) << "other is in b";
    // Putting the stock bitmap back is how a context lets go of its own. Now bm is free, while
    // `other` stays with `b` until the next call swaps the two.
    EXPECT_EQ(SelectObject(a, stock), bm);
    EXPECT_EQ(SelectObject(b, bm), other);
    // `b` is deleted with bm still selected. The bitmap is released, not destroyed, which is why
    // `a` can take it on the next line.
    EXPECT_NE(DeleteDC(b), 0);
    EXPECT_EQ(SelectObject(a, bm), stock);
    EXPECT_EQ(SelectObject(a, other), bm);

    // The last bitmap has to come out of `a` before the two deletions, which would otherwise be
    // refused for it.
    EXPECT_EQ(SelectObject(a, stock), other);
    EXPECT_NE(DeleteObject(bm), 0);
    EXPECT_NE(DeleteObject(other), 0);
    EXPECT_NE(DeleteDC(a), 0);
    EXPECT_EQ(live_objects(), before);
}

TEST(GdiTest, ColourSettersReturnThePreviousColour) {
    const HDC dc = CreateCompatibleDC(0);
    // The colours are set twice so that the second call must return the first call's value and not
    // the default.
    EXPECT_EQ(hex(SetBkColor(dc, kKey)), hex(kWhite));
    EXPECT_EQ(hex(SetBkColor(dc, kRed)), hex(kKey));
    EXPECT_EQ(hex(GetBkColor(dc)), hex(kRed));
    EXPECT_EQ(hex(SetTextColor(dc, kKey)), hex(kBlack));
    EXPECT_EQ(hex(SetTextColor(dc, kWhite)), hex(kKey));
    EXPECT_EQ(hex(GetTextColor(dc)), hex(kWhite));
    DeleteDC(dc);

    // A surface context starts with the colours given when it was registered, not with white and
    // black, and its setters must hand those back.
    SurfaceDc surface(1, 1, kRed, kKey);
    EXPECT_EQ(hex(SetBkColor(surface.dc, kWhite)), hex(kRed));
    EXPECT_EQ(hex(SetTextColor(surface.dc, kWhite)), hex(kKey));
}

// ---------------------------------------------------------------------------
// Transfers

TEST(GdiTest, ColourToMonochromeToColourGivesTheMask) {
    // The sprite: the key colour, colours one step off it, white and black.
    const std::vector<Color> sprite = {kKey, RGB(11, 20, 30), RGB(10, 19, 30), RGB(10, 20, 31), kWhite, kBlack};
    // The key is this context's background colour, which decides what turns into 1 in the mask.
    SurfaceDc source(6, 1, kKey);
    for (int x = 0; x < 6; ++x) source.set(x, 0, sprite[static_cast<std::size_t>(x)]);

    MemoryDc mask(0, 6, 1);  // monochrome
    SurfaceDc screen(6, 1);
    MemoryDc shown(screen.dc, 6, 1);  // colour
    // Blue and green do not occur in the sprite, so each shown pixel must come from the target's
    // own colours: background for a mask bit of 1, text for 0.
    const Color back = RGB(0, 0, 255), fore = RGB(0, 255, 0);
    SetBkColor(shown.dc, back);
    SetTextColor(shown.dc, fore);

    // The mask becomes 1, 0, 0, 0, 0, 0. White gives 0 as well, because pixels are compared with
    // the source's background and not with white.
    ASSERT_NE(BitBlt(mask.dc, 0, 0, 6, 1, source.dc, 0, 0, platform::SRCCOPY), 0);
    ASSERT_NE(BitBlt(shown.dc, 0, 0, 6, 1, mask.dc, 0, 0, platform::SRCCOPY), 0);
    EXPECT_EQ(contents(shown.dc, 6, 1), pixels(6, 1, {back, fore, fore, fore, fore, fore}));

    // The same mask ANDed onto a colour picture keeps it where the key was.
    SurfaceDc picture(6, 1, kWhite, kBlack);
    picture.surface.bitmap.fill(RGB(0x12, 0x34, 0x56));
    // The mask is turned into the target's colours before the AND. A 1 becomes white, and 0xFFFFFF
    // AND the picture is the picture; a 0 becomes black and clears the pixel.
    ASSERT_NE(BitBlt(picture.dc, 0, 0, 6, 1, mask.dc, 0, 0, platform::SRCAND), 0);
    const Color kept = RGB(0x12, 0x34, 0x56);
    EXPECT_EQ(pixels(picture.surface.bitmap), pixels(6, 1, {kept, kBlack, kBlack, kBlack, kBlack, kBlack}));
}

TEST(GdiTest, TransfersClipToTheSurfaceAndTheSourceAndReportWhatWasDrawn) {
    // A 5 x 3 source whose pixels name their place.
    SurfaceDc source(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) source.set(x, y, RGB(x, y, 0x80));
    const auto at = [](int x, int y) { return RGB(x, y, 0x80); };
    const Color u = kUntouched;

    struct Case {
        const char* name;
        Point origin;  // of the target context in its bitmap
        Rect clip;     // of the target context, in its bitmap
        // The transfer's arguments in BitBlt's order: target position, size, then the source
        // position, in each context's own coordinates.
        int x, y, w, h, sx, sy;
        std::vector<Color> expected;  // the 4 x 3 target bitmap
        Rect reported;
    };
    // In the second case x = -1, y = -2 and size 3 x 3 cover target columns -1 to 1 and rows -2 to
    // 0. Pixels (0, 0) and (1, 0) remain and show source (1, 2) and (2, 2), because clipping the
    // target moves the source along with it. In the case with an origin, (-1, -1) falls on bitmap
    // pixel (0, 0) and the clip leaves the 2 x 2 at (1, 1). The report is in the bitmap's
    // coordinates, not the context's.
    const Case cases[] = {
        {"inside", {0, 0}, {0, 0, 4, 3}, 1, 1, 2, 2, 2, 0, {u, u, u, u, u, at(2, 0), at(3, 0), u, u, at(2, 1), at(3, 1), u},
         {1, 1, 2, 2}},
        {"off the left and top of the target", {0, 0}, {0, 0, 4, 3}, -1, -2, 3, 3, 0, 0,
         {at(1, 2), at(2, 2), u, u, u, u, u, u, u, u, u, u}, {0, 0, 2, 1}},
        {"off the right and bottom of the target", {0, 0}, {0, 0, 4, 3}, 3, 2, 3, 3, 0, 0,
         {u, u, u, u, u, u, u, u, u, u, u, at(0, 0)}, {3, 2, 1, 1}},
        {"source off its left and top", {0, 0}, {0, 0, 4, 3}, 0, 0, 3, 3, -2, -1,
         {u, u, u, u, u, u, at(0, 0), u, u, u, at(0, 1), u}, {2, 1, 1, 2}},
        {"source off its right and bottom", {0, 0}, {0, 0, 4, 3}, 0, 0, 4, 3, 3, 1,
         {at(3, 1), at(4, 1), u, u, at(3, 2), at(4, 2), u, u, u, u, u, u}, {0, 0, 2, 2}},
        {"the context's origin and clip", {1, 1}, {1, 1, 2, 2}, -1, -1, 4, 3, 0, 0,
         {u, u, u, u, u, at(1, 1), at(2, 1), u, u, at(1, 2), at(2, 2), u}, {1, 1, 2, 2}},
        {"source wholly outside", {0, 0}, {0, 0, 4, 3}, 0, 0, 2, 2, 5, 0, std::vector<Color>(12, u), {}},
        {"zero width", {0, 0}, {0, 0, 4, 3}, 0, 0, 0, 2, 0, 0, std::vector<Color>(12, u), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfaceDc target(4, 3, kWhite, kBlack, c.origin, c.clip);
        // Having nothing to draw is a success: the cases with a source wholly outside and with
        // zero width must return nonzero too.
        EXPECT_NE(BitBlt(target.dc, c.x, c.y, c.w, c.h, source.dc, c.sx, c.sy, platform::SRCCOPY), 0);
        EXPECT_EQ(pixels(target.surface.bitmap), pixels(4, 3, c.expected));
        // No report and a report of an empty rectangle are treated alike, so the last two cases
        // accept either. More than one report for a transfer is an error.
        const Rect reported = target.surface.reports.empty() ? Rect{} : target.surface.reports.back();
        EXPECT_LE(target.surface.reports.size(), 1u);
        EXPECT_EQ(text(reported), text(c.reported)) << "what the surface was told was drawn";
    }
}

TEST(GdiTest, ASourceSurfaceIsLimitedToItsOwnPart) {
    // The source context sees only the 2 x 2 part at (1, 1) of its bitmap,
    // with its (0, 0) there; reading from its (-1, 0) shifts the target.
    SurfaceDc source(4, 3, kWhite, kBlack, {1, 1}, {1, 1, 2, 2});
    // The whole bitmap is filled, also outside the part the context may see, so a pixel read from
    // beyond that part would show up in the target.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) source.set(x, y, RGB(x, y, 0x80));
    SurfaceDc target(4, 3);
    // Target column 0 reads the context's column -1 and column 3 reads its column 2. Both lie
    // outside its 2 x 2 part, so these columns stay untouched, as does row 2.
    EXPECT_NE(BitBlt(target.dc, 0, 0, 4, 3, source.dc, -1, 0, platform::SRCCOPY), 0);
    const Color u = kUntouched;
    EXPECT_EQ(pixels(target.surface.bitmap),
              pixels(4, 3, {u, RGB(1, 1, 0x80), RGB(2, 1, 0x80), u, u, RGB(1, 2, 0x80), RGB(2, 2, 0x80), u, u, u, u, u}))
        << "target (x, y) shows the source bitmap's (x, y + 1), for the part of the source context only";
}

TEST(GdiTest, FarCoordinatesDrawNothing) {
    SurfaceDc source(2, 2);
    source.surface.bitmap.fill(kRed);
    SurfaceDc target(3, 3);
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t x, y, w, h, sx, sy;
    };
    // Adding a position and a size here can pass the 32-bit range: kMax + kMax does not fit, and a
    // wrapped sum could land inside the bitmap. A start of kMin with size kMax ends at -1, just
    // short of the first pixel.
    const Case cases[] = {
        {kMax, 0, kMax, 1, 0, 0}, {0, kMax, 1, kMax, 0, 0}, {kMin, 0, kMax, kMax, 0, 0},
        {0, 0, kMax, kMax, kMax, 0}, {0, 0, kMax, kMax, kMin, kMin}, {kMax - 1, kMax - 1, 5, 5, kMin, kMin},
    };
    for (const Case& c : cases) {
        // The result is not checked, as this test is about the pixels alone.
        BitBlt(target.dc, c.x, c.y, c.w, c.h, source.dc, c.sx, c.sy, platform::SRCCOPY);
        // The same target serves all the cases, because none of them may leave a mark on it.
        EXPECT_EQ(pixels(target.surface.bitmap), pixels(3, 3, std::vector<Color>(9, kUntouched)))
            << "BitBlt(" << c.x << ", " << c.y << ", " << c.w << ", " << c.h << ", from " << c.sx << ", " << c.sy
            << ")";
    }
}

// ---------------------------------------------------------------------------
// Refusals

// Everything a refused call could have changed, to compare before and after.
struct World {
    // These are borrowed from the test, which must keep the context, the bitmap and the surface
    // alive for as long as state() is called.
    HDC dc = 0;  // a memory context with `bitmap` selected
    HBITMAP bitmap = 0;
    SurfaceDc* surface = nullptr;

    // Puts the object count, the colours and the pixels into one string, so a single comparison
    // covers them and a failure prints both versions. It reads through the interface under test
    // and leaves nothing behind, so it can be called after each refused call.
    std::string state() const {
        std::ostringstream s;
        s << "live " << live_objects() << ", bk " << hex(GetBkColor(dc)) << ", text " << hex(GetTextColor(dc))
          << ", surface bk " << hex(GetBkColor(surface->dc)) << ", dc holds " << contents(dc, 2, 1)
          << ", surface holds " << pixels(surface->surface.bitmap);
        return s.str();
    }
};

TEST(GdiTest, EveryFunctionRefusesAHandleThatNamesNothingAndChangesNothing) {
    SurfaceDc screen(2, 1, kKey, kRed);
    screen.set(0, 0, RGB(1, 2, 3));
    screen.set(1, 0, RGB(4, 5, 6));
    MemoryDc memory(screen.dc, 2, 1);
    // Gives the memory bitmap two known colours, so that a refused transfer which cleared or
    // changed it would be noticed.
    BitBlt(memory.dc, 0, 0, 2, 1, screen.dc, 0, 0, platform::SRCCOPY);
    World world{memory.dc, memory.bitmap, &screen};

    // These two are made only to be deleted, which leaves handle values that were once good. A
    // further bitmap is created afterwards, so the test also relies on a deleted handle not being
    // given out again at once.
    const HDC deleted_dc = CreateCompatibleDC(0);
    const HBITMAP deleted_bitmap = CreateCompatibleBitmap(screen.dc, 1, 1);
    ASSERT_NE(DeleteDC(deleted_dc), 0);
    ASSERT_NE(DeleteObject(deleted_bitmap), 0);
    HBITMAP spare = CreateCompatibleBitmap(screen.dc, 1, 1);  // free, for calls that need a good bitmap

    struct Bad {
        const char* name;
        std::uint32_t as_dc;      // a value passed where a DC is wanted
        std::uint32_t as_bitmap;  // and where a bitmap is wanted
    };
    // The last case passes live handles in the wrong place, a bitmap as a context and a context as
    // a bitmap. It fails if a function checks that a handle exists but not what it names.
    const Bad bads[] = {
        {"zero", 0, 0},
        {"never issued", 0xFFFFFFF0u, 0xFFFFFFF0u},
        {"deleted", deleted_dc, deleted_bitmap},
        {"the other kind", memory.bitmap, memory.dc},
    };
    const std::string before = world.state();
    for (const Bad& bad : bads) {
        SCOPED_TRACE(bad.name);
        // The calls return different handle and result types, and the wrappers bring them to one,
        // with 0 as the refusal in each. They capture `bad` by reference and so must run within
        // this turn of the loop.
        const std::vector<std::pair<const char*, std::function<std::uint32_t()>>> calls = {
            {"CreateCompatibleBitmap", [&] { return CreateCompatibleBitmap(bad.as_dc, 2, 2); }},
            {"SelectObject(bad dc)", [&] { return SelectObject(bad.as_dc, spare); }},
            {"SelectObject(bad bitmap)", [&] { return SelectObject(memory.dc, bad.as_bitmap); }},
            {"BitBlt(bad target)", [&] { return BitBlt(bad.as_dc, 0, 0, 2, 1, screen.dc, 0, 0, platform::SRCCOPY); }},
            {"BitBlt(bad source)", [&] { return BitBlt(screen.dc, 0, 0, 2, 1, bad.as_dc, 0, 0, platform::SRCCOPY); }},
            {"BitBlt(bad source into memory)",
             [&] { return BitBlt(memory.dc, 0, 0, 2, 1, bad.as_dc, 0, 0, platform::NOTSRCCOPY); }},
            {"DeleteDC", [&] { return static_cast<std::uint32_t>(DeleteDC(bad.as_dc)); }},
            {"DeleteObject", [&] { return static_cast<std::uint32_t>(DeleteObject(bad.as_bitmap)); }},
        };
        for (const auto& [name, call] : calls) {
            EXPECT_EQ(call(), 0u) << name;
            // The state is compared after each call and not once at the end, so that the function
            // to blame is named.
            EXPECT_EQ(world.state(), before) << name << " changed something";
        }
        if (bad.as_dc != 0) {  // 0 is the screen here, a valid reference
            EXPECT_EQ(CreateCompatibleDC(bad.as_dc), 0u) << "CreateCompatibleDC";
            EXPECT_EQ(world.state(), before) << "CreateCompatibleDC changed something";
        }
        // The colour functions cannot answer 0 for a bad handle, since 0 is black, a valid colour.
        // They return CLR_INVALID instead.
        EXPECT_EQ(hex(SetBkColor(bad.as_dc, kWhite)), hex(CLR_INVALID)) << "SetBkColor";
        EXPECT_EQ(hex(GetBkColor(bad.as_dc)), hex(CLR_INVALID)) << "GetBkColor";
        EXPECT_EQ(hex(SetTextColor(bad.as_dc, kWhite)), hex(CLR_INVALID)) << "SetTextColor";
        EXPECT_EQ(hex(GetTextColor(bad.as_dc)), hex(CLR_INVALID)) << "GetTextColor";
        EXPECT_EQ(world.state(), before) << "a colour setter changed something";
    }

    // The spare bitmap was never taken by the refused SelectObject calls.
    const HDC probe = CreateCompatibleDC(0);
    // A bitmap can be in one context at a time, so this selection would return 0 if an earlier
    // call had kept the spare one.
    const HGDIOBJ stock = SelectObject(probe, spare);
    EXPECT_NE(stock, 0u) << "spare was left selected somewhere";
    SelectObject(probe, stock);
    DeleteDC(probe);
    DeleteObject(spare);
}

TEST(GdiTest, BitBltRefusesNegativeSizesAndUnknownOperations) {
    SurfaceDc source(2, 1);
    source.surface.bitmap.fill(kRed);
    SurfaceDc target(2, 1);
    struct Case {
        const char* name;
        std::int32_t w, h;
        std::uint32_t rop;
    };
    // Each case has one wrong argument. The first two pair a good operation with a negative side,
    // and the last two a good size with an operation that is not accepted, so the refusal has a
    // single cause.
    const Case cases[] = {
        {"negative width", -1, 1, platform::SRCCOPY},
        {"negative height", 2, -1, platform::SRCCOPY},
        {"a brush operation (PATCOPY)", 2, 1, 0x00F00021},
        {"bits above the operation", 2, 1, 0x01CC0020},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BitBlt(target.dc, 0, 0, c.w, c.h, source.dc, 0, 0, c.rop), 0) << c.name;
        EXPECT_EQ(pixels(target.surface.bitmap), pixels(2, 1, {kUntouched, kUntouched})) << c.name;
    }
}

TEST(GdiTest, ASelectedBitmapCannotBeDeleted) {
    const std::size_t before = live_objects();
    const HDC dc = CreateCompatibleDC(0);
    const HBITMAP bm = CreateCompatibleBitmap(dc, 2, 1);
    const HGDIOBJ stock = SelectObject(dc, bm);
    EXPECT_EQ(DeleteObject(bm), 0) << "deleted while selected";
    // The context and the bitmap are the two. A refused deletion must not lower the count.
    EXPECT_EQ(live_objects(), before + 2);
    // It still works: a copy into it and out of it round-trips.
    SurfaceDc source(2, 1);
    // The source's background is white by default, so white becomes 1 and red becomes 0, which
    // contents() shows as white and black.
    source.set(0, 0, kWhite);
    source.set(1, 0, kRed);
    EXPECT_NE(BitBlt(dc, 0, 0, 2, 1, source.dc, 0, 0, platform::SRCCOPY), 0);
    EXPECT_EQ(contents(dc, 2, 1), pixels(2, 1, {kWhite, kBlack}));

    // Once the stock bitmap is back, the deletion refused above succeeds. Deleting again must
    // return 0, because the handle no longer names anything.
    EXPECT_EQ(SelectObject(dc, stock), bm);
    EXPECT_NE(DeleteObject(bm), 0);
    EXPECT_EQ(DeleteObject(bm), 0) << "deleted twice";
    EXPECT_NE(DeleteDC(dc), 0);
    EXPECT_EQ(DeleteDC(dc), 0) << "deleted twice";
    EXPECT_EQ(live_objects(), before);
}

TEST(GdiTest, ASurfaceContextIsNotDeletedOrGivenABitmap) {
    const std::size_t before = live_objects();
    // The surface is registered by hand and not through SurfaceDc, because the test has to
    // unregister it halfway and then ask the old handle for its colour.
    TestSurface surface(2, 1);
    const HDC dc = register_surface_dc(&surface, kKey, kRed);
    EXPECT_EQ(live_objects(), before) << "surface contexts are not counted";
    EXPECT_EQ(DeleteDC(dc), 0);
    EXPECT_EQ(hex(GetBkColor(dc)), hex(kKey)) << "the refused DeleteDC freed it";

    // Making a bitmap to match a surface context is allowed; selecting one into it is not, since
    // it draws on the surface's own bitmap.
    const HBITMAP bm = CreateCompatibleBitmap(dc, 1, 1);
    EXPECT_EQ(SelectObject(dc, bm), 0u);
    EXPECT_NE(DeleteObject(bm), 0) << "the refused SelectObject left it selected";

    // Must come before `surface` goes out of scope, as the context holds a pointer to it.
    unregister_surface_dc(dc);
    EXPECT_EQ(hex(GetBkColor(dc)), hex(CLR_INVALID)) << "an unregistered context still answers";
    EXPECT_EQ(live_objects(), before);
}

TEST(GdiTest, LiveObjectsCountsWhatAProgramMadeAndHasNotFreed) {
    const std::size_t start = live_objects();
    const HDC a = CreateCompatibleDC(0);
    EXPECT_EQ(live_objects(), start + 1);
    // Any good context may serve as the reference, not just 0, and the new one is counted like the
    // first.
    const HDC b = CreateCompatibleDC(a);
    const HBITMAP x = CreateCompatibleBitmap(a, 3, 3);
    const HBITMAP y = CreateCompatibleBitmap(b, 1, 1);
    EXPECT_EQ(live_objects(), start + 4);
    const HGDIOBJ stock = SelectObject(a, x);
    EXPECT_EQ(live_objects(), start + 4) << "selection makes nothing";
    // Two contexts and two bitmaps made four. Deleting `b` and y, which was never selected, leaves
    // `a` and x.
    EXPECT_NE(DeleteDC(b), 0);
    EXPECT_NE(DeleteObject(y), 0);
    EXPECT_EQ(live_objects(), start + 2);
    // The stock bitmap is not selected in `a` at this point, as x is, so the call is not refused
    // for that reason. It reports success while the count and the bitmap stay as they are.
    EXPECT_NE(DeleteObject(stock), 0) << "deleting a stock object is allowed and does nothing";
    EXPECT_EQ(live_objects(), start + 2);
    // This uses the stock handle after it was "deleted", and it also frees x, which could not be
    // deleted while selected.
    SelectObject(a, stock);
    EXPECT_NE(DeleteObject(x), 0);
    EXPECT_NE(DeleteDC(a), 0);
    EXPECT_EQ(live_objects(), start);

    // The stock bitmap survived being "deleted": a new context still has it.
    const HDC c = CreateCompatibleDC(0);
    // Selecting what is already selected returns the same handle, so this shows that the new
    // context began with that very stock bitmap.
    EXPECT_EQ(SelectObject(c, stock), stock);
    DeleteDC(c);
    EXPECT_EQ(live_objects(), start);
}

TEST(GdiTest, CreateCompatibleBitmapRefusesNonPositiveAndAbsurdSizes) {
    const HDC dc = CreateCompatibleDC(0);
    SurfaceDc screen(1, 1);
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t w, h;
    };
    // 32769 is one past the largest side. 32768 x 32768 and 20000 x 20000 have allowed sides but
    // too large an area, about 1074 and 400 million pixels. kMin is included because its negation
    // does not fit in 32 bits.
    const Case refused[] = {{0, 1},       {1, 0},        {0, 0},           {-1, 5},          {5, -1},
                            {kMin, 1},    {1, kMin},     {kMax, kMax},     {kMax, 1},        {32769, 1},
                            {1, 32769},   {32768, 32768}, {20000, 20000}};
    const std::size_t before = live_objects();
    // Both kinds of reference are tried, so the limits are checked for monochrome and for colour
    // bitmaps. The refusal is a returned 0 here, where the Bitmap constructor throws.
    for (const HDC like : {dc, screen.dc})
        for (const Case& c : refused) {
            EXPECT_EQ(CreateCompatibleBitmap(like, c.w, c.h), 0u) << c.w << " x " << c.h;
            EXPECT_EQ(live_objects(), before) << c.w << " x " << c.h;
        }
    // The largest side is still allowed.
    const HBITMAP wide = CreateCompatibleBitmap(screen.dc, 32768, 1);
    EXPECT_NE(wide, 0u);
    EXPECT_NE(DeleteObject(wide), 0);
    DeleteDC(dc);
}

}  // namespace
