#pragma once

#include "platform/toolkit/std_picture.h"

namespace talven::toolkit {

// Image control used as a hidden holder of a picture.
class ImageControl {
public:
    StdPicture Picture() const { return picture_; }
    void setPicture(const StdPicture& picture) { picture_ = picture; }
    bool Visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

private:
    StdPicture picture_;
    bool visible_ = false;
};

} // namespace talven::toolkit
