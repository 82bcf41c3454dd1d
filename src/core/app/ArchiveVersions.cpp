/*
 * Carries out the desktop's actions on archived versions, each as one Recorder::ask. The store
 * work runs on the archive's thread and the reply goes to a callback. Opening asks about unsaved
 * changes before it asks the archive. Writing chains the ordinary clone write onto a successful
 * open. The side-by-side view builds a separate Document. Counting answers an empty serial at
 * once, without asking the archive.
 */
#include "app/ArchiveVersions.h"

#include "app/ArchiveCommands.h"
#include "app/ArchiveRecords.h"
#include "app/Document.h"
#include "comm/BusMessages.h"
#include "comm/EvMan.h"

namespace qx {

namespace {

// Only radio and number are set; every other field keeps its default.
VersionWanted numbered(const std::string& radio, int number) {
    VersionWanted wanted;
    wanted.radio = radio;
    wanted.number = number;
    return wanted;
}

// The version's bytes, asked on the archive's thread.
ArchiveCall retrieve(Recorder& archive, const std::string& radio, int number,
                     std::function<void(Archived<Retrieved>)> done) {
    // The lambda holds its own VersionWanted, so the store call does not rely on the caller's
    // strings after this returns.
    return archive.ask<Retrieved>(
        [wanted = numbered(radio, number)](Store& store) { return store.get(wanted); },
        std::move(done));
}

void tellNotTaken(Document& doc, const std::string& radio, int number,
                  const ArchiveStatus& status) {
    // The store's message is added on its own line below the sentence naming the version.
    doc.shell().messageBox(doc.texts().text("GI_Sys_AppTitle"),
                           "Version " + std::to_string(number) + " of " + radio +
                               " could not be taken from the archive.\n" + status.message,
                           MsgIcon::Error, MsgButtons::Ok);
}

}  // namespace

ArchiveCall openArchivedVersion(Document& doc, Recorder& archive, const std::string& radio,
                                int number, std::function<void(bool)> done) {
    // A declined question gets done(false) and an empty call, since the archive was never asked.
    if (!doc.commands().askUnsavedChanges(false)) {
        if (done) done(false);
        return {};
    }
    // doc is captured by reference and radio and number by value, so the document has to outlive
    // the returned call while it can still deliver.
    return retrieve(archive, radio, number, [&doc, radio, number, done](Archived<Retrieved> got) {
        if (!got) {
            tellNotTaken(doc, radio, number, got.status);
            if (done) done(false);
            return;
        }
        doc.openMemory(got.value.image,
                       versionTitle(got.value.entry.serial, got.value.entry.number));
        // A write of it into another radio is asked about.
        doc.setOrigin({got.value.entry.serial,
                       "version " + std::to_string(got.value.entry.number) + " in the archive"});
        // A document without a bus just skips the tree rebuild.
        if (cmcEvMan* bus = doc.bus()) bus->post(busmsg::kTreeRebuild);
        if (done) done(true);
    });
}

ArchiveCall writeArchivedVersion(Document& doc, Recorder& archive, const std::string& radio,
                                 int number, std::function<void(bool)> done) {
    return openArchivedVersion(doc, archive, radio, number, [&doc, done](bool opened) {
        // The write starts only after a successful open. done reports whether it opened, not how
        // the write went.
        if (opened) doc.commands().cloneWrite();
        if (done) done(opened);
    });
}

ArchiveCall archivedVersionBeside(Document& doc, Recorder& archive, const std::string& radio,
                                  int number, std::function<void(VersionBeside)> done) {
    // No unsaved-changes question here: the version goes into a new document, and doc itself is
    // left untouched.
    return retrieve(archive, radio, number, [&doc, done](Archived<Retrieved> got) {
        VersionBeside out;
        if (!got) {
            out.why = got.status.message;
        } else {
            // The new document shares doc's texts, shell and settings; on failure out.doc stays
            // null and why holds the status message.
            out.doc = std::make_unique<Document>(doc.texts(), doc.shell(), doc.settings());
            out.doc->openMemory(got.value.image,
                                versionTitle(got.value.entry.serial, got.value.entry.number));
            // The name is the title openMemory gave it, which is versionTitle's form.
            out.name = out.doc->title();
        }
        if (done) done(std::move(out));
    });
}

ArchiveCall archivedVersionCount(Recorder& archive, const std::string& serial,
                                 std::function<void(Archived<int>)> done) {
    if (serial.empty()) {
        // A radio without a serial number is never matched with another read.
        Archived<int> count;
        // The value is left at its default; only the status is meaningful to the caller.
        count.status = {ArchiveFailure::NotFound, "the radio told no serial number", {}};
        if (done) done(count);
        return {};
    }
    return archive.ask<int>([serial](Store& store) { return store.versionCount(serial); },
                            std::move(done));
}

std::string archivedVersionsLine(const Archived<int>& count) {
    if (!count) {
        std::string why = count.status.message;
        // One trailing period is dropped so the sentence ends with exactly one: "store is busy."
        // becomes "...cannot be told: store is busy."
        if (!why.empty() && why.back() == '.') why.pop_back();
        return "Versions in the archive cannot be told: " + why + ".";
    }
    return "Versions in the archive: " + std::to_string(count.value);
}

}  // namespace qx
