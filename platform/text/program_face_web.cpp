#include "platform/text/caption_font.h"

// The web page's caption face: the copy the page carries.

namespace platform {

FontLibrary FontLibrary::program_faces() { return of_face_file(kPageFaceFile); }

}  // namespace platform
