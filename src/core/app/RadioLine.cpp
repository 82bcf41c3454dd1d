#include "app/RadioLine.h"

namespace qx {

std::string radioLine(const RadioDeed& d) {
    std::string radio = d.serial.empty() ? std::string("a radio without serial number") : d.serial;
    if (!d.variant.empty()) radio += " (" + d.variant + ")";
    // A port as a line names it: "ttyUSB0", "serial/by-id/usb-…".
    if (!d.port.empty())
        radio += " on " + (d.port.starts_with("/dev/") ? d.port.substr(5) : d.port);
    // A failure ends the line here, so no archive detail is appended to a failed deed.
    if (!d.failure.empty()) return d.what + " of " + radio + " failed: " + d.failure;
    std::string line = d.what + " " + radio;
    // A version number wins over the note. For example, what "Read", serial "123", port
    // "/dev/ttyUSB0" and version 3 give "Read 123 on ttyUSB0: archive version 3".
    if (d.archiveVersion > 0)
        line += ": archive version " + std::to_string(d.archiveVersion);
    else if (!d.archiveNote.empty())
        line += ": " + d.archiveNote;
    return line;
}

}  // namespace qx
