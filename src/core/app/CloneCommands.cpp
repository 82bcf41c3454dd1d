/*
 * Drives reading a radio's memory into the document and writing the document back, with helpers
 * that check the radio's identity, prepare the image to send and record each transfer. Every
 * transfer starts with an identity read whose handler stores the identity and learns the radio's
 * variant by its serial number. A read then fetches memory up to the end the identity reports and
 * files it as the main image, a kept backup and an archive version. A write passes data checks, an
 * archive question about what the radio holds, confirmation boxes, a second identity read that
 * must name the same serial, and a write hold, each continuing in the callback of the step before.
 * The identity, learnt variant and confirmed serial are members these callbacks share.
 */
#include "app/CloneCommands.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/AppItemOperations.h"
#include "app/ArchiveRecords.h"
#include "app/Document.h"
#include "app/FileCommands.h"
#include "app/ImageCompare.h"
#include "app/Shell.h"
#include "checks/WarningCheckList.h"
#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "comm/IdentityBlock.h"
#include "common/Paths.h"
#include "common/Screen.h"
#include "common/Sha256.h"
#include "image/FieldAccess.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "image/ModelCheck.h"
#include "image/Prepare.h"
#include "overlay/GTex.h"

namespace qx {
namespace {

constexpr int kIdentityKept = identity::kKept;
// Through the used-memory end at bytes 56-59.
constexpr int kIdentityMinimum = identity::kUsedEnd + 4;
constexpr int kRevisionByte = identity::kDataRevision;
constexpr int kKindByte = identity::kKind;
constexpr std::uint8_t kHandHeldKindBit = identity::kHandHeldBit;

// "10:02" (with seconds when asked), the date before it when not today.
std::string localClock(std::time_t at, bool seconds) {
    // Compares year and day of year of the moment and of now in local time: a read at 10:02 today
    // gives "10:02", one on an earlier day gets the date in front.
    std::tm local{}, today{};
    localtime_r(&at, &local);
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &today);
    const bool sameDay = local.tm_year == today.tm_year && local.tm_yday == today.tm_yday;
    char text[40];
    std::strftime(text, sizeof text,
                  sameDay ? (seconds ? "%H:%M:%S" : "%H:%M")
                          : (seconds ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d %H:%M"),
                  &local);
    return text;
}

// The memory a clone data file holds, as the archive would keep it; empty
// when it cannot be read.
std::vector<std::uint8_t> fileMemory(const std::string& path) {
    // An empty path, or any open result other than kFileOk, gives an empty vector, which callers
    // take as no memory.
    cmcEeprom scratch;
    if (path.empty() || openCloneFile(path, scratch, false) != kFileOk) return {};
    return keptMemory(scratch);
}

// The variant of a radio's memory as the archive keeps it.
ModelKind variantOfMemory(std::span<const std::uint8_t> kept) {
    // Rebuilds a full image in which bytes past the kept memory stay 0xFF, copying at most
    // kEepromSize bytes, and then detects the variant as for a fresh read.
    cmcEeprom memory(place::kImageSize);
    memory.fill(0xFF);
    memory.writeBlock(0, kept.data(),
                      std::min<std::int64_t>(std::int64_t(kept.size()), place::kEepromSize));
    return variantOfRead(memory);
}

}  // namespace

// Builds the phrase the confirmation texts use for a baseline, for example "what was written at
// 10:02:15 on bench 3". A written version with a non-zero result code is named as a failed write.
std::string versionNamed(const HistoryEntry& entry) {
    std::string what;
    switch (entry.kind) {
        case VersionKind::Read:
        case VersionKind::Backup:
            what = "what was read";
            break;
        case VersionKind::Written:
            what = entry.resultCode == 0 ? "what was written" : "what a failed write sent";
            break;
        case VersionKind::Verified:
            what = "what was written and verified";
            break;
    }
    const auto at = std::chrono::system_clock::to_time_t(entry.time);
    what += " at " + localClock(at, true);
    if (!entry.bench.empty()) what += " on bench " + entry.bench;
    return what;
}

// A baseline already backed by a file is used as it is. An archive version is saved into a
// per-user private folder under the temp directory, named by its title; any failure along the way
// returns an empty path.
std::string baselineFile(const WriteBaseline& from) {
    if (!from.path.empty()) return from.path;
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    const std::string folder = (tmp / ("qxr-compared-" + userName())).string() + "/";
    if (makePrivateFolders(folder) != 0) return {};
    const std::string path = folder + from.title + ".dat";
    return saveVersionFile(path, from.memory) == kFileOk ? path : std::string();
}

std::string changesAgainstText(int changes, const std::string& against) {
    return (changes == 0   ? std::string("No setting changes")
            : changes == 1 ? std::string("1 setting changes")
                           : std::to_string(changes) + " settings change") +
           " against " + against + ".";
}

// Returns -1 when there is no baseline memory. Otherwise both memories are opened in fresh
// documents that share like's texts, shell and settings, and settingsChanged counts the settings
// that differ between them.
int changesAgainst(Document& like, const WriteBaseline& from,
                   std::span<const std::uint8_t> written) {
    if (from.memory.empty()) return -1;
    // Both opened as the archive's history opens its versions, so that the
    // count is the one the history then shows for this write.
    Document before(like.texts(), like.shell(), like.settings());
    Document after(like.texts(), like.shell(), like.settings());
    before.openMemory(from.memory, from.title);
    after.openMemory(written, "written");
    return settingsChanged(before, after);
}

std::int32_t identityReadEnd(const std::vector<std::uint8_t>& identity) {
    std::int32_t end = 0;
    for (int i = 56; i < 60; ++i) {
        // Identity bytes 56-59 are read as four hex digits, upper- or lower-case. Bytes beyond the
        // identity read as '0', and any character that is not a hex digit counts as 0.
        const int c = i < int(identity.size()) ? std::toupper(identity[size_t(i)]) : '0';
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
        end = end * 16 + v;
    }
    // The low four bits are forced on, so the read ends on the last byte of a 16-byte block:
    // "1A30" and "1A3F" both give 0x1A3F.
    return end | 0x000F;
}

void applyBandEdgeMargins(cmcEeprom& image, int identityByte34) {
    double m = 0.03;
    // The margin is 3 percent, lowered to 2 percent when byte 34 is 32 or more, or lies in 16-31
    // with a non-zero low nibble. So 16 keeps 0.03, while 17 and 40 give 0.02.
    if (identityByte34 >= 16 && (identityByte34 >= 32 || (identityByte34 & 0x0F) != 0)) m = 0.02;
    FieldAccess fa(image.bytes());
    for (int i = 1; i <= 10; ++i) {
        fa.load(RecordKind::TwoToneCode, i);
        if (!fa.hasRecord()) continue;
        const double base1 = double(fa.value(FieldId::N2T_RxFreq_1st));
        const double base2 = double(fa.value(FieldId::N2T_RxFreq_2nd));
        // Each bound is rounded to the nearest whole value: a base of 1000 with m 0.03 gives low
        // 970 and high 1030. Two-tone records 1-10 that are absent are skipped.
        fa.setValue(FieldId::K13_DecLow1, std::int64_t(base1 * (1 - m) + 0.5));
        fa.setValue(FieldId::K13_DecHigh1, std::int64_t(base1 * (1 + m) + 0.5));
        fa.setValue(FieldId::K13_DecLow2, std::int64_t(base2 * (1 - m) + 0.5));
        fa.setValue(FieldId::K13_DecHigh2, std::int64_t(base2 * (1 + m) + 0.5));
        fa.store();
    }
}

int identityError(const CloneResult& result) {
    if (result.error != kCloneOk) return result.error;
    // The identity's first byte is its own length. It must equal the vector's size and reach
    // kIdentityMinimum bytes, so that the used-memory end at bytes 56-59 can be read.
    const std::vector<std::uint8_t>& id = result.identity;
    // A radio of another model, or an identity too short to tell the used
    // memory, cannot be worked with.
    if (result.firstValue != place::kModelCodeValue || id.empty() || id[0] != id.size() ||
        id.size() < size_t(kIdentityMinimum))
        return kCloneErrModel;
    // A data revision newer than place::kMaxDataRevision is refused separately, and only once the
    // model has been accepted.
    if (id[kRevisionByte] > place::kMaxDataRevision) return kCloneErrRevision;
    return kCloneOk;
}

// firstValue and secondValue go big-endian into bytes 0-3. Up to kIdentityKept identity bytes
// follow from offset identity::kBlockHeader, and the rest of the block stays zero.
std::vector<std::uint8_t> identityBlockOf(const CloneResult& result) {
    std::vector<std::uint8_t> block(identity::kBlockSize, 0);
    block[0] = std::uint8_t(result.firstValue >> 8);
    block[1] = std::uint8_t(result.firstValue);
    block[2] = std::uint8_t(result.secondValue >> 8);
    block[3] = std::uint8_t(result.secondValue);
    const std::vector<std::uint8_t>& id = result.identity;
    for (size_t i = 0; i < id.size() && i < size_t(kIdentityKept); ++i)
        block[identity::kBlockHeader + i] = id[i];
    return block;
}

// Scans channel slots 0-511 of the family's channel record kind and stops at the first one in use.
bool anyChannelInUse(cmcEeprom& image, ModelKind kind) {
    FieldAccess fa(image.bytes());
    const RecordKind channels = channelRecordKind(familyOf(kind));
    for (int slot = 0; slot < 512; ++slot) {
        fa.load(channels, slot);
        if (fa.inUse()) return true;
    }
    return false;
}

// Returns the message key that refuses a write, or null when it may go ahead. An image with no
// channel in use is refused before the warning checks run; any error those checks count then
// refuses.
const char* writeDataRefusal(cmcGTex& texts, Document& doc) {
    if (!anyChannelInUse(doc.image(), doc.kind())) return "GI_AppMess_CloneErr_NoActualCh";
    WarningCheckList checks(
        texts, doc.parser(), doc.checker(), [&doc] { return doc.kind(); }, nullptr);
    int errors = 0;
    checks.run(&errors);
    return errors > 0 ? "GI_Mess_DataError" : nullptr;
}

// An identity too short to hold the kind byte counts as not hand-held.
bool radioIsHandHeld(const std::vector<std::uint8_t>& identity) {
    return size_t(kKindByte) < identity.size() && (identity[kKindByte] & kHandHeldKindBit);
}

bool kindFitsRadio(const std::vector<std::uint8_t>& identity, ModelKind kind) {
    return radioIsHandHeld(identity) == isHandHeld(kind);
}

// Works on out, so the document's image is left as it is; a failure of prepareImage is reported as
// kCloneErrAddress. The identity's data revision is stamped into out and, for the Lmr family, the
// decode margins are set from identity byte 34.
int prepareWriteImage(const cmcEeprom& image, const cmcEeprom& initial, ModelKind kind,
                      const std::vector<std::uint8_t>& identity, bool makerMode, cmcEeprom& out,
                      CloneRangeList& ranges) {
    out.copyFrom(image);
    if (prepareImage(out, initial, kind, PrepareMode::PackAfter)) return kCloneErrAddress;
    // Identity bytes past its end read as 0.
    auto byte = [&](int i) { return i < int(identity.size()) ? identity[size_t(i)] : 0; };
    // The working area is never sent, whatever the end mark says.
    ranges = {{makerMode ? 0x0000 : 0x0100, sentEnd(out)}};
    out.SetByte(place::kDataRevision, std::uint8_t(byte(kRevisionByte)));
    if (familyOf(kind) == ModelFamily::Lmr) applyBandEdgeMargins(out, byte(34));
    return kCloneOk;
}

// Bytes after end, up to kEepromSize, are set to 0xFF, so memory the read did not fetch looks
// erased instead of keeping what image had there.
void receivedMemory(const cmcEeprom& image, std::int32_t end, cmcEeprom& out) {
    out.copyFrom(image);
    for (std::int32_t a = end + 1; a < place::kEepromSize; ++a)
        out.SetByte(a, 0xFF);
}

// The name has the form "<stamp>_<variant>[_<tag>].dat" in the user's reads folder, with the stamp
// written year-month-day_hourminutesecond so that names sort by time. The tag part is left out
// when tag is empty.
std::string readBackupPath(ModelKind kind, const std::string& tag) {
    const std::string folder = userDataFolder() + "reads/";
    // A failure shows when the backup is written there.
    (void)makePrivateFolders(folder);
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H%M%S", &local);
    return folder + stamp + "_" + kindShortName(kind) + (tag.empty() ? "" : "_" + tag) + ".dat";
}

ModelKind variantOfRead(const cmcEeprom& memory) {
    // Finding the variant unpacks, which must leave the memory as read.
    cmcEeprom scratch(memory);
    return detectKind(scratch);
}

// Takes the newest kept read for the serial and detects its variant; no kept file, or one that
// fails to open, gives nullopt.
std::optional<KeptVariant> keptVariantOf(const std::string& serial) {
    const std::string path = CloneCommands::keptReadOf(serial);
    if (path.empty()) return std::nullopt;
    cmcEeprom scratch;
    if (openCloneFile(path, scratch, false) != kFileOk) return std::nullopt;
    return KeptVariant{path, detectKind(scratch)};
}

CloneCommands::CloneCommands(Document& doc, indCloneMan& clone, cmcGTex& texts, Shell& screen,
                             cmcEvMan* bus)
    : CloneCommands(doc.images_, doc.models_, clone, texts, screen, bus) {}

CloneCommands::CloneCommands(ImageSet& images, ModelController& models, indCloneMan& clone,
                             cmcGTex& texts, Shell& screen, cmcEvMan* bus)
    : images_(images), models_(models), clone_(clone), texts_(texts), screen_(screen), bus_(bus) {}

// Out-of-range indexes, negative ones included, read as 0.
int CloneCommands::identityByte(int i) const {
    return i >= 0 && i < int(identity_.size()) ? identity_[size_t(i)] : 0;
}

void CloneCommands::errorBox(const char* key) {
    screen_.messageBox(texts_.text("GI_Sys_AppTitle"), texts_.message(key), MsgIcon::Error,
                       MsgButtons::Ok);
}

// Runs after every identity read. A transport error changes nothing, and a model mismatch keeps
// the previous identity too. A revision error still stores the identity and relearns the variant,
// with the error left in result for the completion callback.
void CloneCommands::identityHandler(CloneResult& result) {
    if (result.error != kCloneOk) return;
    result.error = identityError(result);
    const std::vector<std::uint8_t>& id = result.identity;
    if (result.error == kCloneErrModel) return;
    identity_ = id;
    identityBlock_ = identityBlockOf(result);
    learnVariant();
}

std::string CloneCommands::radioSerial() const {
    return serialNumberShown(identityBlock_);
}

// Cleared first, so a radio without a serial or with no known variant never keeps the previous
// radio's variant. A variant seen in this session wins over a kept read, and only the kept read
// gets a source text for otherVariantAccepted's question.
void CloneCommands::learnVariant() {
    radioVariant_.reset();
    radioVariantSource_.clear();
    const std::string serial = radioSerial();
    if (serial.empty()) return;
    std::optional<ModelKind> kind;
    std::string source;
    if (const auto seen = variantsSeen_.find(serial); seen != variantsSeen_.end()) {
        kind = seen->second;
    } else if (const auto kept = keptVariantOf(serial)) {
        kind = kept->kind;
        source = "its read kept in " + fileNameOf(kept->path);
    }
    // A read of a set of the other kind is not of this radio, whatever its
    // name says.
    if (!kind || !kindFitsRadio(identity_, *kind)) return;
    radioVariant_ = kind;
    radioVariantSource_ = source;
}

// Remembers the variant under this serial for the rest of the session. It is called after a read
// with the detected variant, and after a successful write with the image's kind.
void CloneCommands::sawVariant(ModelKind kind) {
    const std::string serial = radioSerial();
    if (serial.empty()) return;
    variantsSeen_[serial] = kind;
    radioVariant_ = kind;
    radioVariantSource_.clear();
}

// Order of preference: a learnt variant; with no identity yet, the image's model; otherwise the
// image's family in the hand-held or other form the identity tells.
ModelKind CloneCommands::radioKind() const {
    if (radioVariant_) return *radioVariant_;
    if (identity_.empty()) return models_.kind();
    return modelKindOf(familyOf(models_.kind()), !radioIsHandHeld(identity_));
}

// Runs before completion. An image that fails modelCheck, or one with a newer-data marker while
// such data is locked out, turns the read into an error, so the completion callback does not file
// it.
void CloneCommands::readHandler(CloneResult& result) {
    if (result.error != kCloneOk) return;
    if (!modelCheck(result.image, true)) {
        result.error = kCloneErrCheck;
        return;
    }
    if (newerDataLockedOut(texts_) && hasNewerDataMarker(result.image))
        result.error = kCloneErrLocked;
}

// Identity only: done receives the final error, including one that identityHandler set.
bool CloneCommands::cloneInformation(Done done) {
    if (busy()) return false;
    return clone_.identityRead([this](CloneResult& r) { identityHandler(r); },
                               [done](CloneResult& r) {
                                   if (done) done(r.error);
                               });
}

// Unsaved changes are asked about first, since a successful read replaces the main image.
bool CloneCommands::cloneRead(Done done) {
    if (files && !files->askUnsavedChanges(false)) return false;
    if (busy()) return false;
    return clone_.identityRead(
        [this](CloneResult& r) { identityHandler(r); },
        [this, done](CloneResult& id) {
            if (id.error != kCloneOk) {
                tell({"Read",
                      radioSerial(),
                      {},
                      clone_.port(),
                      0,
                      {},
                      oneLineMessage(clone_.errorMessage(id))},
                     true);
                if (done) done(id.error);
                return;
            }
            // Reads from address 0 up to the used-memory end the identity reports, capped at the
            // last EEPROM address.
            CloneRangeList ranges = {
                {0x0000, std::min(identityReadEnd(identity_), place::kEepromSize - 1)}};
            clone_.setImageSize(images_.main().size());
            const std::int32_t end = ranges[0].end;
            const bool started = clone_.cloneRead(
                ranges, [this](CloneResult& r) { readHandler(r); },
                [this, done, end](CloneResult& r) {
                    if (r.error == kCloneOk) {
                        // received_ keeps the memory as fetched, 0xFF past end, for the backup,
                        // its variant and the archive version; the main image takes r.image.
                        receivedMemory(r.image, end, received_);
                        images_.main().copyFrom(r.image);
                        // The image is now what the radio holds.
                        sawVariant(models_.detectVariant());
                        // Named by its radio until saved, and known as its
                        // programming wherever it goes.
                        const std::string serial = radioSerial();
                        const std::string clock = localClock(std::time(nullptr), false);
                        images_.markLoadedAs((serial.empty()
                                                  ? std::string("Radio without serial number")
                                                  : "Radio " + serial) +
                                             " (read " + clock + ")");
                        images_.setOrigin({serial, "read at " + clock});
                        if (keepReads) keepRead();
                        archiveVersion(VersionKind::Read, received_, kCloneOk, {});
                        if (bus_) bus_->send(busmsg::kTreeRebuild);
                    } else {
                        tell({"Read",
                              radioSerial(),
                              {},
                              clone_.port(),
                              0,
                              {},
                              oneLineMessage(clone_.errorMessage(r))},
                             true);
                    }
                    if (done) done(r.error);
                });
            // A read that could not start reports kCloneErrPort; a failed identity read has
            // already returned above.
            if (!started && done) done(kCloneErrPort);
        });
}

// Without an archive, the deed is told at once. With one, it is told when the archive answers,
// carrying the version number or a note that it was spooled or lost. Finished calls are dropped
// from recordCalls_ before the new call is kept.
void CloneCommands::archiveVersion(VersionKind kind, const cmcEeprom& memory, int code,
                                   const std::string& message) {
    const std::string serial = radioSerial();
    Version v = cloneVersion(kind, serial, clone_.port(), memory, code, message);
    if (kind == VersionKind::Written) v.replaces = replaces_;
    const bool read = kind == VersionKind::Read;
    // The deed is "Read" for a read, "Wrote" for a successful write and "Write" for a failed one.
    RadioDeed deed{read               ? "Read"
                   : code == kCloneOk ? "Wrote"
                                      : "Write",
                   serial,
                   v.model,
                   clone_.port(),
                   0,
                   {},
                   message};
    if (!archive) return tell(std::move(deed), read);
    std::erase_if(recordCalls_, [](const ArchiveCall& c) { return !c.pending(); });
    recordCalls_.push_back(archive->record(v, [this, deed, read](const RecordOutcome& o) mutable {
        deed.archiveVersion = o.number;
        if (o.number == 0)
            deed.archiveNote = o.kept == RecordOutcome::Kept::Lost
                                   ? "not kept in the archive"
                                   : "kept in the spool until the archive takes it";
        tell(std::move(deed), read);
    }));
    // A write that failed leaves the radio holding what it held before.
    if (!serial.empty() && code == kCloneOk) newestVersion_[serial] = v.id;
}

// Every line is added to linesTold_. A failure, or any deed told with onStatus false, goes to the
// message list instead of the status line.
void CloneCommands::tell(RadioDeed deed, bool onStatus) {
    const std::string line = radioLine(deed);
    linesTold_.push_back(line);
    // A failure in dark red, as every refusal is.
    const StatusColours colours = deed.failure.empty() ? StatusColours{} : StatusColours::notice();
    // A failure's box has been shown already: its line goes to the
    // messages alone.
    if (onStatus && deed.failure.empty())
        screen_.showStatus(line, colours);
    else
        screen_.messages.add(line, colours);
}

// lastBackup_ is cleared first, so it names a file only when this save succeeded.
void CloneCommands::keepRead() {
    lastBackup_.clear();
    // Named by the radio's own variant and its serial number as the clone
    // information shows it: a later write finds its read.
    const std::string path = readBackupPath(variantOfRead(received_), radioSerial());
    cmcEeprom copy;
    copy.copyFrom(received_);
    if (saveCloneFile(path, copy) != kFileOk) return;
    lastBackup_ = path;
    if (files) files->addRecent(path);
}

// Scans the reads folder for names ending in either form of the serial and keeps the greatest file
// name. A folder that cannot be opened yields an empty result, because the iterator is then at its
// end.
std::string CloneCommands::keptReadOf(const std::string& serial) {
    if (serial.empty()) return {};
    // "DATE_TIME_VARIANT_SERIAL.dat", as readBackupPath names it. Reads kept
    // by earlier versions carry the serial number in its stored form; they
    // are found as well, so that no earlier read of a radio goes missing.
    std::vector<std::string> marks = {"_" + serial + ".dat"};
    if (const auto stored = serialNumberStoredForm(serial)) marks.push_back("_" + *stored + ".dat");
    std::string newest;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(userDataFolder() + "reads/", ec)) {
        const std::string name = entry.path().filename().string();
        const bool ofRadio = std::any_of(marks.begin(), marks.end(), [&name](const std::string& m) {
            return name.ends_with(m);
        });
        // Dated names sort by time, whichever form names the radio.
        if (ofRadio && name > fileNameOf(newest)) newest = entry.path().string();
    }
    return newest;
}

std::string CloneCommands::keptReadOfRadio() const {
    return keptReadOf(radioSerial());
}

// The data checks run before the radio is touched: no channel in use, or any error from dataCheck,
// refuses with a box. declined_ is reset so a caller can tell afterwards which question, if any,
// stopped the write.
bool CloneCommands::cloneWrite(Done done) {
    declined_ = Declined::Nothing;
    if (!anyChannelInUse(images_.main(), models_.kind())) {
        errorBox("GI_AppMess_CloneErr_NoActualCh");
        return false;
    }
    int errors = 0;
    if (dataCheck) dataCheck->run(&errors);
    if (errors > 0) {
        errorBox("GI_Mess_DataError");
        return false;
    }
    if (busy()) return false;
    // Cleared so that the first pass through writeAfterIdentity always goes through the questions.
    confirmedFor_.clear();
    return clone_.identityRead(
        [this](CloneResult& r) { identityHandler(r); },
        [this, done](CloneResult& r) { writeAfterIdentity(r.error, false, done); });
}

// Fills radioChanges_ with the change count against what the radio holds. Without an archive or a
// serial, learn runs at once with asked false, so only a kept read can serve and no fallback
// reason is given.
void CloneCommands::learnFromArchive(std::function<void()> done) {
    const std::string serial = radioSerial();
    const auto learn = [this, done](const Archived<WriteFacts>& facts, bool asked) {
        radioChanges_ = {};
        if (const auto from = radioHolds(facts, asked, radioChanges_.fallbackWhy)) {
            radioChanges_.changes = changesFrom(*from);
            radioChanges_.against = from->named;
        }
        if (done) done();
    };
    if (!archive || serial.empty()) return learn({}, false);
    VersionWanted newest;
    newest.radio = serial;
    learnCall_ = archive->ask<WriteFacts>(
        [newest](Store& store) {
            Archived<WriteFacts> out;
            auto got = store.get(newest);
            if (got)
                out.value.newest = std::move(got.value);
            else if (got.status.failure != ArchiveFailure::NotFound)
                out.status = got.status;
            return out;
        },
        [this, serial, learn](Archived<WriteFacts> facts) {
            // Another radio identified meanwhile is learnt afresh.
            if (radioSerial() == serial) learn(facts, true);
        });
}

// Passes when no variant is known or it matches the image. Otherwise, when the answer is not Write
// anyway, done gets -1 and declined_ records which question stopped the write.
bool CloneCommands::otherVariantAccepted(Done& done) {
    const ModelKind image = models_.kind();
    if (!radioVariant_ || *radioVariant_ == image) return true;
    std::string question =
        "This radio holds a " + std::string(kindShortName(*radioVariant_)) + " image";
    if (!radioVariantSource_.empty()) question += " (" + radioVariantSource_ + ")";
    question += "; write the " + std::string(kindShortName(image)) + " image anyway?";
    // Cancel is the default: a confirmation given beforehand (qxr write
    // --yes) covers overwriting the radio, never putting another variant in.
    enum { kWriteAnyway, kCancel };
    if (screen_.ask(texts_.text("GI_Sys_AppTitle"), question, MsgIcon::Warning,
                    {"Write anyway", "Cancel"}, kCancel, kCancel) != kWriteAnyway) {
        declined_ = Declined::OtherVariant;
        if (done) done(-1);
        return false;
    }
    return true;
}

bool CloneCommands::otherRadioAccepted(const ImageOrigin& origin, Done& done) {
    const std::string serial = radioSerial();
    // otherRadioAgreed skips this question entirely, as does an origin that otherRadiosProgramming
    // does not flag for this serial.
    if (otherRadioAgreed || !otherRadiosProgramming(origin, serial)) return true;
    // Cancel is the default here too: --yes overwrites a radio with what
    // the user chose for it, never with another radio's programming.
    enum { kWriteAnyway, kCancel };
    if (screen_.ask(texts_.text("GI_Sys_AppTitle"), otherRadioQuestion(origin, serial),
                    MsgIcon::Warning, {"Write anyway", "Cancel"}, kCancel,
                    kCancel) != kWriteAnyway) {
        declined_ = Declined::OtherRadio;
        if (done) done(-1);
        return false;
    }
    return true;
}

// Called twice per write: first after cloneWrite's identity read, then after confirmWrite's. A
// mismatch between the radio's form and the image's kind stops either pass.
void CloneCommands::writeAfterIdentity(int code, bool secondPass, Done done) {
    if (code != kCloneOk) {
        if (done) done(code);
        return;
    }
    if (!kindFitsRadio(identity_, models_.kind())) {
        errorBox("GI_Mess_CloneErr2781_Head");
        if (done) done(kCloneErrModel);
        return;
    }
    // The radio may have been swapped while the questions were open: the
    // new one is asked about afresh.
    if (secondPass && radioSerial() == confirmedFor_) return startWrite(done);
    confirmedFor_.clear();
    if (!archive) return confirmWrite({}, false, done);
    // What the radio holds now, whoever wrote it, and whose programming a
    // file of unknown origin is: asked of the archive while the radio
    // waits, idle, on the line.
    const std::string serial = radioSerial();
    // Only a file of unknown origin is hashed, from the file on disk rather than the image in
    // memory, so that the archive can tell which radios hold it. An unreadable file gives no hash.
    const std::string sha = images_.origin().known() ? std::string() : [&] {
        const std::vector<std::uint8_t> memory = fileMemory(images_.path());
        return memory.empty() ? std::string() : sha256Hex(memory);
    }();
    basisCall_ = archive->ask<WriteFacts>(
        [serial, sha](Store& store) {
            Archived<WriteFacts> out;
            if (!serial.empty()) {
                VersionWanted newest;
                newest.radio = serial;
                auto got = store.get(newest);
                if (got)
                    out.value.newest = std::move(got.value);
                else if (got.status.failure != ArchiveFailure::NotFound)
                    out.status = got.status;
            }
            if (!sha.empty() && out.status) {
                auto holders = store.radiosHolding(sha);
                if (holders)
                    out.value.holders = std::move(holders.value);
                else
                    out.status = holders.status;
            }
            return out;
        },
        [this, done](Archived<WriteFacts> facts) { confirmWrite(facts, true, done); });
}

// Prefers the archive's newest version, and adopts its variant when it fits the radio. Otherwise
// fallbackWhy tells why the archive gave nothing, and the newest kept read serves instead; it is
// dropped when it cannot be read.
std::optional<WriteBaseline> CloneCommands::radioHolds(const Archived<WriteFacts>& facts,
                                                       bool asked, std::string& fallbackWhy) {
    const bool answered = asked && bool(facts);
    // What the radio holds: its newest version in the archive; where none
    // answers, the newest read of it kept here.
    std::optional<WriteBaseline> baseline;
    fallbackWhy.clear();
    if (answered && facts.value.newest) {
        const Retrieved& newest = *facts.value.newest;
        baseline = WriteBaseline{newest.image,
                                 versionNamed(newest.entry),
                                 versionTitle(newest.entry.serial, newest.entry.number),
                                 {}};
        if (const ModelKind kind = variantOfMemory(newest.image); kindFitsRadio(identity_, kind)) {
            radioVariant_ = kind;
            radioVariantSource_ = baseline->named;
        }
        return baseline;
    }
    if (asked && !facts) {
        std::string why = facts.status.message;
        if (!why.empty() && why.back() == '.') why.pop_back();
        fallbackWhy = "The archive did not answer (" + why + ")";
    } else if (asked) {
        fallbackWhy = "The archive holds no version of this radio";
    }
    if (const std::string kept = keptReadOfRadio(); !kept.empty()) {
        baseline =
            WriteBaseline{fileMemory(kept), "the read of this radio kept in " + fileNameOf(kept),
                          fileNameOf(kept), kept};
        if (baseline->memory.empty()) baseline.reset();
    }
    return baseline;
}

// Returns -1 when no counter is set or the image cannot be prepared. The count is made against the
// image as it would be sent, not the document's raw image.
int CloneCommands::changesFrom(const WriteBaseline& from) {
    if (!countChanges) return -1;
    cmcEeprom prepared;
    CloneRangeList ranges;
    if (prepareWriteImage(images_.main(), images_.initial(), models_.kind(), identity_, makerMode,
                          prepared, ranges) != kCloneOk)
        return -1;
    return countChanges(from, keptMemory(prepared));
}

// The questions come in a fixed order: another radio's programming, another variant, the
// maker-mode caution, then the confirmation with its change count. A refusal at any step ends the
// write with -1 and sets declined_.
void CloneCommands::confirmWrite(const Archived<WriteFacts>& facts, bool asked, Done done) {
    const std::string serial = radioSerial();
    const bool answered = asked && bool(facts);
    // A file the archive holds only as one other radio's versions is that
    // radio's programming.
    ImageOrigin origin = images_.origin();
    // An origin the archive reveals is both used here and stored on the image set.
    if (!origin.known() && answered) {
        origin = originInArchive(facts.value.holders);
        if (origin.known()) images_.setOrigin(origin);
    }
    if (!otherRadioAccepted(origin, done)) return;

    std::string fallbackWhy;
    const std::optional<WriteBaseline> baseline = radioHolds(facts, asked, fallbackWhy);
    if (!otherVariantAccepted(done)) return;

    const std::string title = texts_.text("GI_Sys_AppTitle");
    if (makerMode && screen_.messageBox(title, texts_.message("GI_Mess_Maker_Caution"),
                                        MsgIcon::Warning, MsgButtons::OkCancel) != MsgAnswer::Ok) {
        declined_ = Declined::Confirmation;
        if (done) done(-1);
        return;
    }
    // What the write changes in this radio: the image as it will be sent,
    // against what the radio holds, counted as the archive's history then
    // counts that write.
    std::string confirm = texts_.message("GI_Mess_Confirm_CloneWrite");
    int changes = -1;
    if (countChanges) {
        if (baseline) changes = changesFrom(*baseline);
        // The reason for falling back is put before the count only when a kept read stands in for
        // the archive.
        const std::string fallback =
            fallbackWhy.empty() || !baseline ? std::string() : fallbackWhy + ": ";
        if (serial.empty())
            confirm +=
                "\n\nThe radio tells no serial number: what the write changes in it "
                "cannot be shown.";
        else if (!baseline)
            confirm += "\n\n" +
                       (fallbackWhy.empty() ? std::string("No") : fallbackWhy + ", and no") +
                       " read of this radio (serial number " + serial +
                       ") is kept: what the write changes in it cannot be shown.";
        else if (changes >= 0)
            confirm += "\n\n" + fallback + changesAgainstText(changes, baseline->named);
    }
    bool write = false;
    // The three-way question appears only when something changes and a viewer is set. Choosing
    // Show changes leaves write false, so this pass ends as declined.
    if (changes > 0 && showChanges) {
        // Showing the changes writes nothing: the write is asked for again.
        enum { kWrite, kShowChanges, kCancel };
        const int chosen = screen_.ask(title, confirm, MsgIcon::Warning,
                                       {"Write", "Show changes", "Cancel"}, kWrite, kCancel);
        if (chosen == kShowChanges) showChanges(*baseline);
        write = chosen == kWrite;
    } else {
        write = screen_.messageBox(title, confirm, MsgIcon::Warning, MsgButtons::OkCancel) ==
                MsgAnswer::Ok;
    }
    if (!write) {
        declined_ = Declined::Confirmation;
        if (done) done(-1);
        return;
    }
    // The serial confirmed; the second identity read must report the same one before anything is
    // sent.
    confirmedFor_ = serial;
    const bool started = clone_.identityRead(
        [this](CloneResult& r) { identityHandler(r); },
        [this, done](CloneResult& r) { writeAfterIdentity(r.error, true, done); });
    if (!started && done) done(kCloneErrPort);
}

void CloneCommands::startWrite(Done done) {
    // The prepared image and ranges are shared so that they outlive this call until the archive's
    // hold callback runs.
    auto copy = std::make_shared<cmcEeprom>(images_.main());
    auto ranges = std::make_shared<CloneRangeList>();
    if (prepareWriteImage(images_.main(), images_.initial(), models_.kind(), identity_, makerMode,
                          *copy, *ranges) != kCloneOk) {
        errorBox("GI_Mess_CloneWrite_Overflow");
        if (done) done(kCloneErrAddress);
        return;
    }
    const std::string serial = radioSerial();
    // A radio that tells no serial is written without a lock: no other
    // bench could name it either.
    if (!archive || serial.empty()) return sendImage(*copy, *ranges, done);
    // The radio waits on the line meanwhile, idle: nothing is sent to it
    // until the archive has answered or its time is up.
    holdCall_ =
        archive->holdForWrite(serial, [this, serial, copy, ranges, done](Archived<WriteHold> hold) {
            // Another bench holds the radio, so the write stops with kCloneHeld.
            if (hold.status.failure == ArchiveFailure::Held) {
                screen_.messageBox(texts_.text("GI_Sys_AppTitle"), heldMessage(serial, hold.status),
                                   MsgIcon::Error, MsgButtons::Ok);
                if (done) done(kCloneHeld);
                return;
            }
            // An archive out of reach holds nothing up, as an offline bench
            // writes: the version replaced is the newest this program kept.
            const auto known = newestVersion_.find(serial);
            // A version this program recorded for the serial wins over the one the hold reports.
            replaces_ = known != newestVersion_.end() ? known->second : hold.value.newestVersion;
            writeLock_ = std::move(hold.value.lock);
            sendImage(*copy, *ranges, done);
        });
}

// The write lock is released whether the write succeeds, fails or never starts. confirmedFor_ is
// cleared on completion so that a later write asks again.
void CloneCommands::sendImage(const cmcEeprom& image, const CloneRangeList& ranges, Done done) {
    cmcEeprom copy(image);
    clone_.setImageSize(copy.size());
    const bool started = clone_.cloneWrite(copy, ranges, [this, done, copy](CloneResult& r) {
        confirmedFor_.clear();
        archiveVersion(
            VersionKind::Written, copy, r.error,
            r.error == kCloneOk ? std::string() : oneLineMessage(clone_.errorMessage(r)));
        writeLock_.release();
        if (r.error == kCloneOk) {
            sawVariant(models_.kind());
            screen_.messageBox(texts_.text("GI_Sys_AppTitle"),
                               texts_.message("GI_Mess_CloneWrite_Succeeded"), MsgIcon::Information,
                               MsgButtons::Ok);
        }
        if (done) done(r.error);
    });
    if (!started) {
        writeLock_.release();
        if (done) done(kCloneErrPort);
    }
}

}  // namespace qx
