#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/Store.h"

namespace qx {

class Document;

// A time as a user gives it: "2026-03-01", "2026-03-01T14:05",
// "2026-03-01T14:05:09" (a trailing Z or a blank instead of the T allowed) or
// as the archive shows it ("2026-03-01T14:05:09.123Z"), always UTC. A time
// given names the whole of it, a day, a minute or a second: its first
// moment, or with `lastMoment` its last, so that "at or before" takes in the
// versions of that day, minute or second. The archive's own form is exact.
std::optional<ArchiveTime> parseGivenTime(const std::string& text, bool lastMoment = false);

// "SERIAL", "SERIAL@N" (the version numbered N) or "SERIAL@DATE" (the newest
// at or before it); nothing, with why, for any other text.
std::optional<VersionWanted> parseVersionWanted(const std::string& text, std::string* why);

// Why `serial` names no radio, in the user's words; empty for a serial
// number in the form radios show it.
std::string serialNumberRefusal(const std::string& serial);

// What the name of a kept read tells ("DATE_TIME_VARIANT_SERIAL.dat", the
// date and time in the local time of the bench that read it). A name whose
// serial number is none a radio shows is refused.
struct KeptReadName {
    ArchiveTime time{};     // the named time, taken as this bench's local time
    std::string namedTime;  // the date and time as the name gives them: "2026-01-02_101112"
    std::string variant;
    std::string serial;  // the shown form, also of a read named by the stored form
};
std::optional<KeptReadName> parseKeptReadName(const std::string& fileName, std::string* why);

// The id of an imported read: a name-based UUID of its serial number, the
// date and time its name gives and its image, so that importing the same read
// again, on any bench in any time zone, sends a record the archive holds.
std::string importedVersionId(const std::string& serial, const std::string& namedTime,
                              std::span<const std::uint8_t> image);

// Who an imported read is told as coming from: no bench read it through
// this program.
inline constexpr const char* kImportedBench = "imported";

struct ImportRefusal {
    std::string path;
    std::string reason;
};

struct ImportCount {
    int imported = 0;
    int alreadyThere = 0;
    std::vector<ImportRefusal> refused;
    // Set when the archive stopped taking records: the files after it were
    // not sent.
    ArchiveStatus status;
};

// The kept reads at `paths` (files, or folders whose *.dat files are taken)
// into the archive, each as a read of the radio its name names, on the date
// and time it names. A file that is no kept read is refused with why and the
// others still go in.
ImportCount importKeptReads(Store& store, const std::vector<std::string>& paths);

// One version of a radio's history with what it changed.
struct HistoryLine {
    HistoryEntry entry;
    // Settings it holds otherwise than the version before; -1 for the first
    // version, or where the two cannot be compared (another model family, an
    // image that is damaged).
    int changes = -1;
    bool damaged = false;  // its stored image does not match its SHA-256
};

// A fresh document on which a version is opened, for comparing.
using DocumentMaker = std::function<std::unique_ptr<Document>()>;

// The history of `radio` with every version compared to the one before it,
// setting by setting, counted as settingsChanged counts. Each distinct image
// is fetched once (a damaged one is marked) and opened at most once, only to
// be compared; each pair of images is compared once, however often the
// radio went from one to the other; `makeDocument` is asked for two
// documents at most. An image the store cannot hand out for another reason
// than damage ends the history with the store's status.
Archived<std::vector<HistoryLine>> historyWithChanges(Store& store, const std::string& radio,
                                                      const DocumentMaker& makeDocument);

// The version `wanted` opened as a document's image, untitled and named by
// its radio and number.
ArchiveStatus openVersion(Store& store, const VersionWanted& wanted, Document& into,
                          HistoryEntry* entry = nullptr);

}  // namespace qx
