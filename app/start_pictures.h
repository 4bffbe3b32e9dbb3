#pragma once

#include <optional>
#include <string>

// The bitmaps the form reads from the program's folder at start-up.
inline constexpr const char* kWorldFile = "world.bmp";
inline constexpr const char* kSpriteFile = "ship01.bmp";

// Bitmaps the user named to be read in their place, as the host names
// files; nothing: the program folder's own.
struct StartPictures {
    std::optional<std::string> world;   // in place of world.bmp
    std::optional<std::string> sprite;  // in place of ship01.bmp
};
