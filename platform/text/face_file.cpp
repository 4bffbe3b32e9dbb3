#include <memory>
#include <optional>
#include <string>

#include "platform/text/caption_font.h"
#include "platform/text/face_source.h"
#include "platform/text/rendered_text_store.h"

// The caption face as one file: whatever family a request names, the file's
// first face answers it. The web page carries the face this way, cut down to
// the characters the captions use, since fontconfig has no browser form.

namespace platform {

namespace {

class FaceFile final : public FaceSource {
public:
    explicit FaceFile(std::string path) : path_(std::move(path)) {}

    std::optional<MatchedFace> match(const std::string&, double, bool, const std::string&,
                                     std::string&) const override {
        // The face has no bold of its own; a bold request is emboldened.
        return MatchedFace{path_, 0, false};
    }

private:
    std::string path_;
};

}  // namespace

FontLibrary FontLibrary::of_face_file(std::string path) { return FontLibrary(std::make_unique<FaceFile>(std::move(path))); }

}  // namespace platform
