#pragma once

#include <optional>
#include <string>

namespace platform {

// Where FontLibrary gets the caption face from, inside the text layer: the
// program's own fontconfig configuration on the desktop (fontconfig_faces.cpp),
// or one face file, as the web page carries it (face_file.cpp).

// The face to open for a request, and whether it is bold itself.
struct MatchedFace {
    std::string file;
    int index = 0;
    bool is_bold = false;

    bool operator==(const MatchedFace&) const = default;
};

class FaceSource {
public:
    virtual ~FaceSource() = default;
    // The face for a request, or nothing with the reason in `why`.
    virtual std::optional<MatchedFace> match(const std::string& family, double points, bool bold,
                                             const std::string& language, std::string& why) const = 0;
    // Lets go of what match() needs until the next request.
    virtual void release() {}
};

}  // namespace platform
