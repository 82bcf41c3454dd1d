#include "app/ImageSet.h"

#include "common/Paths.h"

namespace qx {

ImageSet::ImageSet(std::int32_t size) : main_(size), initial_(main_), reference_(main_) {}

bool ImageSet::isModified() {
    if (!modified_ && !main_.equals(saved_)) modified_ = true;
    return modified_;
}

void ImageSet::setModified() {
    modified_ = true;
    titleChanged();
}

void ImageSet::markSaved(const std::string& path) {
    path_ = path;
    saved_.copyFrom(main_);
    modified_ = false;
    titleChanged();
}

void ImageSet::markLoaded(const std::string& path) {
    markSaved(path);
    if (loaded_) loaded_();
}

std::string ImageSet::title() const {
    return untitled() ? "Untitled" : fileNameOf(path_);
}

void ImageSet::recomputeModified() {
    modified_ = !main_.equals(saved_);
    titleChanged();
}

}  // namespace qx
