#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/CloneMan.h"
#include "app/Document.h"
#include "app/ImageSet.h"
#include "app/ModelController.h"
#include "archive/Recorder.h"

namespace qx {

class AppItemOperations;

// A write refused because another bench is writing the radio: the command
// line's exit status for it (that of sysexits' "try again later").
inline constexpr int kCloneHeld = 75;

class Document;
class cmcEvMan;
class cmcGTex;
class Screen;
class WarningCheckList;

// The application's clone commands: clone information, clone read and clone
// write, each chained behind an identity read, with the checks that keep a
// wrong radio or bad data from being written.
class CloneCommands {
public:
    using Done = std::function<void(int code)>;

    // After a read the tree is asked on `bus` (if any) to be built again.
    // A read replaces `doc`'s image and variant; a write sends its image.
    CloneCommands(Document& doc, indCloneMan& clone, cmcGTex& texts, Screen& screen,
                  cmcEvMan* bus = nullptr);
    // The same on the image set and variant alone, without a document.
    CloneCommands(ImageSet& images, ModelController& models, indCloneMan& clone, cmcGTex& texts,
                  Screen& screen, cmcEvMan* bus = nullptr);

    // Each returns false when it could not start (driver busy, user
    // cancelled, a check refused); `done` then is not called.
    bool cloneInformation(Done done);
    // Whether a command runs: on the line, or a write waiting for its hold
    // on the radio in the archive.
    bool busy() const { return clone_.busy() || holdCall_.pending(); }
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
    // The newest read kept of the radio with this serial number, as the
    // clone information window shows it (its kept file is named by date,
    // variant and serial number); empty when none is.
    static std::string keptReadOf(const std::string& serial);
    // That of the radio last identified.
    std::string keptReadOfRadio() const;
    // The serial number of the radio last identified, as the clone
    // information window shows it; empty before an identity read.
    std::string radioSerial() const;
    // The variant the radio last identified holds, as far as the program has
    // read it: a read or write of it since the program started, else the
    // newest read kept of it. None when neither is, or when what was read is
    // a set of the other kind than the radio says it is.
    std::optional<ModelKind> radioVariant() const { return radioVariant_; }
    // Where that was learnt: the kept read's path; empty for a read or write
    // since the program started.
    const std::string& radioVariantSource() const { return radioVariantSource_; }
    // The variant the clone information names: the radio's own when known,
    // else the open image's family as a set of the kind the radio says it is.
    ModelKind radioKind() const;
    // Before a write, how many settings the image would change in the radio
    // against the read kept of that same radio (-1 when it cannot be told),
    // and showing those changes. None: the confirmation tells nothing of them.
    std::function<int(const std::string& keptRead)> countChanges;
    std::function<void(const std::string& keptRead)> showChanges;
    bool makerMode = false;
    // Every read and write is kept in this archive (none: in no archive), and
    // while a write runs no other bench may write the radio. Whoever attaches
    // it has set where its notices go.
    Recorder* archive = nullptr;
    // The warning check list that gates clone write: an error found keeps the
    // image from the radio, warnings do not. None: nothing is checked.
    WarningCheckList* dataCheck = nullptr;

    // The identity and read handlers, for tests.
    void identityHandler(CloneResult& result);
    void readHandler(CloneResult& result);

private:
    void writeAfterIdentity(int code, bool secondPass, Done done);
    // Whether the image may go into a radio that holds another variant:
    // asked once per radio and write. False: the write stops.
    bool otherVariantAccepted(Done& done);
    // Takes the radio's hold in the archive, then sends the image.
    void startWrite(Done done);
    void sendImage(const cmcEeprom& image, const CloneRangeList& ranges, Done done);
    void errorBox(const char* key);
    void keepRead();
    // Keeps `memory` in the archive as a version of the radio last
    // identified; tells the user when the archive could not take it now.
    void archiveVersion(VersionKind kind, const cmcEeprom& memory, int code,
                        const std::string& message);
    // What the program knows of the variant of the radio just identified.
    void learnVariant();
    // The radio just identified holds `kind`: it was read or written.
    void sawVariant(ModelKind kind);

    ImageSet& images_;
    ModelController& models_;
    indCloneMan& clone_;
    cmcGTex& texts_;
    Screen& screen_;
    cmcEvMan* bus_;
    std::vector<std::uint8_t> identityBlock_;
    std::vector<std::uint8_t> identity_;
    cmcEeprom received_;
    std::string lastBackup_;
    std::optional<ModelKind> radioVariant_;
    std::string radioVariantSource_;
    // What this program read from or wrote into each radio, by serial number.
    std::map<std::string, ModelKind> variantsSeen_;
    // The radio a write into another variant was agreed for, while that
    // write runs.
    std::string otherVariantAgreed_;
    // The newest version this program kept of each radio, by serial number.
    std::map<std::string, std::string> newestVersion_;
    // While a write runs: the lock on the radio and the version it replaces.
    ArchiveCall holdCall_;
    RadioLock writeLock_;
    std::string replaces_;
};

// The end of the radio's used memory as its identity tells it, with the low
// four bits set; a character that is no hexadecimal digit counts as 0.
std::int32_t identityReadEnd(const std::vector<std::uint8_t>& identity);

// The identity checks every clone operation passes before it goes on: the
// model code, an identity long enough to tell the used memory, a data
// revision this program knows. The clone error code, kCloneOk when it passed.
int identityError(const CloneResult& result);

// Whether the image has a channel in use: a write of one without any is
// refused.
bool anyChannelInUse(cmcEeprom& image, ModelKind kind);

// What keeps the document's image from a radio, as the overlay key of its
// message: no channel in use, or an error of the warning check list (warnings
// do not). Null when it may be written.
const char* writeDataRefusal(cmcGTex& texts, Document& doc);

// Model code, second value and the first 127 identity bytes of an identity
// read: what the clone information window shows.
std::vector<std::uint8_t> identityBlockOf(const CloneResult& result);

// Whether the radio of `identity` says it is a hand-held set.
bool radioIsHandHeld(const std::vector<std::uint8_t>& identity);

// Whether an image of `kind` may go into the radio of `identity`: a
// hand-held image never into a mobile set, nor the other way.
bool kindFitsRadio(const std::vector<std::uint8_t>& identity, ModelKind kind);

// The image a write sends into the radio of `identity`, and the ranges it
// sends: `image` packed after the factory data `initial`, stamped with the
// radio's data revision, band-edge margins recomputed for the radio.
// kCloneErrAddress when the data do not fit, otherwise kCloneOk.
int prepareWriteImage(const cmcEeprom& image, const cmcEeprom& initial, ModelKind kind,
                      const std::vector<std::uint8_t>& identity, bool makerMode, cmcEeprom& out,
                      CloneRangeList& ranges);

// The memory as a read received it, as a backup keeps it: beyond `end` the
// radio sent nothing and its memory reads as erased (0xFF).
void receivedMemory(const cmcEeprom& image, std::int32_t end, cmcEeprom& out);

// Where a read backup of a `kind` radio goes: the dated file in the user's
// data folder, `tag` (a serial number, say) added to the name when given.
// The folder is made when missing.
std::string readBackupPath(ModelKind kind, const std::string& tag = {});

// The variant a radio's memory holds, as a read received it.
ModelKind variantOfRead(const cmcEeprom& memory);

// The newest read kept of the radio of `serial` (as the clone information
// window shows it) and the variant it holds; none when no read of it is
// kept or it cannot be opened.
struct KeptVariant {
    std::string path;
    ModelKind kind;
};
std::optional<KeptVariant> keptVariantOf(const std::string& serial);

// Recomputes the decode limits of the 2-tone entries around their tones, by
// the margin that the radio's identity byte 34 selects.
void applyBandEdgeMargins(cmcEeprom& image, int identityByte34);

}  // namespace qx
