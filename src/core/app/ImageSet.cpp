#include "app/ImageSet.h"

namespace qx {

ImageSet::ImageSet(std::int32_t size) : main_(size), initial_(main_) {}

bool ImageSet::isModified() {
    if (!modified_ && !main_.equals(saved_)) modified_ = true;
    return modified_;
}

void ImageSet::setModified() {
    modified_ = true;
    titleChanged();
}

void ImageSet::markSaved() {
    saved_.copyFrom(main_);
    modified_ = false;
    titleChanged();
}

void ImageSet::markLoaded() {
    markSaved();
    if (loaded_) loaded_();
}

void ImageSet::recomputeModified() {
    modified_ = !main_.equals(saved_);
    titleChanged();
}

}  // namespace qx
