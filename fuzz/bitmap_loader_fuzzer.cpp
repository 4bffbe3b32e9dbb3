// libFuzzer target for the picture loader: any bytes at all go through the
// header check and then, through decode_bitmap, through SDL's decoder and our
// conversion, held to the loader's contract (loader_contract.h).

#include <cstdint>
#include <span>
#include <string>

#include "fuzz/allocation_limit.h"
#include "fuzz/loader_contract.h"
#include "platform/picture/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace loader_contract;
    static const std::string kName = "fuzz.bmp";
    const std::span<const std::uint8_t> bytes(data, size);
    const platform::bmp::HeaderCheck check = checked_header(bytes);
    try {
        const LimitedAllocations limited;
        check_loaded(platform::decode_bitmap(bytes, kName), check);
    } catch (const platform::RuntimeError& error) {
        check_refused(error, check, kName);
    }
    return 0;
}
