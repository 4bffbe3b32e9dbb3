#include "app/stages.h"

#include "platform/raster/raster.h"

std::string operation_name(std::uint32_t opcode) {
    switch (opcode) {
        case platform::SRCAND: return "AND";
        case platform::SRCPAINT: return "OR";
        case platform::SRCINVERT: return "XOR";
        case platform::SRCCOPY: return "copy";
        case platform::NOTSRCCOPY: return "NOT";
        default: return "ROP";
    }
}

void StageRecorder::painted(const platform::Picture& source, std::uint32_t opcode, const platform::Bitmap& image) {
    if (opcode == platform::SRCCOPY) {
        if (!current_.passes.empty()) current_ = {};
        current_.background = platform::Picture(image);
        started_ = true;
        return;
    }
    if (!started_) return;
    current_.passes.push_back({opcode, name_of_(source), source, platform::Picture(image)});
}

void StageRecorder::drawing_ended() {
    if (started_ && !current_.passes.empty()) finished_(current_);
    current_ = {};
    started_ = false;
}
