#include "app/ChangedCells.h"

#include <cstring>

#include "app/Document.h"
#include "app/ImageCompare.h"

namespace qx {

ChangedCells::ChangedCells(Document& doc) : doc_(doc) {}

ChangedCells::~ChangedCells() = default;

void ChangedCells::clear() {
    cells_.clear();
    rows_.clear();
}

void ChangedCells::update(const SheetDescriptor& d, int bank) {
    clear();
    const cmcEeprom& now = doc_.image();
    const cmcEeprom& saved = doc_.savedImage();
    // Most repaints come with the image as saved: nothing to ask.
    if (d.key.empty() || now.size() != saved.size() ||
        std::memcmp(now.bytes(), saved.bytes(), static_cast<std::size_t>(now.size())) == 0)
        return;
    if (!saved_) saved_ = std::make_unique<Document>(doc_.texts(), doc_.shell(), doc_.settings());
    if (saved_->kind() != doc_.kind()) saved_->changeModel(doc_.kind(), false);
    saved_->image().copyFrom(saved);
    CompareOptions options;
    options.placesOn = d;
    options.bank = d.bank() >= 0 ? d.bank() : bank;
    // This image first: the places are those of the sheet on screen, and a
    // record it holds that the saved one did not is one it gained.
    for (const SettingDifference& diff : compareImages(doc_, *saved_, options).differences) {
        if (diff.kind == SettingDifference::Kind::Removed)
            rows_.insert(diff.row);
        else if (diff.kind == SettingDifference::Kind::Changed)
            cells_.insert({diff.col, diff.row});
    }
}

}  // namespace qx
