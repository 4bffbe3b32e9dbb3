#pragma once

#include <memory>
#include <string>

#include "platform/raster/bitmap.h"

namespace platform {

// A picture as controls hold it: an immutable bitmap shared by everyone who
// holds the same picture, or nothing (the empty picture). Copying a Picture
// is cheap and never copies pixels.
class Picture {
public:
    Picture() = default;
    explicit Picture(std::shared_ptr<const Bitmap> bitmap) : bitmap_(std::move(bitmap)) {}
    explicit Picture(Bitmap bitmap) : bitmap_(std::make_shared<const Bitmap>(std::move(bitmap))) {}

    bool empty() const { return !bitmap_ || bitmap_->empty(); }
    // Size in pixels; 0 x 0 for the empty picture.
    int width() const { return bitmap_ ? bitmap_->width() : 0; }
    int height() const { return bitmap_ ? bitmap_->height() : 0; }
    // The pixels, or null for the empty picture.
    const Bitmap* bitmap() const { return bitmap_.get(); }
    const std::shared_ptr<const Bitmap>& shared() const { return bitmap_; }

private:
    std::shared_ptr<const Bitmap> bitmap_;
};

// The empty picture.
Picture LoadPicture();
// The picture in a bitmap file. The name may use the system's separator "\",
// which is mapped to this host's. Raises RuntimeError naming the file when it
// is missing, unreadable or not a bitmap the runtime can read.
Picture LoadPicture(const std::string& file);
// The picture in a bitmap file named as this host names files, as a user
// gives the name: it is read as it is, "\" and all. Raises as LoadPicture.
Picture LoadPictureFile(const std::string& path);

// A file name with the system's separators turned into this host's.
std::string host_path(const std::string& file);

}  // namespace platform
