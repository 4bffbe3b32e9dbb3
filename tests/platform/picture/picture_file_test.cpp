// The picture loader: every layout of bitmap file that SDL reads decodes to
// exactly the pixels it holds; every broken file is refused with the right
// error number and a message that names the file and its fault; and no
// header's claim makes SDL allocate before the claim has been checked.

#include "platform/picture/picture_file.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/error.h"
#include "platform/picture/bmp_header.h"
#include "platform/picture/picture.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/temp_folder.h"

namespace test_support {
// Names a layout in test output instead of its bytes.
void PrintTo(const BmpOptions& options, std::ostream* out) { *out << describe(options); }
}  // namespace test_support

namespace {

namespace fs = std::filesystem;
using platform::Bitmap;
using platform::Color;
using platform::ErrorNumber;
using platform::RGB;
using platform::RuntimeError;
using Bytes = std::vector<std::uint8_t>;
using namespace test_support;

// ---------------------------------------------------------------------------
// Fixtures

// 5 x 3, so that every depth needs row padding, with eleven colours whose
// channels 16-bit pixels keep exactly (white among them). Row 0 has a run of
// three, row 1 five different pixels (RLE absolute mode), row 2 two pairs.
Bitmap colour_image() {
    const Color white = RGB(255, 255, 255), red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
    const Color rows[3][5] = {
        {white, white, white, red, RGB(0x08, 0x10, 0x18)},
        {RGB(0, 0, 0), RGB(0x18, 0xFF, 0x08), blue, green, RGB(0xFF, 0x10, 0xFF)},
        {RGB(255, 255, 0), RGB(255, 255, 0), RGB(0, 255, 255), RGB(0x10, 0x10, 0x10), RGB(0x10, 0x10, 0x10)},
    };
    Bitmap b(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) b.set_pixel(x, y, rows[y][x]);
    return b;
}

// Two colours for 1-bit files, in a pattern no flipped row or bit order keeps.
Bitmap two_colour_image() {
    Bitmap b(5, 3);
    b.fill(RGB(255, 255, 255));
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {4, 0}, {2, 1}, {0, 2}, {3, 2}})
        b.set_pixel(x, y, RGB(0x18, 0x08, 0xFF));
    return b;
}

Bitmap image_for(const BmpOptions& o) {
    return o.encoding == BmpEncoding::Index1 ? two_colour_image() : colour_image();
}

// Where `got` differs from `want`, or "" when it does not.
std::string difference(const Bitmap& got, const Bitmap& want) {
    std::ostringstream s;
    if (got.width() != want.width() || got.height() != want.height()) {
        s << "size " << got.width() << " x " << got.height() << ", expected " << want.width() << " x " << want.height();
        return s.str();
    }
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.row32(y)[x] != want.row32(y)[x]) {
                s << "at (" << x << ", " << y << ") got 0x" << std::hex << platform::value_of(got.row32(y)[x])
                  << ", expected 0x" << platform::value_of(want.row32(y)[x]);
                return s.str();
            }
    return "";
}

// Counts what SDL allocates while the meter lives. SDL takes its memory with
// SDL_malloc and friends, not operator new (so counting new would see
// nothing), and SDL_SetMemoryFunctions routes those through functions of our
// own: that is where an absurd header's gigabytes would be asked for. So the
// meter shows whether SDL was reached at all, and the most it held at once,
// exactly and without a child process or an address-space limit (which a
// sanitizer build could not run under). The counting functions forward to
// the ones SDL had, so blocks allocated before or freed after stay valid.
class SdlAllocationMeter {
public:
    SdlAllocationMeter() {
        SDL_GetMemoryFunctions(&state().malloc, &state().calloc, &state().realloc, &state().free);
        state().reset();
        SDL_SetMemoryFunctions(counting_malloc, counting_calloc, counting_realloc, counting_free);
    }
    ~SdlAllocationMeter() { SDL_SetMemoryFunctions(state().malloc, state().calloc, state().realloc, state().free); }
    SdlAllocationMeter(const SdlAllocationMeter&) = delete;
    SdlAllocationMeter& operator=(const SdlAllocationMeter&) = delete;

    std::size_t calls() const { return state().calls; }
    std::size_t peak_bytes() const { return state().peak; }

private:
    struct State {
        SDL_malloc_func malloc = nullptr;
        SDL_calloc_func calloc = nullptr;
        SDL_realloc_func realloc = nullptr;
        SDL_free_func free = nullptr;
        std::mutex lock;
        std::unordered_map<void*, std::size_t> live;  // blocks allocated while metering
        std::size_t calls = 0, held = 0, peak = 0;

        void reset() { live.clear(), calls = held = peak = 0; }
        void add(void* p, std::size_t size) {
            std::lock_guard guard(lock);
            ++calls;
            if (p == nullptr) return;
            live[p] = size;
            held += size;
            peak = std::max(peak, held);
        }
        void remove(void* p) {
            std::lock_guard guard(lock);
            if (auto it = live.find(p); it != live.end()) held -= it->second, live.erase(it);
        }
    };
    static State& state() {
        static State s;
        return s;
    }
    static void* SDLCALL counting_malloc(size_t size) {
        void* p = state().malloc(size);
        state().add(p, size);
        return p;
    }
    static void* SDLCALL counting_calloc(size_t n, size_t size) {
        void* p = state().calloc(n, size);
        state().add(p, n * size);
        return p;
    }
    static void* SDLCALL counting_realloc(void* old, size_t size) {
        state().remove(old);
        void* p = state().realloc(old, size);
        state().add(p, size);
        return p;
    }
    static void SDLCALL counting_free(void* p) {
        state().remove(p);
        state().free(p);
    }
};

// ---------------------------------------------------------------------------
// Every layout decodes to exactly its pixels

std::vector<BmpOptions> good_layouts() {
    const BmpHeader headers[] = {BmpHeader::Core12, BmpHeader::Info40, BmpHeader::V2_52, BmpHeader::V3_56,
                                 BmpHeader::Os2_64, BmpHeader::V4_108, BmpHeader::V5_124};
    const BmpEncoding encodings[] = {BmpEncoding::Index1, BmpEncoding::Index4,      BmpEncoding::Index8,
                                     BmpEncoding::Rle4,   BmpEncoding::Rle8,        BmpEncoding::Rgb16,
                                     BmpEncoding::Bitfields16, BmpEncoding::Rgb24, BmpEncoding::Rgb32,
                                     BmpEncoding::Bitfields32};
    std::vector<BmpOptions> all;
    // Every pairing the format has: a core header holds neither compression
    // nor top-down rows, an OS/2 header no bit fields, RLE rows are bottom-up.
    for (BmpHeader h : headers)
        for (BmpEncoding e : encodings)
            for (RowOrder order : {RowOrder::BottomUp, RowOrder::TopDown}) {
                const bool rle = e == BmpEncoding::Rle4 || e == BmpEncoding::Rle8;
                const bool fields = e == BmpEncoding::Bitfields16 || e == BmpEncoding::Bitfields32;
                if (h == BmpHeader::Core12 && (rle || fields || order == RowOrder::TopDown)) continue;
                if (h == BmpHeader::Os2_64 && fields) continue;
                if (rle && order == RowOrder::TopDown) continue;
                all.push_back({h, e, order});
            }
    // Masks other than the defaults, and alpha that must not reach the colours.
    const ChannelMasks rgba{0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF};
    const ChannelMasks argb1555{0x7C00, 0x03E0, 0x001F, 0x8000};
    all.push_back({BmpHeader::Info40, BmpEncoding::Bitfields16, RowOrder::BottomUp, kMasks565});
    all.push_back({BmpHeader::V3_56, BmpEncoding::Bitfields16, RowOrder::TopDown, kMasks565});
    all.push_back({BmpHeader::V5_124, BmpEncoding::Bitfields16, RowOrder::BottomUp, kMasks565});
    all.push_back({BmpHeader::V4_108, BmpEncoding::Bitfields16, RowOrder::BottomUp, argb1555, 0xFF});
    all.push_back({BmpHeader::Info40, BmpEncoding::Bitfields32, RowOrder::BottomUp, kMasksXbgr});
    all.push_back({BmpHeader::V4_108, BmpEncoding::Bitfields32, RowOrder::BottomUp, rgba, 0x80});
    all.push_back({BmpHeader::V3_56, BmpEncoding::Bitfields32, RowOrder::BottomUp, kMasksArgb, 0x80});
    all.push_back({BmpHeader::V4_108, BmpEncoding::Bitfields32, RowOrder::TopDown, kMasksArgb, 0x00});
    all.push_back({BmpHeader::V5_124, BmpEncoding::Bitfields32, RowOrder::BottomUp, kMasksArgb, 0xFF});
    all.push_back({BmpHeader::V4_108, BmpEncoding::Bitfields32, RowOrder::BottomUp,
                   ChannelMasks{0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, 0x80});  // 10-bit channels
    all.push_back({BmpHeader::Info40, BmpEncoding::Rgb32, RowOrder::BottomUp, std::nullopt, 0x80});
    all.push_back({BmpHeader::V5_124, BmpEncoding::Rgb32, RowOrder::TopDown, std::nullopt, 0xFF});
    return all;
}

class GoodLayout : public testing::TestWithParam<BmpOptions> {};

TEST_P(GoodLayout, DecodesToExactlyItsPixels) {
    const Bitmap image = image_for(GetParam());
    const Bitmap got = platform::decode_bitmap(build_bmp(image, GetParam()), "good.bmp");
    EXPECT_EQ(difference(got, image), "");
    EXPECT_FALSE(got.is_mono());
}

INSTANTIATE_TEST_SUITE_P(PictureFile, GoodLayout, testing::ValuesIn(good_layouts()),
                         [](const testing::TestParamInfo<BmpOptions>& info) { return describe(info.param); });

// Pictures of more than about a quarter of a million pixels are decoded a
// band of rows at a time. A picture of 1101 x 250 takes two bands of unequal
// height (238 and 12 rows); its pattern repeats every 3 rows and 5 columns,
// and 238 is no multiple of 3, so a band put in the wrong place, in the
// wrong order or upside down shows.
Bitmap larger_than_a_band(const Bitmap& tile) {
    Bitmap b(1101, 250);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) b.set_pixel(x, y, tile.pixel(x % tile.width(), y % tile.height()));
    return b;
}

// ---------------------------------------------------------------------------
// Bit fields in any layout whose channels are unbroken runs of bits

// The 8-bit value an n-bit channel value v stands for: v * 255 / (2^n - 1),
// rounded down.
int widened(std::uint32_t pixel, std::uint32_t mask) {
    const int shift = std::countr_zero(mask);
    const std::uint64_t max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

// What a file stores for `c` under masks `m`: each channel's top bits, or for
// a channel wider than 8 bits the 8 bits followed by zeros, as build_bmp
// writes it.
std::uint32_t stored(Color c, const ChannelMasks& m) {
    auto channel = [](int v, std::uint32_t mask) -> std::uint32_t {
        const int width = std::popcount(mask);
        const auto value = static_cast<std::uint32_t>(v);
        return ((width >= 8 ? value << (width - 8) : value >> (8 - width)) << std::countr_zero(mask)) & mask;
    };
    return channel(platform::red_of(c), m.red) | channel(platform::green_of(c), m.green) |
           channel(platform::blue_of(c), m.blue);
}

// Every channel value of 8 bits once, in a 16 x 16 picture, the three
// channels in different orders so that no two share a value at any pixel.
Bitmap every_channel_value() {
    return make_bitmap(16, 16, [](int x, int y) {
        const int v = y * 16 + x;
        return RGB(v, 255 - v, (v * 7 + 3) % 256);
    });
}

struct MaskLayout {
    const char* name;
    BmpOptions options;
};

const MaskLayout kMaskLayouts[] = {
    // The masks of BMP Suite's rgb32bf.bmp, which SDL has no format for.
    {"Rgb32bfMasks", {BmpHeader::Info40, BmpEncoding::Bitfields32, RowOrder::BottomUp, ChannelMasks{0xFF000000, 0x00000FF0, 0x00FF0000, 0}}},
    {"Rgb32bfMasksV5TopDown", {BmpHeader::V5_124, BmpEncoding::Bitfields32, RowOrder::TopDown, ChannelMasks{0xFF000000, 0x00000FF0, 0x00FF0000, 0}}},
    {"FourBitChannels16", {BmpHeader::Info40, BmpEncoding::Bitfields16, RowOrder::BottomUp, ChannelMasks{0x0F00, 0x00F0, 0x000F, 0}}},
    {"OneBitChannels16", {BmpHeader::V3_56, BmpEncoding::Bitfields16, RowOrder::BottomUp, ChannelMasks{0x0004, 0x0002, 0x0001, 0x8000}}},
    {"Wide11_11_10", {BmpHeader::V4_108, BmpEncoding::Bitfields32, RowOrder::BottomUp, ChannelMasks{0xFFE00000, 0x001FFC00, 0x000003FF, 0}}},
    {"SixteenBitGreen32", {BmpHeader::Info40, BmpEncoding::Bitfields32, RowOrder::TopDown, ChannelMasks{0x000000FF, 0x00FFFF00, 0xFF000000, 0}}},
    {"Swapped565", {BmpHeader::V2_52, BmpEncoding::Bitfields16, RowOrder::BottomUp, ChannelMasks{0x001F, 0x07E0, 0xF800, 0}}},
};

void PrintTo(const MaskLayout& l, std::ostream* out) { *out << l.name; }

class MaskLayoutTest : public testing::TestWithParam<MaskLayout> {};

TEST_P(MaskLayoutTest, EveryChannelValueDecodesByTheWideningRule) {
    const BmpOptions& o = GetParam().options;
    const Bitmap image = every_channel_value();
    const ChannelMasks& m = *o.masks;
    const Bitmap want = make_bitmap(16, 16, [&](int x, int y) {
        const std::uint32_t v = stored(image.pixel(x, y), m);
        return RGB(widened(v, m.red), widened(v, m.green), widened(v, m.blue));
    });
    for (const bool from_file : {false, true}) {
        SCOPED_TRACE(from_file ? "read from a file" : "decoded from memory");
        const Bytes bytes = build_bmp(image, o);
        TempFolder dir;
        const Bitmap got = from_file ? platform::read_bitmap_file(dir.write("fields.bmp", bytes))
                                     : platform::decode_bitmap(bytes, "fields.bmp");
        EXPECT_EQ(difference(got, want), "");
    }
}

// Masks of whole bytes lose nothing: rgb32bf's layout gives back the picture.
TEST(PictureFile, ByteWideChannelsInAnyPlaceGiveBackThePictureExactly) {
    const Bitmap image = every_channel_value();
    EXPECT_EQ(difference(platform::decode_bitmap(build_bmp(image, kMaskLayouts[0].options), "rgb32bf.bmp"), image), "");
}

// Alpha bit fields: four masks after a 40-byte header (or the header's own
// from V3 on), and the alpha bits never reach the colours.
TEST(PictureFile, AlphaBitFieldsDecodeAndTheirAlphaIsReadPast) {
    const Bitmap image = colour_image();
    const struct {
        BmpHeader header;
        BmpEncoding encoding;
        ChannelMasks masks;
    } cases[] = {
        {BmpHeader::Info40, BmpEncoding::Bitfields32, kMasksArgb},
        {BmpHeader::Info40, BmpEncoding::Bitfields16, ChannelMasks{0x7C00, 0x03E0, 0x001F, 0x8000}},
        {BmpHeader::V5_124, BmpEncoding::Bitfields32, ChannelMasks{0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}},
    };
    for (const auto& c : cases) {
        BmpOptions o{c.header, c.encoding, RowOrder::BottomUp, c.masks, 0xA5};
        o.alpha_bit_fields = true;
        SCOPED_TRACE(describe(o));
        EXPECT_EQ(difference(platform::decode_bitmap(build_bmp(image, o), "alpha.bmp"), image), "");
    }
}

// A picture of our own decoding larger than a band is read band by band,
// each band in its place.
TEST(PictureFile, OwnDecodingOfALargePictureKeepsEveryBandInPlace) {
    for (const RowOrder order : {RowOrder::BottomUp, RowOrder::TopDown}) {
        const Bitmap image = larger_than_a_band(every_channel_value());
        BmpOptions o = kMaskLayouts[0].options;
        o.order = order;
        TempFolder dir;
        const Bitmap got = platform::read_bitmap_file(dir.write("large.bmp", build_bmp(image, o)));
        EXPECT_EQ(difference(got, image), "") << (order == RowOrder::TopDown ? "top-down" : "bottom-up");
    }
}

INSTANTIATE_TEST_SUITE_P(PictureFile, MaskLayoutTest, testing::ValuesIn(kMaskLayouts),
                         [](const testing::TestParamInfo<MaskLayout>& info) { return std::string(info.param.name); });

std::vector<BmpOptions> uncompressed_layouts() {
    std::vector<BmpOptions> all;
    for (const BmpOptions& o : good_layouts())
        if (o.encoding != BmpEncoding::Rle4 && o.encoding != BmpEncoding::Rle8) all.push_back(o);
    return all;
}

class LargeLayout : public testing::TestWithParam<BmpOptions> {};

TEST_P(LargeLayout, DecodesBandByBandToExactlyItsPixels) {
    const Bitmap image = larger_than_a_band(image_for(GetParam()));
    const std::vector<std::uint8_t> bytes = build_bmp(image, GetParam());
    EXPECT_EQ(difference(platform::decode_bitmap(bytes, "large.bmp"), image), "") << "from memory";
    TempFolder dir;
    EXPECT_EQ(difference(platform::read_bitmap_file(dir.write("large.bmp", bytes)), image), "") << "from a file";
}

INSTANTIATE_TEST_SUITE_P(PictureFile, LargeLayout, testing::ValuesIn(uncompressed_layouts()),
                         [](const testing::TestParamInfo<BmpOptions>& info) { return describe(info.param); });

// A file cut inside its later bands is refused like any other short file.
TEST(PictureFile, ALargeFileCutShortIsRefused) {
    std::vector<std::uint8_t> bytes = build_bmp(larger_than_a_band(colour_image()), {});
    bytes.resize(bytes.size() - 100);
    TempFolder dir;
    const std::string path = dir.write("cut.bmp", bytes);
    try {
        platform::read_bitmap_file(path);
        ADD_FAILURE() << "a cut file loaded";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::InvalidPicture);
        EXPECT_NE(std::string(e.what()).find("cut short"), std::string::npos) << e.what();
    }
}

// Runs longer than one RLE run can hold (255 pixels) are split by the
// encoder and joined again by the decoder.
TEST(PictureFile, RleRunsLongerThanOneRunDecode) {
    Bitmap image(300, 2);
    image.fill_rect({0, 0, 300, 1}, RGB(255, 255, 255));
    image.fill_rect({0, 1, 150, 1}, RGB(255, 0, 0));
    image.fill_rect({150, 1, 150, 1}, RGB(0, 0, 255));
    for (BmpEncoding e : {BmpEncoding::Rle4, BmpEncoding::Rle8}) {
        const BmpOptions o{BmpHeader::Info40, e};
        EXPECT_EQ(difference(platform::decode_bitmap(build_bmp(image, o), "long.bmp"), image), "") << describe(o);
    }
}

TEST(PictureFile, ReadsAFileFromDisk) {
    TempFolder dir;
    const Bitmap image = colour_image();
    const std::string path = dir.write("world.bmp", build_bmp(image, {BmpHeader::Info40, BmpEncoding::Rgb24}));
    EXPECT_EQ(difference(platform::read_bitmap_file(path), image), "");
}

// A name the user gives is the host's: LoadPictureFile reads it as it is,
// where LoadPicture takes "\\" for the system's separator.
TEST(PictureFile, LoadPictureFileReadsTheNameAsGiven) {
    TempFolder dir;
    const Bitmap image = colour_image();
    const std::string path = dir.write("my\\ship.bmp", build_bmp(image, {BmpHeader::Info40, BmpEncoding::Rgb24}));
    const platform::Picture picture = platform::LoadPictureFile(path);
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(difference(*picture.bitmap(), image), "");
    try {
        platform::LoadPicture(path);
        ADD_FAILURE() << "LoadPicture read " << path << " as it is";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.file(), dir.path() + "/my/ship.bmp");
        EXPECT_EQ(e.number(), ErrorNumber::FileNotFound);
    }
}

// What the check reports of a file it accepts is what a caller (or a fuzzer)
// may rely on.
TEST(PictureFile, CheckReportsTheLayoutItAccepts) {
    const Bytes bytes = build_bmp(colour_image(), {BmpHeader::V4_108, BmpEncoding::Index4, RowOrder::TopDown});
    const platform::bmp::HeaderCheck check = platform::bmp::check_bmp_header(bytes);
    ASSERT_TRUE(check.layout) << check.fault;
    const platform::bmp::Layout& l = *check.layout;
    EXPECT_EQ(l.width, 5);
    EXPECT_EQ(l.height, 3);
    EXPECT_TRUE(l.top_down);
    EXPECT_EQ(l.bits_per_pixel, 4);
    EXPECT_EQ(l.compression, platform::bmp::Compression::None);
    EXPECT_EQ(l.info_size, 108u);
    EXPECT_EQ(l.colours, 11u);
    EXPECT_EQ(l.pixel_offset, 14u + 108u + 11u * 4u);
    EXPECT_TRUE(check.fault.empty());
}

// ---------------------------------------------------------------------------
// Broken files are refused with the right number and a clear message

Bytes good24() { return build_bmp(colour_image(), {BmpHeader::Info40, BmpEncoding::Rgb24}); }
Bytes good8() { return build_bmp(colour_image(), {BmpHeader::Info40, BmpEncoding::Index8}); }
Bytes good_rle8() { return build_bmp(colour_image(), {BmpHeader::Info40, BmpEncoding::Rle8}); }

Bytes with16(Bytes b, std::size_t at, std::uint16_t v) { return put_le16(b, at, v), b; }
Bytes with32(Bytes b, std::size_t at, std::uint32_t v) { return put_le32(b, at, v), b; }
Bytes cut(Bytes b, std::size_t size) { return b.resize(size), b; }
Bytes with_masks(BmpEncoding e, ChannelMasks m) { return build_bmp(colour_image(), {BmpHeader::Info40, e, {}, m}); }
std::uint32_t negative(std::int32_t v) { return static_cast<std::uint32_t>(v); }

struct BadFile {
    const char* name;
    std::function<Bytes()> bytes;
    std::vector<std::string> words;  // each must appear in the message
    bool reaches_sdl = false;        // our check passes it; SDL itself finds the fault
};

std::vector<BadFile> bad_files() {
    using namespace bmp_field;
    return {
        {"Empty", [] { return Bytes{}; }, {"the file is empty"}},
        {"TruncatedFileHeader", [] { return cut(good24(), 10); }, {"cut short", "18 bytes", "only 10 bytes"}},
        {"TruncatedInfoHeader", [] { return cut(good24(), 30); }, {"cut short", "needs 54 bytes", "only 30 bytes"}},
        {"TruncatedMasks", [] { return cut(with_masks(BmpEncoding::Bitfields16, kMasks565), 60); },
         {"cut short", "needs 66 bytes"}},
        {"TruncatedPixelRows", [] { return cut(good24(), good24().size() - 5); },
         {"cut short", "pixel rows need 48 bytes but only 43 follow the header"}},
        {"WrongSignature", [] { auto b = good24(); b[0] = 'P', b[1] = 'K'; return b; },
         {"not a bitmap file", "\"BM\""}},
        {"UnknownHeaderSize", [] { return with32(good24(), kInfoSize, 16); }, {"unknown kind", "16 bytes"}},
        {"HeaderSizeBetweenKnownOnes", [] { return with32(good24(), kInfoSize, 44); }, {"unknown kind", "44 bytes"}},
        {"ZeroPlanes", [] { return with16(good24(), kPlanes, 0); }, {"0 colour planes", "exactly 1"}},
        {"UnknownDepth", [] { return with16(good24(), kBitCount, 7); }, {"7 bits per pixel"}},
        {"TwoBitDepth", [] { return with16(good8(), kBitCount, 2); }, {"2 bits per pixel"}},
        {"Rle8WithTwentyFourBits", [] { return with32(good24(), kCompression, 1); },
         {"RLE8", "does not go with 24 bits per pixel"}},
        {"Rle4WithEightBits", [] { return with32(good8(), kCompression, 2); }, {"RLE4", "8 bits per pixel"}},
        {"BitFieldsWithEightBits", [] { return with32(good8(), kCompression, 3); }, {"bit fields", "8 bits"}},
        {"Jpeg", [] { return with32(good24(), kCompression, 4); }, {"JPEG", "cannot read"}},
        {"Os2Huffman",
         [] { return with32(build_bmp(colour_image(), {BmpHeader::Os2_64, BmpEncoding::Rgb24}), kCompression, 3); },
         {"Huffman", "cannot read"}},
        {"ZeroWidth", [] { return with32(good24(), kWidth, 0); }, {"width is 0 pixels"}},
        {"NegativeWidth", [] { return with32(good24(), kWidth, negative(-5)); }, {"width is -5 pixels"}},
        {"ZeroHeight", [] { return with32(good24(), kHeight, 0); }, {"height is 0 pixels"}},
        {"AbsurdDimensions", [] { return with32(with32(good24(), kWidth, 30000), kHeight, 30000); },
         {"30000 x 30000", "at most 16384 x 16384"}},
        {"OneSideTooLong", [] { return with32(with32(good24(), kWidth, 16385), kHeight, 1); },
         {"16385 x 1", "at most 16384 x 16384"}},
        {"TopDownTooTall", [] { return with32(good24(), kHeight, negative(-30000)); }, {"5 x 30000"}},
        {"HugeBehindCoreHeader",
         [] {
             auto b = build_bmp(colour_image(), {BmpHeader::Core12, BmpEncoding::Rgb24});
             return with16(with16(b, kCoreWidth, 0xFFFF), kCoreHeight, 0xFFFF);
         },
         {"65535 x 65535"}},
        {"LargeButWithinLimitsAndCutShort", [] { return with32(with32(good24(), kWidth, 16384), kHeight, 16384); },
         {"cut short", "pixel rows need 805306368 bytes"}},
        {"PixelOffsetPastTheEnd", [] { return with32(good24(), kPixelOffset, 5000); },
         {"byte 5000", "past the end of the file"}},
        {"PixelOffsetInsideTheHeader", [] { return with32(good24(), kPixelOffset, 20); },
         {"byte 20", "inside its header"}},
        {"PixelOffsetInsideTheColourTable", [] { return with32(good8(), kPixelOffset, 60); },
         {"byte 60", "colour table, which end at byte 98"}},
        {"ColourTablePastTheEnd", [] { return with32(good8(), kColoursUsed, 200); },
         {"cut short", "colour table of 200 colours"}},
        {"TooManyColours", [] { return with32(good8(), kColoursUsed, 300); }, {"300 colours", "at most 256"}},
        {"RleClaimingAHugeSize", [] { return with32(with32(good_rle8(), kWidth, 16384), kHeight, 16384); },
         {"run-length compressed", "can draw at most", "16384 x 16384"}},
        {"RleStoredTopDown", [] { return with32(good_rle8(), kHeight, negative(-3)); }, {"top-down"}},
        {"ZeroColourMask", [] { return with_masks(BmpEncoding::Bitfields32, {0, 0xFF00, 0xFF, 0}); },
         {"colour masks", "red 0x0", "unbroken run"}},
        {"OverlappingMasks", [] { return with_masks(BmpEncoding::Bitfields32, {0xFFFF00, 0xFF00, 0xFF, 0}); },
         {"colour masks", "apart from the others"}},
        {"BrokenMask", [] { return with_masks(BmpEncoding::Bitfields16, {0x7C00, 0x03E0, 0x0011, 0}); },
         {"colour masks", "unbroken"}},
        {"MaskBeyondSixteenBits", [] { return with_masks(BmpEncoding::Bitfields16, {0x7C0000, 0x03E0, 0x1F, 0}); },
         {"colour masks", "within 16 bits"}},
        {"RleWithoutItsEnd", [] { return cut(good_rle8(), good_rle8().size() - 2); },
         {"pixel data is cut short or broken", "(SDL: "}, true},
        {"IndexOutsideTheColourTable", [] { return with32(good8(), kColoursUsed, 1); },
         {"pixel data is cut short or broken", "(SDL: "}, true},
    };
}

void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }

class BadFileTest : public testing::TestWithParam<BadFile> {};

TEST_P(BadFileTest, IsRefusedNamingTheFileAndItsFault) {
    TempFolder dir;
    const std::string path = dir.write(std::string(GetParam().name) + ".bmp", GetParam().bytes());
    try {
        platform::read_bitmap_file(path);
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        const std::string message = e.what();
        EXPECT_EQ(e.number(), ErrorNumber::InvalidPicture) << message;
        EXPECT_EQ(message.rfind("Cannot load picture \"" + path + "\": ", 0), 0u) << message;
        for (const std::string& word : GetParam().words) EXPECT_NE(message.find(word), std::string::npos) << message;
    }
}

// The absurd claims above are the point of the check: whatever a header
// claims, SDL must not be asked for a byte until the claim has passed. Only
// faults that need the decoder itself may reach SDL.
TEST_P(BadFileTest, NeverReachesSdlUnlessOnlySdlCanTell) {
    const Bytes bytes = GetParam().bytes();
    SdlAllocationMeter meter;
    EXPECT_THROW(platform::decode_bitmap(bytes, "memory.bmp"), RuntimeError);
    if (GetParam().reaches_sdl)
        EXPECT_GT(meter.calls(), 0u);
    else
        EXPECT_EQ(meter.calls(), 0u) << "SDL allocated " << meter.peak_bytes() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(PictureFile, BadFileTest, testing::ValuesIn(bad_files()),
                         [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// The meter sees a good file's decoding, so its silence above means
// something; and a good file costs SDL about its decoded size, no more.
TEST(PictureFile, SdlAllocatesAboutTheDecodedSizeOfAGoodFile) {
    Bitmap image(200, 100);
    image.fill(RGB(0x10, 0x18, 0xFF));
    const Bytes bytes = build_bmp(image, {BmpHeader::Info40, BmpEncoding::Rgb32});
    SdlAllocationMeter meter;
    EXPECT_EQ(difference(platform::decode_bitmap(bytes, "good.bmp"), image), "");
    EXPECT_GT(meter.peak_bytes(), 200u * 100u * 4u);
    EXPECT_LT(meter.peak_bytes(), 200u * 100u * 4u + 64u * 1024u);
}

// An RLE picture may claim exactly the area its data could draw (it then
// decodes, mostly background), and not one pixel more; at that size SDL's
// allocation stays in proportion to the file.
TEST(PictureFile, RleAreaIsBoundedByItsData) {
    const Bytes base = good_rle8();
    const std::uint32_t offset = base[10] | base[11] << 8 | base[12] << 16 | base[13] << 24;
    const auto most = static_cast<std::uint32_t>(platform::bmp::max_rle_pixels(base.size() - offset));
    ASSERT_LE(most, 16384u);
    Bytes at_bound = with32(with32(base, bmp_field::kWidth, most), bmp_field::kHeight, 1);
    Bytes beyond = with32(at_bound, bmp_field::kWidth, most + 1);

    SdlAllocationMeter meter;
    const Bitmap decoded = platform::decode_bitmap(at_bound, "bound.bmp");
    EXPECT_EQ(decoded.width(), static_cast<int>(most));
    EXPECT_EQ(decoded.height(), 1);
    EXPECT_LT(meter.peak_bytes(), std::size_t{most} * 4 + 64 * 1024) << "for a file of " << at_bound.size() << " bytes";
    EXPECT_THROW(platform::decode_bitmap(beyond, "beyond.bmp"), RuntimeError);
}

TEST(PictureFile, DecodeNamesTheFileAsGiven) {
    try {
        platform::decode_bitmap(Bytes{'G', 'I', 'F'}, "pictures/ship01.bmp");
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot load picture \"pictures/ship01.bmp\": it is not a bitmap file "
                                         "(it does not begin with \"BM\")");
        EXPECT_EQ(e.number(), ErrorNumber::InvalidPicture);
    }
}

// ---------------------------------------------------------------------------
// Files that cannot be read at all

void expect_error(const std::string& path, ErrorNumber number, const std::string& words) {
    try {
        platform::read_bitmap_file(path);
        ADD_FAILURE() << "no error for " << path;
    } catch (const RuntimeError& e) {
        const std::string message = e.what();
        EXPECT_EQ(e.number(), number) << message;
        EXPECT_EQ(message.rfind("Cannot load picture \"" + path + "\": ", 0), 0u) << message;
        EXPECT_NE(message.find(words), std::string::npos) << message;
        EXPECT_EQ(e.file(), path) << "the error names the file it is about";
    }
}

TEST(PictureFile, MissingFileIsFileNotFound) {
    TempFolder dir;
    expect_error(dir.file("world.bmp"), ErrorNumber::FileNotFound, "the file does not exist");
    expect_error(dir.file("no-such-folder/world.bmp"), ErrorNumber::FileNotFound, "the file does not exist");
}

TEST(PictureFile, FolderIsPathFileAccess) {
    TempFolder dir;
    fs::create_directory(dir.file("world.bmp"));
    expect_error(dir.file("world.bmp"), ErrorNumber::PathFileAccess, "it is a folder, not a file");
}

// A named pipe would block a reader that opened it; it is refused unopened.
TEST(PictureFile, PipeIsPathFileAccess) {
    TempFolder dir;
    ASSERT_EQ(mkfifo(dir.file("world.bmp").c_str(), 0600), 0);
    expect_error(dir.file("world.bmp"), ErrorNumber::PathFileAccess, "not an ordinary file");
}

TEST(PictureFile, UnreadableFileIsPathFileAccess) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser from reading";
    TempFolder dir;
    const std::string path = dir.write("world.bmp", good24());
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    expect_error(path, ErrorNumber::PathFileAccess, "cannot be opened");
}

TEST(PictureFile, EmptyFileIsInvalidPicture) {
    TempFolder dir;
    expect_error(dir.write("world.bmp", {}), ErrorNumber::InvalidPicture, "the file is empty");
}

// A sparse file: it claims more than a gigabyte and occupies nothing, and it
// must be refused by its size before anything is read.
TEST(PictureFile, FileLongerThanAnyBitmapIsRefusedUnread) {
    TempFolder dir;
    const std::string path = dir.write("world.bmp", good24());
    fs::resize_file(path, platform::bmp::kMaxFileBytes + 1);
    expect_error(path, ErrorNumber::InvalidPicture, "more than any bitmap this program reads could need");
}

}  // namespace
