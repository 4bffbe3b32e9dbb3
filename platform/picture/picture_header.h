#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Pictures of the kinds people keep besides bitmap files: which kind a file
// is, by its first bytes, and the check of its header before a decoder sees
// it. Decoders allocate the picture a header claims before they read a
// pixel, so every claim is weighed first, as bitmap files' are: a picture
// that passes is at most 16384 x 16384 pixels, and no larger than its own
// bytes could describe at the most its kind can compress.
namespace platform::picture_header {

enum class Kind { Bmp, Png, Jpeg, Gif, Ico, Cur, Webp, Tiff, Qoi, Pnm, Pcx, Lbm };

// The kind's name as a person knows it ("PNG", "JPEG").
const char* kind_name(Kind kind);

// The kinds a file's first bytes say it is, or nothing when they name none
// this program reads.
std::optional<Kind> identify(std::span<const std::uint8_t> bytes);

// What a file that passed the check holds: its kind and every size that a
// decoder may give it (a GIF's first frame or its screen, an icon's
// entries), each within the limits.
struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};
struct Header {
    Kind kind = Kind::Png;
    std::vector<Size> sizes;  // never empty; the largest area first
};

// The verdict, as bitmap files have it: a header when the file may be
// decoded, otherwise what is wrong with it in words, to follow
// "Cannot load picture "<name>": ".
struct Check {
    std::optional<Header> header;
    std::string fault;
};

// Checks the header of the complete file `bytes` of a kind other than a
// bitmap file's. Reads only within `bytes`.
Check check_header(std::span<const std::uint8_t> bytes, Kind kind);

// The refusal of a file whose first bytes name no kind this program reads.
std::string unknown_kind_fault();

}  // namespace platform::picture_header
