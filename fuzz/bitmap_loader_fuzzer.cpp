// libFuzzer target for the picture loader: any bytes at all go through the
// header check and then, through decode_bitmap, through SDL's decoder and our
// conversion; bytes that begin as a picture of another kind (PNG, JPEG, GIF,
// ICO...) go through that kind's header check and decode_picture, through
// libpng, giflib or SDL2_image. Every input is held to the loader's contract
// (loader_contract.h).

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/allocation_limit.h"
#include "fuzz/loader_contract.h"
#include "platform/picture/picture_file.h"
#include "platform/picture/picture_formats.h"
#include "platform/picture/picture_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace loader_contract;
    static const std::string kName = "fuzz.bmp";
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto kind = platform::picture_header::identify(bytes); kind && *kind != platform::picture_header::Kind::Bmp) {
        check_other_kind(bytes, *kind, kName, [&] { return platform::decode_picture(bytes, kName); });
        return 0;
    }
    const platform::bmp::HeaderCheck check = checked_header(bytes);
    try {
        const LimitedAllocations limited;
        check_loaded(platform::decode_bitmap(bytes, kName), check);
    } catch (const platform::RuntimeError& error) {
        check_refused(error, check, kName);
    }
    return 0;
}
