#include "app/ImageSet.h"

#include "app/Shell.h"
#include "common/Paths.h"
#include "overlay/GTex.h"
#include "sheets/EditHistory.h"

namespace qx {

ImageSet::ImageSet(std::int32_t size, const ShellPart<ShellFrame>* frame, cmcGTex* texts)
    : main_(size), initial_(main_), reference_(main_), frame_(frame), texts_(texts) {}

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
    untitledName_.clear();
    saved_.copyFrom(main_);
    modified_ = false;
    titleChanged();
}

void ImageSet::markLoaded(const std::string& path) {
    markSaved(path);
    // Whose it is, as far as the file's name tells; a caller that knows
    // better says so after.
    origin_ = originOfFile(path);
    if (history_) history_->clear();
    // Nothing to undo any more, and another file among the recent ones.
    if (frame_) (*frame_)->menuStatesChanged();
}

void ImageSet::markLoadedAs(const std::string& name) {
    markLoaded();
    untitledName_ = name;
    titleChanged();
}

std::string ImageSet::title() const {
    if (!untitled()) return fileNameOf(path_);
    return untitledName_.empty() ? "Untitled" : untitledName_;
}

std::string ImageSet::caption() {
    std::string c = title() + (isModified() ? " *" : "");
    if (texts_) c += " - " + texts_->text("GI_Sys_AppTitle");
    return c;
}

void ImageSet::recomputeModified() {
    modified_ = !main_.equals(saved_);
    titleChanged();
}

void ImageSet::titleChanged() {
    if (frame_) (*frame_)->showTitle(caption());
}

}  // namespace qx
