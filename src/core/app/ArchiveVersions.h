#pragma once

#include <memory>
#include <string>

#include "archive/Store.h"

namespace qx {

class Document;
class Recorder;

// What the desktop does with a version kept in the archive: open it as the
// image, compare it with another, write it into a radio. The store is asked
// once per call, so that browsing a server stays one round trip a click.

// Version `number` of `radio` (as Store::history takes it) becomes the
// document's image after File Open's question about unsaved changes,
// untitled and named by its radio and number (versionTitle) until saved.
// False when the user kept the image open or the version could not be
// taken; the latter is told through the shell.
bool openArchivedVersion(Document& doc, Store& store, const std::string& radio, int number);

// The same, then the ordinary clone write of it, with its question and
// checks: the one way an image goes into a radio.
bool writeArchivedVersion(Document& doc, Store& store, const std::string& radio, int number);

// A version as a document of its own on `doc`'s texts, shell and settings,
// for comparing; named by versionTitle in `name`. Null when it cannot be
// taken, with the store's reason in `why`.
std::unique_ptr<Document> archivedVersionBeside(Document& doc, Store& store,
                                                const std::string& radio, int number,
                                                std::string* name, std::string* why);

// How many versions of the radio with this serial number (its shown form)
// the archive holds; a failed status says why that cannot be told.
Archived<int> archivedVersionCount(Recorder& archive, const std::string& serial);

// The same as the clone information window says it: "Versions in the
// archive: 3", or why it cannot be told.
std::string archivedVersionsLine(Recorder& archive, const std::string& serial);

}  // namespace qx
