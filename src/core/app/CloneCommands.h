#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/CloneMan.h"
#include "app/ImageSet.h"
#include "app/ModelController.h"

namespace qx {

class AppItemOperations;
class cmcEvMan;
class cmcGTex;
class cmcScreen;
class WarningCheckList;

// The application's clone commands: clone information, clone read and clone
// write, each chained behind an identity read, with the checks that keep a
// wrong radio or bad data from being written.
class CloneCommands {
public:
    using Done = std::function<void(int code)>;

    // After a read the tree is asked on `bus` (if any) to be built again.
    CloneCommands(ImageSet& images, ModelController& models, indCloneMan& clone, cmcGTex& texts,
                  cmcScreen& screen, cmcEvMan* bus = nullptr);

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

    // The memory of the last good clone read exactly as the radio sent it,
    // before anything was prepared for editing: what a backup keeps. The
    // radio does not send its memory beyond the used end; there it reads as
    // erased memory (0xFF), as the factory data hold it.
    const cmcEeprom& receivedImage() const { return received_; }

    // The file commands: their unsaved-changes question comes before a read,
    // and a read kept (below) joins their recent files. None: no question.
    AppItemOperations* files = nullptr;
    // Every read from a radio is also kept, byte for byte as received, in a
    // dated clone data file in the user's data folder. The read never
    // depends on it.
    bool keepReads = false;
    // The path of the last read kept, empty when it could not be written.
    const std::string& lastBackup() const { return lastBackup_; }
    // The newest read kept of the radio with this serial number (its kept
    // file is named by date, serial number and variant); empty when none is.
    static std::string keptReadOf(const std::string& serial);
    // Before a write, how many settings the image would change in the radio
    // against the read kept of that same radio (-1 when it cannot be told),
    // and showing those changes. None: the confirmation tells nothing of them.
    std::function<int(const std::string& keptRead)> countChanges;
    std::function<void(const std::string& keptRead)> showChanges;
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
    void keepRead();

    ImageSet& images_;
    ModelController& models_;
    indCloneMan& clone_;
    cmcGTex& texts_;
    cmcScreen& screen_;
    cmcEvMan* bus_;
    std::vector<std::uint8_t> identityBlock_;
    std::vector<std::uint8_t> identity_;
    cmcEeprom received_;
    std::string lastBackup_;
};

// The end of the radio's used memory as its identity tells it, with the low
// four bits set; a character that is no hexadecimal digit counts as 0.
std::int32_t identityReadEnd(const std::vector<std::uint8_t>& identity);

// Recomputes the decode limits of the 2-tone entries around their tones, by
// the margin that the radio's identity byte 34 selects.
void applyBandEdgeMargins(cmcEeprom& image, int identityByte34);

}  // namespace qx
