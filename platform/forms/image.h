#pragma once

#include "platform/forms/control.h"
#include "platform/picture/picture.h"

namespace platform {

// An image control: shows a picture at its own size, without a border. It
// takes the size of each picture it is given.
class Image : public Control {
public:
    Image(FormHost& form, std::string name);

    const ::platform::Picture& Picture() const { return picture_; }
    void Picture(const ::platform::Picture& p);

private:
    void paint(Bitmap& frame) override;


    ::platform::Picture picture_;
};

}  // namespace platform
