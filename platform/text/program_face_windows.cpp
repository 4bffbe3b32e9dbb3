#include <SDL.h>

#include <string>

#include "platform/text/caption_font.h"

// The Windows program's caption face: the copy installed beside it, read by
// its path. Windows has no fontconfig, and the program writes nothing
// outside its own folders.

namespace platform {

FontLibrary FontLibrary::program_faces() {
    std::string folder;
    if (char* base = SDL_GetBasePath()) {
        folder = base;  // ends with a separator
        SDL_free(base);
    }
    return of_face_file(folder + kProgramFaceFile);
}

}  // namespace platform
