#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/CloneMan.h"
#include "app/Document.h"
#include "app/ImageOrigin.h"
#include "app/ImageSet.h"
#include "app/ModelController.h"
#include "app/RadioLine.h"
#include "archive/Recorder.h"

namespace qx {

class AppItemOperations;

// A write refused because another bench is writing the radio: the command
// line's exit status for it (that of sysexits' "try again later").
inline constexpr int kCloneHeld = 75;

class Document;
class cmcEvMan;
class cmcGTex;
class Shell;
class WarningCheckList;

// What a write is told against: the radio's newest version in the archive,
// whoever made it; where no archive answers, the newest read of it kept in
// the reads folder.
struct WriteBaseline {
    std::vector<std::uint8_t> memory;  // as the archive or the kept file holds it
    // Where it came from, as the confirmation names it: "what was written at
    // 12:01:58 on bench B", "the read of this radio kept in NAME".
    std::string named;
    // How a window beside names it: "12340100483 #3", the kept file's name.
    std::string title;
    std::string path;  // the kept read; empty for a version in the archive
};

// How a version in a radio's history is named as what the radio holds:
// "what was written at 12:01:58 on bench B" (the date too when not of today).
std::string versionNamed(const HistoryEntry& entry);

// The application's clone commands: clone information, clone read and clone
// write, each chained behind an identity read, with the checks that keep a
// wrong radio or bad data from being written.
class CloneCommands {
public:
    using Done = std::function<void(int code)>;

    // After a read the tree is asked on `bus` (if any) to be built again.
    // A read replaces `doc`'s image and variant; a write sends its image.
    // What a read or write did goes into `shell`'s messages, one line each.
    CloneCommands(Document& doc, indCloneMan& clone, cmcGTex& texts, Shell& shell,
                  cmcEvMan* bus = nullptr);
    // The same on the image set and variant alone, without a document.
    CloneCommands(ImageSet& images, ModelController& models, indCloneMan& clone, cmcGTex& texts,
                  Shell& shell, cmcEvMan* bus = nullptr);

    // Each returns false when it could not start (driver busy, user
    // cancelled, a check refused); `done` then is not called.
    bool cloneInformation(Done done);
    // Whether a command runs: on the line, or a write waiting for its hold
    // on the radio in the archive.
    bool busy() const { return clone_.busy() || holdCall_.pending() || basisCall_.pending(); }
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
    // Where that was learnt, in the user's words: "its read kept in NAME",
    // or the archive's version ("what was written at 12:01:58 on bench B");
    // empty for a read or write since the program started.
    const std::string& radioVariantSource() const { return radioVariantSource_; }
    // The radio's newest version in the archive, asked after an identity
    // (clone information, qxr identify) so that they tell what a write
    // would: its variant becomes the radio's, named as above. `done` when
    // the answer came, or at once without an archive or serial.
    void learnFromArchive(std::function<void()> done);
    // What the open image would change in the radio last identified, as
    // the write's confirmation tells it: against its newest version in the
    // archive, else the newest read of it kept here (`fallbackWhy` saying
    // why). Learnt by learnFromArchive; `changes` -1 when it cannot be told.
    struct RadioChanges {
        int changes = -1;
        std::string against;      // "what was written at 12:01:58 on bench B"
        std::string fallbackWhy;  // "The archive holds no version of this radio"
    };
    const RadioChanges& radioChanges() const { return radioChanges_; }
    // The variant the clone information names: the radio's own when known,
    // else the open image's family as a set of the kind the radio says it is.
    ModelKind radioKind() const;
    // Before a write, how many settings the image as it will be written
    // (`written`, the memory the archive then keeps) changes against what
    // the radio holds (-1 when it cannot be told), and showing those
    // changes. None: the confirmation tells nothing of them. changesAgainst
    // (below) counts as the archive's history does.
    std::function<int(const WriteBaseline& from, std::span<const std::uint8_t> written)>
        countChanges;
    std::function<void(const WriteBaseline& from)> showChanges;
    // The user agreed beforehand to writing another radio's programming
    // into the radio on the port (qxr write --other-radio).
    bool otherRadioAgreed = false;
    // Why the last write stopped before anything was sent, when the user (or
    // the lack of one) declined a question.
    enum class Declined { Nothing, Confirmation, OtherRadio, OtherVariant };
    Declined declined() const { return declined_; }
    // Every line the reads and writes left in the messages, in order.
    const std::vector<std::string>& linesTold() const { return linesTold_; }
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
    // The archive's answer (if `asked`) of the radio's newest version and
    // of the radios whose versions hold the image's file: the questions.
    struct WriteFacts {
        std::optional<Retrieved> newest;
        std::vector<std::string> holders;
    };
    void confirmWrite(const Archived<WriteFacts>& facts, bool asked, Done done);
    // What the radio holds, from the archive's answer (`asked`: one was
    // asked for) or else the read kept here; learns its variant from it.
    std::optional<WriteBaseline> radioHolds(const Archived<WriteFacts>& facts, bool asked,
                                            std::string& fallbackWhy);
    // The settings the open image, as it will be written, changes against
    // `from`; -1 when it cannot be told.
    int changesFrom(const WriteBaseline& from);
    // Whether the image may go into a radio that holds another variant.
    // False: the write stops.
    bool otherVariantAccepted(Done& done);
    // Whether another radio's programming may go into this one.
    bool otherRadioAccepted(const ImageOrigin& origin, Done& done);
    // Takes the radio's hold in the archive, then sends the image.
    void startWrite(Done done);
    void sendImage(const cmcEeprom& image, const CloneRangeList& ranges, Done done);
    void errorBox(const char* key);
    void keepRead();
    // Keeps `memory` in the archive (if any) as a version of the radio last
    // identified, and leaves its line.
    void archiveVersion(VersionKind kind, const cmcEeprom& memory, int code,
                        const std::string& message);
    // The one line a read or write leaves in the messages, once the archive
    // told the version's number (at once without an archive); after a
    // read on the status line too.
    void tell(RadioDeed deed, bool onStatus);
    // What the program knows of the variant of the radio just identified.
    void learnVariant();
    // The radio just identified holds `kind`: it was read or written.
    void sawVariant(ModelKind kind);

    ImageSet& images_;
    ModelController& models_;
    indCloneMan& clone_;
    cmcGTex& texts_;
    Shell& screen_;
    cmcEvMan* bus_;
    std::vector<std::uint8_t> identityBlock_;
    std::vector<std::uint8_t> identity_;
    cmcEeprom received_;
    std::string lastBackup_;
    std::optional<ModelKind> radioVariant_;
    std::string radioVariantSource_;
    // What this program read from or wrote into each radio, by serial number.
    std::map<std::string, ModelKind> variantsSeen_;
    // The radio a write was confirmed for, while that write runs: a radio
    // swapped in meanwhile is asked about afresh.
    std::string confirmedFor_;
    Declined declined_ = Declined::Nothing;
    ArchiveCall basisCall_;
    ArchiveCall learnCall_;
    RadioChanges radioChanges_;
    // The records whose outcome a message line waits for.
    std::vector<ArchiveCall> recordCalls_;
    std::vector<std::string> linesTold_;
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

// How many settings `written` changes against `from`, as the archive's
// history counts them, on documents made beside `like`; -1 when the two
// cannot be compared.
// "11 settings change against what was written at 12:01:58 on bench B."
std::string changesAgainstText(int changes, const std::string& against);
int changesAgainst(Document& like, const WriteBaseline& from,
                   std::span<const std::uint8_t> written);

// A clone data file that holds `from`, for a comparison window to open:
// the kept read itself, or the archive's version written under its title in
// a private temporary folder; empty when it cannot be written.
std::string baselineFile(const WriteBaseline& from);

// Recomputes the decode limits of the 2-tone entries around their tones, by
// the margin that the radio's identity byte 34 selects.
void applyBandEdgeMargins(cmcEeprom& image, int identityByte34);

}  // namespace qx
