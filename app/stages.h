#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/picture_box.h"
#include "platform/picture/picture.h"

// One stage of a composition as the work buffer went through it: what was
// drawn with which operation, and the buffer after it.
struct StagePass {
    std::uint32_t opcode = 0;
    std::string source_name;     // "sprite on white", "mask", ...
    platform::Picture source;    // the picture drawn
    platform::Picture result;    // the work buffer after it
};

// A whole composition: the background captured under the box, then every
// pass that combined a sprite image into it.
struct Composition {
    platform::Picture background;
    std::vector<StagePass> passes;
};

// The operation's name as the stages say it: "AND", "OR", "XOR", "copy".
std::string operation_name(std::uint32_t opcode);

// What happened to pixel (x, y) of the box in `c`, a line a stage: its
// place, the sprite's pixel over it, the background captured there, and
// each pass as the value before, the operation, the pixel drawn and the
// value after, colours in hexadecimal as 0xBBGGRR. `sprite` is the sprite
// drawn at (4, 4) of the box, `key` its transparent colour.
std::string pixel_story(const Composition& c, const platform::Bitmap& sprite, platform::Color key, int x, int y);

// Records the work buffer's stages as the composition draws them, from the
// runtime's own drawing: the copies that capture the background, then each
// pass of another operation. When the composition turns AutoRedraw off, the
// finished record goes to `finished`. Copies after a pass begin a new record.
class StageRecorder final : public platform::PaintWatcher {
public:
    using Namer = std::function<std::string(const platform::Picture&)>;
    using Sink = std::function<void(const Composition&)>;
    StageRecorder(Namer name_of, Sink finished) : name_of_(std::move(name_of)), finished_(std::move(finished)) {}

    void painted(const platform::Picture& source, std::uint32_t opcode, const platform::Bitmap& image) override;
    void drawing_ended() override;

private:
    Namer name_of_;
    Sink finished_;
    Composition current_;
    bool started_ = false;
};
