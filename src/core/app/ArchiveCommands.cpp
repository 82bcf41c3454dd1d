/*
 * Brings kept clone reads into the radio archive and reads versions back out of it. A kept .dat
 * file is named by its local date and time, its variant and a serial number; it is parsed by
 * parseKeptReadName, read with openCloneFile and recorded under an id computed from the serial,
 * the named time and the image hash, so importing the same file a second time gives the same id. A
 * requested version is written as radio@number or radio@date, and the date is read in UTC as a
 * day, a minute or a second. historyWithChanges walks a radio's history and counts the setting
 * changes between neighbouring images, using two reusable documents and comparing each distinct
 * ordered pair once. openVersion loads one stored version into a document.
 */
#include "app/ArchiveCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "app/ArchiveRecords.h"
#include "app/Document.h"
#include "app/FileCommands.h"
#include "app/ImageCompare.h"
#include "archive/SqlStore.h"
#include "comm/IdentityBlock.h"
#include "common/Sha256.h"
#include "image/Eeprom.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/Kinds.h"

namespace qx {
namespace {

bool allDigits(std::string_view s) {
    // An empty string is refused, and only ASCII digits count, with no sign.
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Fields of a broken-down time that name a real moment (std::tm counts the
// month from 0 and the year from 1900).
bool validDate(int year, int month, int day, int hour, int minute, int second) {
    // Second 60 is let through for a leap second. ymd.ok() then checks the day against its month,
    // so 2025-02-29 and 2026-04-31 are refused.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 ||
        second > 60)
        return false;
    const std::chrono::year_month_day ymd{std::chrono::year(year),
                                          std::chrono::month(unsigned(month)),
                                          std::chrono::day(unsigned(day))};
    return ymd.ok();
}

ArchiveTime utcTime(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    // sys_days reads the fields as UTC with no time zone: 2026-03-01 14:05:09 is midnight of that
    // day plus 14 h 5 min 9 s, in milliseconds.
    const sys_days date =
        year_month_day{std::chrono::year(year), std::chrono::month(unsigned(month)),
                       std::chrono::day(unsigned(day))};
    return time_point_cast<milliseconds>(date + hours(hour) + minutes(minute) + seconds(second));
}

std::string uuidOfDigest(const std::string& hex) {
    // The first 128 bits, marked as a name-based UUID of a hash of our own
    // choice (version 8) of the RFC 4122 variant.
    std::string h = hex.substr(0, 32);
    // Index 12 is the first digit of the third group, which holds the version nibble.
    h[12] = '8';
    // The two low bits of the fourth group's first digit are kept and the top bits are set to
    // binary 10. For example 'f' (15) gives 3 | 8 = 11, which is 'b'.
    const int variant = (std::stoi(h.substr(16, 1), nullptr, 16) & 0x3) | 0x8;
    h[16] = "0123456789abcdef"[variant];
    // The digits are grouped 8-4-4-4-12.
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) +
           "-" + h.substr(20, 12);
}

// Returns the refusal for this file, or nullopt. A store failure also returns nullopt but sets
// count.status, which ends the loop in importKeptReads.
std::optional<ImportRefusal> importOne(Store& store, const std::string& path, ImportCount& count) {
    const std::string name = std::filesystem::path(path).filename().string();
    std::string why;
    const auto named = parseKeptReadName(name, &why);
    if (!named) return ImportRefusal{path, why};
    cmcEeprom memory;
    int systemError = 0;
    const int code = openCloneFile(path, memory, false, nullptr, &systemError);
    // An error of the system is reported with its text; any other file result is reported by its
    // number.
    if (code != kFileOk && systemError)
        return ImportRefusal{path, std::string("cannot be read: ") + std::strerror(systemError)};
    if (code != kFileOk)
        return ImportRefusal{
            path, "cannot be read as a clone data file (file result " + std::to_string(code) + ")"};
    Version v = versionOfMemory(VersionKind::Read, named->serial, memory);
    // The time and id come from the file name, not from the memory, so the same file always maps
    // to the same version.
    v.time = named->time;
    v.id = importedVersionId(v.serial, named->namedTime, v.image);
    v.bench = kImportedBench;
    v.resultMessage = "imported from " + name;
    stampHere(v);
    const Archived<bool> recorded = store.record(v);
    if (!recorded) {
        count.status = recorded.status;
        return std::nullopt;
    }
    // A true value counts the version as newly stored and false counts it as already there.
    ++(recorded.value ? count.imported : count.alreadyThere);
    return std::nullopt;
}

}  // namespace

// First tries the form the archive itself shows. Otherwise it accepts YYYY-MM-DD, optionally
// followed by 'T' or a space and HH:MM or HH:MM:SS, and an optional trailing 'Z'. With lastMoment
// the last millisecond of the span is returned: "2026-03-01" gives 23:59:59.999 of that day and
// "2026-03-01T14:05" gives 14:05:59.999.
std::optional<ArchiveTime> parseGivenTime(const std::string& text, bool lastMoment) {
    if (auto shown = parseArchiveTime(text)) return shown;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    // %n makes exactly ten characters necessary, so "2026-3-1" (eight used) is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || used != 10)
        return std::nullopt;
    std::string rest = text.substr(10);
    // A 'Z' after a bare date is dropped too, so "2026-03-01Z" means the whole day.
    if (!rest.empty() && rest.back() == 'Z') rest.pop_back();
    // How long the time given lasts: a day, a minute or a second.
    std::chrono::milliseconds whole = std::chrono::days(1);
    if (!rest.empty()) {
        if (rest[0] != 'T' && rest[0] != ' ') return std::nullopt;
        rest = rest.substr(1);
        if (rest.size() == 5 && rest[2] == ':' && allDigits(rest.substr(0, 2)) &&
            allDigits(rest.substr(3, 2))) {
            hour = std::stoi(rest.substr(0, 2));
            minute = std::stoi(rest.substr(3, 2));
            whole = std::chrono::minutes(1);
        } else if (rest.size() == 8 && rest[2] == ':' && rest[5] == ':' &&
                   allDigits(rest.substr(0, 2)) && allDigits(rest.substr(3, 2)) &&
                   allDigits(rest.substr(6, 2))) {
            hour = std::stoi(rest.substr(0, 2));
            minute = std::stoi(rest.substr(3, 2));
            second = std::stoi(rest.substr(6, 2));
            whole = std::chrono::seconds(1);
        } else {
            return std::nullopt;
        }
    }
    if (!validDate(year, month, day, hour, minute, second)) return std::nullopt;
    const ArchiveTime start = utcTime(year, month, day, hour, minute, second);
    return lastMoment ? start + whole - std::chrono::milliseconds(1) : start;
}

// An empty result means the serial number is acceptable.
std::string serialNumberRefusal(const std::string& serial) {
    if (serialNumberStoredForm(serial)) return {};
    return "'" + serial + "' is no radio's serial number (11 digits)";
}

// Splits at the last '@'. Without one, the whole text is the radio and no number or time is set.
std::optional<VersionWanted> parseVersionWanted(const std::string& text, std::string* why) {
    const auto fail = [&](const std::string& reason) -> std::optional<VersionWanted> {
        if (why) *why = reason;
        return std::nullopt;
    };
    VersionWanted wanted;
    const std::size_t at = text.rfind('@');
    wanted.radio = text.substr(0, at);
    if (wanted.radio.empty()) return fail("'" + text + "' names no radio");
    if (at == std::string::npos) return wanted;
    const std::string which = text.substr(at + 1);
    // Fewer than nine digits keep stoi within the range of int; longer runs of digits are tried as
    // a date and refused.
    if (allDigits(which) && which.size() < 9) {
        wanted.number = std::stoi(which);
        // "@0" is refused.
        if (wanted.number < 1) return fail("versions are numbered from 1");
        return wanted;
    }
    // A date means its last moment, so radio@2026-03-01 reaches versions made at any time that
    // day.
    wanted.atOrBefore = parseGivenTime(which, true);
    if (!wanted.atOrBefore)
        return fail("'" + which +
                    "' is neither a version number nor a date (2026-03-01 or "
                    "2026-03-01T14:05:09, UTC)");
    return wanted;
}

std::optional<KeptReadName> parseKeptReadName(const std::string& fileName, std::string* why) {
    const auto fail = [&](const std::string& reason) -> std::optional<KeptReadName> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // Only the exact endings ".dat" and ".DAT" are accepted.
    if (!fileName.ends_with(".dat") && !fileName.ends_with(".DAT"))
        return fail("not a clone data file name (.dat)");
    // DATE_TIME_REST: the date and time never hold '_', a variant's name may.
    const std::string stem = fileName.substr(0, fileName.size() - 4);
    // For "2026-03-01_140509_Pmr_Mob_12345678901.dat", afterDate is 10 and the time is "140509".
    const std::size_t afterDate = stem.find('_');
    const std::size_t afterTime =
        afterDate == std::string::npos ? afterDate : stem.find('_', afterDate + 1);
    int year = 0, month = 0, day = 0, used = 0;
    const std::string time =
        afterTime == std::string::npos ? "" : stem.substr(afterDate + 1, afterTime - afterDate - 1);
    const bool dated =
        afterDate == 10 && time.size() == 6 && allDigits(time) &&
        std::sscanf(stem.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) == 3 && used == 10;
    // A missing second '_' leaves the time empty, so dated is false. A name that ends right after
    // the time is refused as well.
    if (!dated || afterTime + 1 >= stem.size())
        return fail("not named as a kept read (DATE_TIME_VARIANT_SERIAL.dat)");
    const int hour = std::stoi(time.substr(0, 2)), minute = std::stoi(time.substr(2, 2)),
              second = std::stoi(time.substr(4, 2));
    if (!validDate(year, month, day, hour, minute, second))
        return fail("the date or time of its name is no real one");
    // A variant's name may hold '_' itself (Pmr_Mob): the serial number is
    // what follows the last one, unless all of it names a variant.
    const std::string rest = stem.substr(afterTime + 1);
    const std::size_t bar = rest.rfind('_');
    // In the example, rest is "Pmr_Mob_12345678901", so the variant is "Pmr_Mob" and the serial
    // part is "12345678901". A rest that is itself a variant's short name, has no '_', or ends
    // with '_' is refused.
    if (kindFromShortName(rest) || bar == std::string::npos || bar + 1 == rest.size())
        return fail("its name carries no serial number");
    KeptReadName out;
    out.variant = rest.substr(0, bar);
    out.serial = serialNumberShownForm(rest.substr(bar + 1));
    // A version of what names no radio would belong to none.
    if (std::string refusal = serialNumberRefusal(out.serial); !refusal.empty())
        return fail(refusal);
    // Here namedTime is "2026-03-01_140509", the text of the name, which goes into the version id.
    out.namedTime = stem.substr(0, afterTime);
    // Kept reads are named in the bench's local time.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime decide whether daylight saving time applied.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    // mktime returns -1 when the local time cannot be represented.
    if (t == std::time_t(-1)) return fail("the date or time of its name is no real one");
    out.time = std::chrono::time_point_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::from_time_t(t));
    return out;
}

std::string importedVersionId(const std::string& serial, const std::string& namedTime,
                              std::span<const std::uint8_t> image) {
    // Two imports of the same serial, named time and image get the same id, and any change to one
    // of them gives another.
    const std::string name =
        "qx-r4410 imported read\n" + serial + "\n" + namedTime + "\n" + sha256Hex(image);
    return uuidOfDigest(
        sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size())));
}

// Paths that are not folders, or cannot be checked as folders, are taken as files and refused
// later if they cannot be read. A folder gives only its own .dat files, without going into
// subfolders. An error reading the folder is recorded, and whatever files were listed are still
// imported.
ImportCount importKeptReads(Store& store, const std::vector<std::string>& paths) {
    ImportCount count;
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (!std::filesystem::is_directory(path, ec)) {
            files.push_back(path);
            continue;
        }
        std::vector<std::string> inFolder;
        for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file(ec) && (name.ends_with(".dat") || name.ends_with(".DAT")))
                inFolder.push_back(entry.path().string());
        }
        if (ec) count.refused.push_back({path, "cannot read the folder: " + ec.message()});
        // Dated names sort by time: the versions are numbered as they were read.
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    for (const std::string& file : files) {
        if (auto refusal = importOne(store, file, count)) count.refused.push_back(*refusal);
        // After a store failure the remaining files are left alone.
        if (!count.status) break;
    }
    return count;
}

Archived<std::vector<HistoryLine>> historyWithChanges(Store& store, const std::string& radio,
                                                      const DocumentMaker& makeDocument) {
    Archived<std::vector<HistoryLine>> out;
    auto history = store.history(radio);
    // A failed history read returns its status with no lines.
    if (!history) {
        out.status = history.status;
        return out;
    }
    // An empty history is reported as NotFound.
    if (history.value.empty()) {
        out.status = {ArchiveFailure::NotFound, "the archive holds no radio " + radio, {}};
        return out;
    }
    std::vector<HistoryLine>& lines = out.value;
    for (HistoryEntry& e : history.value)
        lines.push_back({std::move(e), -1, false});

    // Each pair of images compared once, however often the radio went from
    // one to the other; an image is kept from its first version to the last
    // one that compares it anew.
    using Pair = std::pair<std::string, std::string>;
    std::map<Pair, std::optional<int>> changes;
    std::map<std::string, std::size_t> lastNeeded;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& before = lines[i - 1].entry.sha256;
        const std::string& after = lines[i].entry.sha256;
        if (before == after || !changes.try_emplace({before, after}).second) continue;
        lastNeeded[before] = i;
        lastNeeded[after] = i;
    }

    // An image opened as File Open opens it (its variant found, its working
    // area unpacked and prepared) is kept so, between two documents that
    // take it in turn, until its last new comparison.
    struct Opened {
        ModelKind kind = ModelKind::Lmr;
        cmcEeprom image;
    };
    std::map<std::string, Opened> opened;
    std::set<std::string> damaged, fetched;
    std::unique_ptr<Document> docs[2];
    std::string held[2];  // the image each document holds now
    SettingChangeCounter counter;
    // Creates the document on demand and reloads it from the kept image only when it holds a
    // different one.
    const auto documentWith = [&](int k, const std::string& sha) -> Document& {
        if (!docs[k]) docs[k] = makeDocument();
        if (held[k] != sha) {
            const Opened& o = opened.at(sha);
            docs[k]->changeModel(o.kind, false);
            docs[k]->image().copyFrom(o.image);
            held[k] = sha;
        }
        return *docs[k];
    };

    const std::string none;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        HistoryLine& line = lines[i];
        const std::string& sha = line.entry.sha256;
        const std::string& before = i > 0 ? lines[i - 1].entry.sha256 : none;
        // Each image is fetched once, by the number of its first version.
        if (fetched.insert(sha).second) {
            // Fetched once whether compared or not: a damaged image is told.
            auto got = store.get({radio, line.entry.number, std::nullopt});
            // Any failure other than Damaged gives up the whole result, with its lines cleared.
            if (!got && got.status.failure != ArchiveFailure::Damaged) {
                out.status = got.status;
                out.value.clear();
                return out;
            }
            if (!got) {
                damaged.insert(sha);
            } else if (lastNeeded.count(sha)) {
                // Beside the version before, which it is compared with next.
                const int k = held[0] == before ? 1 : 0;
                if (!docs[k]) docs[k] = makeDocument();
                docs[k]->openMemory(got.value.image,
                                    versionTitle(line.entry.serial, line.entry.number));
                held[k] = sha;
                // The kind and a copy of the prepared image are kept, so later loads need only
                // changeModel and copyFrom.
                opened[sha] = {docs[k]->kind(), docs[k]->image()};
            }
        }
        line.damaged = damaged.count(sha) > 0;
        // The same image twice counts as 0 changes without comparing. A damaged image on either
        // side leaves -1.
        if (i > 0 && !line.damaged && before == sha) {
            line.changes = 0;
        } else if (i > 0 && !line.damaged && !damaged.count(before)) {
            std::optional<int>& counted = changes.at({before, sha});
            if (!counted) {
                // The image before stays in the document that already holds it, and this image
                // goes into the other one.
                const int k = held[1] == before ? 1 : 0;
                Document& x = documentWith(k, before);
                counted = counter.count(x, documentWith(1 - k, sha));
            }
            line.changes = *counted;
        }
        // Images whose last comparison was this line leave the cache; a document may still hold
        // one.
        for (const std::string* image : {&before, &sha})
            if (auto it = lastNeeded.find(*image); it != lastNeeded.end() && it->second == i)
                opened.erase(*image);
    }
    return out;
}

// On failure the store's status is returned and into is left untouched. entry is filled only on
// success, and only when one is given.
ArchiveStatus openVersion(Store& store, const VersionWanted& wanted, Document& into,
                          HistoryEntry* entry) {
    auto got = store.get(wanted);
    if (!got) return got.status;
    into.openMemory(got.value.image, versionTitle(got.value.entry.serial, got.value.entry.number));
    // The origin records the serial number and the version's number in the archive.
    into.setOrigin({got.value.entry.serial,
                    "version " + std::to_string(got.value.entry.number) + " in the archive"});
    if (entry) *entry = std::move(got.value.entry);
    return {};
}

}  // namespace qx
