#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/CloneMan.h"
#include "app/ImageSet.h"
#include "app/ModelController.h"

namespace qx {

class cmcGTex;
class cmcScreen;
class WarningCheckList;

// The application's clone commands: clone information, clone read and clone
// write, each chained behind an identity read, with the checks that keep a
// wrong radio or bad data from being written.
class CloneCommands {
public:
    using Done = std::function<void(int code)>;

    CloneCommands(ImageSet& images, ModelController& models, indCloneMan& clone, cmcGTex& texts,
                  cmcScreen& screen);

    // Each returns false when it could not start (driver busy, user
    // cancelled, a check refused); `done` then is not called.
    bool cloneInformation(Done done);
    bool cloneRead(Done done);
    bool cloneWrite(Done done);

    // Model code, second value and the first 127 identity bytes of the last
    // good identity read.
    const std::vector<std::uint8_t>& identityBlock() const { return identityBlock_; }
    // Identity byte i (counted from 0), 0 when the radio sent fewer.
    int identityByte(int i) const;

    // Hooks of subsystems that come later: the unsaved-changes question
    // (false = cancel), the tree rebuild after a read, and maker mode.
    std::function<bool()> askUnsavedChanges;
    std::function<void()> onImageRead;
    bool makerMode = false;
    // The warning check list that gates clone write: an error found keeps the
    // image from the radio, warnings do not. None: nothing is checked.
    WarningCheckList* dataCheck = nullptr;

    // The identity and read handlers, for tests.
    void identityHandler(CloneResult& result);
    void readHandler(CloneResult& result);

private:
    void writeAfterIdentity(int code, bool secondPass, Done done);
    void startWrite(Done done);
    bool anyChannelInUse();
    void errorBox(const char* key);

    ImageSet& images_;
    ModelController& models_;
    indCloneMan& clone_;
    cmcGTex& texts_;
    cmcScreen& screen_;
    std::vector<std::uint8_t> identityBlock_;
    std::vector<std::uint8_t> identity_;
};

// The end of the radio's used memory as its identity tells it, with the low
// four bits set; a character that is no hexadecimal digit counts as 0.
std::int32_t identityReadEnd(const std::vector<std::uint8_t>& identity);

// Recomputes the decode limits of the 2-tone entries around their tones, by
// the margin that the radio's identity byte 34 selects.
void applyBandEdgeMargins(cmcEeprom& image, int identityByte34);

}  // namespace qx
