/*
 * Reads and writes clone data files with this program's header values and checks. Opening and
 * saving both configure a FileImage through configureAppFile before attaching an image.
 * openCloneFile runs the reader, the model check, the optional newer-data lock-out and the
 * coverage check in that order, and stops at the first failure. saveMainImage prepares the image
 * before writing it. The stored comment is built from two fixed comment fields of the image.
 */
#include "app/FileCommands.h"

#include <cstdlib>

#include "image/FixedPlaces.h"
#include "image/ModelCheck.h"
#include "image/Prepare.h"
#include "overlay/GTex.h"

namespace qx {
namespace {

std::string trimmed(const std::string& s) {
    // Only spaces are trimmed; an all-blank string gives an empty one. For "  AB  ", first is 2
    // and last is 3, so the result is substr(2, 2), "AB".
    size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool newerDataLockedOut(cmcGTex& texts) {
    // atoi gives 0 for empty or non-numeric text, so such a setting leaves the lock-out off.
    return std::atoi(texts.text("GI_Sys_LockoutNewerData").c_str()) != 0;
}

std::string cloneCommentField(const cmcEeprom& image, std::int32_t address) {
    std::string s;
    for (std::int32_t i = 0; i < place::kCloneCommentLength; ++i) {
        // Addresses outside the image read as blanks, so the field always has kCloneCommentLength
        // characters.
        std::uint8_t c = image.contains(address + i) ? image.GetByte(address + i) : ' ';
        s.push_back(c >= 32 && c <= 126 ? char(c) : ' ');
    }
    return s;
}

void configureAppFile(FileImage& file) {
    file.setModelCode(clonefile::kModelCode);
    file.setExtraCode(clonefile::kExtraCode);
    // The check refuses a header by storing its error code in `result` and returning false.
    file.setHeaderCheck([](std::uint32_t model, std::uint32_t extra, int& result) {
        if (model != clonefile::kModelCode) {
            result = kFileErrModel;
            return false;
        }
        if (extra != clonefile::kExtraCode && extra != clonefile::kExtraCodeAlt) {
            result = kFileErrExtra;
            return false;
        }
        return true;
    });
    file.setMapRevisionCheck(
        [](std::int32_t revision) { return revision < clonefile::kMapRevisionLimit; });
}

int openCloneFile(const std::string& path, cmcEeprom& scratch, bool lockoutNewerData,
                  OpenedFile* info, int* systemError, int* line) {
    // The scratch image is sized before it is attached, so the reader fills a buffer of the full
    // image size.
    scratch.resize(place::kImageSize);
    FileImage file;
    configureAppFile(file);
    file.attach(scratch);
    int code = file.read(path);
    // The system reason and the damaged line are reported even when the read fails, before the
    // result code is checked.
    if (systemError) *systemError = file.systemError();
    if (line) *line = file.failedLine();
    if (code != kFileOk) return code;
    // `info` is filled as soon as the read succeeds, so it can be set even when a later check
    // fails.
    if (info) *info = {file.modelCodeRead(), file.extraCodeRead(), file.mapRevision()};
    if (!modelCheck(scratch, false)) return kFileErrData;
    if (lockoutNewerData && hasNewerDataMarker(scratch)) return kFileErrNewer;
    CloneRangeList ranges = fileRangeList();
    return file.coverageCheck(&ranges);
}

std::string cloneFileComment(const cmcEeprom& image) {
    // The first field is trimmed before the second is appended, so its trailing blanks vanish and
    // no space is put between the two. An outer trim then cleans both ends.
    return trimmed(trimmed(cloneCommentField(image, place::kCloneComment1)) +
                   cloneCommentField(image, place::kCloneComment2));
}

int saveMainImage(const std::string& path, cmcEeprom& main, const cmcEeprom& initial,
                  ModelKind kind, int* systemError) {
    // The error output is zeroed first, so a refusal by prepareImage reports no system reason.
    if (systemError) *systemError = 0;
    if (prepareImage(main, initial, kind, PrepareMode::PackAfter)) return kFileErrOverflow;
    return saveCloneFile(path, main, systemError);
}

int saveCloneFile(const std::string& path, cmcEeprom& image, int* systemError) {
    FileImage file;
    configureAppFile(file);
    file.attach(image);
    file.setMapRevision(clonefile::kMapRevision);
    file.setComment(cloneFileComment(image));
    // Writes the same range list that the coverage check of an open accepts.
    const int code = file.write(path, fileRangeList());
    if (systemError) *systemError = file.systemError();
    return code;
}

}  // namespace qx
