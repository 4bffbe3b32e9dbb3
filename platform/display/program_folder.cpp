#include "platform/display/program_folder.h"

#include <SDL.h>

namespace platform {

// SDL finds the running executable's own folder, whatever folder the
// program was started from.
std::string program_folder() {
    char* base = SDL_GetBasePath();
    if (!base) return ".";
    std::string path(base);
    SDL_free(base);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace platform
