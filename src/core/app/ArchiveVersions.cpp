#include "app/ArchiveVersions.h"

#include "app/ArchiveCommands.h"
#include "app/ArchiveRecords.h"
#include "app/Document.h"
#include "archive/Recorder.h"
#include "comm/BusMessages.h"
#include "comm/EvMan.h"

namespace qx {

namespace {

VersionWanted numbered(const std::string& radio, int number) {
    VersionWanted wanted;
    wanted.radio = radio;
    wanted.number = number;
    return wanted;
}

void tellNotTaken(Document& doc, const std::string& radio, int number,
                  const ArchiveStatus& status) {
    doc.shell().messageBox(doc.texts().text("GI_Sys_AppTitle"),
                           "Version " + std::to_string(number) + " of " + radio +
                               " could not be taken from the archive.\n" + status.message,
                           MsgIcon::Error, MsgButtons::Ok);
}

}  // namespace

bool openArchivedVersion(Document& doc, Store& store, const std::string& radio, int number) {
    // Asked before the store: a declined question costs no round trip.
    if (!doc.commands().askUnsavedChanges(false)) return false;
    if (const ArchiveStatus opened = openVersion(store, numbered(radio, number), doc); !opened) {
        tellNotTaken(doc, radio, number, opened);
        return false;
    }
    if (cmcEvMan* bus = doc.bus()) bus->post(busmsg::kTreeRebuild);
    return true;
}

bool writeArchivedVersion(Document& doc, Store& store, const std::string& radio, int number) {
    if (!openArchivedVersion(doc, store, radio, number)) return false;
    doc.commands().cloneWrite();
    return true;
}

std::unique_ptr<Document> archivedVersionBeside(Document& doc, Store& store,
                                                const std::string& radio, int number,
                                                std::string* name, std::string* why) {
    auto other = std::make_unique<Document>(doc.texts(), doc.shell(), doc.settings());
    if (const ArchiveStatus opened = openVersion(store, numbered(radio, number), *other); !opened) {
        if (why) *why = opened.message;
        return nullptr;
    }
    if (name) *name = other->title();
    return other;
}

Archived<int> archivedVersionCount(Recorder& archive, const std::string& serial) {
    Archived<int> count;
    if (serial.empty()) {
        // A radio without a serial number is never matched with another read.
        count.status = {ArchiveFailure::NotFound, "the radio told no serial number", {}};
        return count;
    }
    std::string why;
    Store* store = archive.store(&why);
    if (!store) {
        count.status = {ArchiveFailure::Unreachable, why, {}};
        return count;
    }
    RadioFilter filter;
    filter.search = serial;
    const auto radios = store->radios(filter);
    if (!radios) {
        count.status = radios.status;
        return count;
    }
    // The search also finds the serial inside other serials and names.
    for (const RadioSummary& r : radios.value)
        if (r.serial == serial) count.value = r.versions;
    return count;
}

std::string archivedVersionsLine(Recorder& archive, const std::string& serial) {
    const Archived<int> count = archivedVersionCount(archive, serial);
    if (!count) {
        std::string why = count.status.message;
        if (!why.empty() && why.back() == '.') why.pop_back();
        return "Versions in the archive cannot be told: " + why + ".";
    }
    return "Versions in the archive: " + std::to_string(count.value);
}

}  // namespace qx
