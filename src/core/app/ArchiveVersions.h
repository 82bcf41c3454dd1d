#pragma once

#include <functional>
#include <memory>
#include <string>

#include "archive/Recorder.h"
#include "archive/Store.h"

namespace qx {

class Document;

// What the desktop does with a version kept in the archive: open it as the
// image, compare it with another, write it into a radio. Each asks the
// archive's thread once and goes on when the answer comes (the returned
// call, kept by the caller, delivers it while it lives), so that neither a
// window nor a command holds the store while a question box is open.

// Version `number` of `radio` (as Store::history takes it) becomes the
// document's image after File Open's question about unsaved changes,
// untitled and named by its radio and number (versionTitle) until saved.
// `done(false)` when the user kept the image open or the version could not
// be taken; the latter is told through the shell. The question is asked
// before the archive: a declined one costs no round trip.
ArchiveCall openArchivedVersion(Document& doc, Recorder& archive, const std::string& radio,
                                int number, std::function<void(bool opened)> done = {});

// The same, then the ordinary clone write of it, with its question and
// checks: the one way an image goes into a radio.
ArchiveCall writeArchivedVersion(Document& doc, Recorder& archive, const std::string& radio,
                                 int number, std::function<void(bool started)> done = {});

// A version as a document of its own on `doc`'s texts, shell and settings,
// for comparing, named by versionTitle; null with the archive's reason when
// it cannot be taken.
struct VersionBeside {
    std::unique_ptr<Document> doc;
    std::string name;
    std::string why;
};
ArchiveCall archivedVersionBeside(Document& doc, Recorder& archive, const std::string& radio,
                                  int number, std::function<void(VersionBeside)> done);

// How many versions of the radio with this serial number (its shown form)
// the archive holds; a failed status says why that cannot be told.
ArchiveCall archivedVersionCount(Recorder& archive, const std::string& serial,
                                 std::function<void(Archived<int>)> done);

// A count as the clone information window says it: "Versions in the
// archive: 3", or why it cannot be told.
std::string archivedVersionsLine(const Archived<int>& count);

}  // namespace qx
