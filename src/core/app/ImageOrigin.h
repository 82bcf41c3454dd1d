#pragma once

#include <string>
#include <vector>

namespace qx {

// Whose programming an image is, where that is known: the radio it was read
// from, the radio a kept read names, the radio an archived version is of.
// A new image or a file of unknown origin belongs to no radio.
struct ImageOrigin {
    std::string serial;  // the shown form; empty: unknown
    // How that is known, in the user's words: "read at 10:02", "its read
    // kept in 2026-…_Lmr_12340100483.dat", "version 3 in the archive".
    std::string how;

    bool known() const { return !serial.empty(); }
};

// The origin a file's name tells: a kept read names its radio
// ("DATE_TIME_VARIANT_SERIAL.dat"); any other file tells none.
ImageOrigin originOfFile(const std::string& path);

// The origin the archive tells of an image of unknown origin: that of the
// one radio whose versions hold it exactly; none when no radio or several do
// (a template copied into many radios is nobody's programming).
ImageOrigin originInArchive(const std::vector<std::string>& holders);

// Whether an image of `origin` going into the radio of `radioSerial` needs
// the user's word: it is another radio's programming. A radio that tells no
// serial cannot be told apart, and is not asked about.
bool otherRadiosProgramming(const ImageOrigin& origin, const std::string& radioSerial);

// "This is radio 12340100483's programming; the radio on the port is
// 12340100484. Write it anyway?"
std::string otherRadioQuestion(const ImageOrigin& origin, const std::string& radioSerial);

// "radio 12340100483's programming": how a template of known origin is named
// where it goes into many radios; empty for one of unknown origin.
std::string programmingOf(const std::string& serial);

// A template as the fleet's question and the job list name it: "radio
// 12340100483's programming (plan.dat)" where it is one radio's (by
// `whose`, else by the kept read its name is), else its name alone.
std::string templateNamed(const std::string& name, const std::string& whose = {});

}  // namespace qx
