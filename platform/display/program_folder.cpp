#include "platform/display/program_folder.h"

#include <SDL.h>

#include <filesystem>

namespace platform {

// SDL finds the running executable's own folder, whatever folder the
// program was started from.
std::string program_folder() {
    char* base = SDL_GetBasePath();
    if (!base) return ".";
    std::string path(base);
    SDL_free(base);
    // SDL ends the folder with the system's separator; Windows takes '/' too.
    constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
    while (path.size() > 1 && (path.back() == '/' || path.back() == kSeparator)) path.pop_back();
    return path;
}

}  // namespace platform
