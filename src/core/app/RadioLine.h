#pragma once

#include <string>

namespace qx {

// What a read, a write, a fleet's radio or a bench's radio did to one radio,
// for the one line it leaves in the messages.
struct RadioDeed {
    // "Read", "Wrote", "Wrote and verified", "Backed up", …: what was done
    // when it went well; for a failure, what was tried ("Write").
    std::string what;
    std::string serial;   // empty: the radio told none
    std::string variant;  // "Lmr", …; empty when unknown
    std::string port;     // the device; named without "/dev/"
    // The version's number in the radio's history in the archive; 0 when
    // the archive does not hold it (yet).
    int archiveVersion = 0;
    // Where the record went instead, when it is not in the archive
    // ("kept in the spool"); empty when there is no archive.
    std::string archiveNote;
    // Empty when it went well; otherwise what happened and what to do.
    std::string failure;
};

// "Read 12340200001 (Lmr) on ttyUSB0: archive version 3";
// "Write of 12340200001 (Lmr) on ttyUSB0 failed: …".
std::string radioLine(const RadioDeed& deed);

}  // namespace qx
