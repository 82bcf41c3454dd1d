/*
 * Tells whose programming an image is, either from a kept read's file name or from which radios in
 * the archive hold it, and words that owner for the write prompt and for template names.
 * templateNamed uses the file name's origin only when no owner is given.
 */
#include "app/ImageOrigin.h"

#include "app/ArchiveCommands.h"
#include "common/Paths.h"

namespace qx {

ImageOrigin originOfFile(const std::string& path) {
    const std::string name = fileNameOf(path);
    const auto kept = parseKeptReadName(name, nullptr);
    if (!kept) return {};
    return {kept->serial, "its read kept in " + name};
}

bool otherRadiosProgramming(const ImageOrigin& origin, const std::string& radioSerial) {
    return origin.known() && !radioSerial.empty() && origin.serial != radioSerial;
}

std::string otherRadioQuestion(const ImageOrigin& origin, const std::string& radioSerial) {
    return "This is radio " + origin.serial + "'s programming; the radio on the port is " +
           radioSerial + ". Write it anyway?";
}

std::string programmingOf(const std::string& serial) {
    return serial.empty() ? std::string() : "radio " + serial + "'s programming";
}

ImageOrigin originInArchive(const std::vector<std::string>& holders) {
    // Zero holders or several give an empty origin: only a single holding radio makes the image
    // its programming.
    if (holders.size() != 1) return {};
    return {holders.front(), "the archive holds this image as that radio's"};
}

std::string templateNamed(const std::string& name, const std::string& whose) {
    const std::string owner = whose.empty() ? originOfFile(name).serial : whose;
    return owner.empty() ? name : programmingOf(owner) + " (" + name + ")";
}

}  // namespace qx
