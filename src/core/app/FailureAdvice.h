#pragma once

#include <string>

namespace qx {

// What the technician does about a radio that failed with `code` (a clone
// error of comm/CloneDrv.h, kCloneHeld, or a fleet code of app/Fleet.h), in
// the words of a bench: "check the cable and that the radio is switched on,
// then plug it in again". Begins in lower case, ends without a full stop, so
// that it follows "not written: "; empty for kCloneOk.
std::string failureAdvice(int code);

// A message with a clause added: after a semicolon ("the port is busy; not
// written"), or as a sentence of its own where the message ends one ("The
// radio did not answer in time. Not written."). Either may be empty.
std::string joinedMessage(const std::string& message, const std::string& tail);

}  // namespace qx
