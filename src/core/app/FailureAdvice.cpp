/*
 * Turns a failure code into what a bench technician should do, and joins a message with an added
 * clause. failureAdvice maps clone, hold and fleet codes to advice that starts in lower case and
 * has no final stop. Some codes share one text, and any code not listed gets the generic
 * unplug-and-retry advice. joinedMessage first trims trailing whitespace from the message, then
 * picks a semicolon or a new sentence from its last character, so advice can follow any message.
 */
#include "app/FailureAdvice.h"

#include <cctype>

#include "app/CloneCommands.h"
#include "app/Fleet.h"
#include "comm/CloneDrv.h"

namespace qx {

std::string failureAdvice(int code) {
    switch (code) {
        case kCloneOk:
            // Success gets an empty string, so a caller joining it with joinedMessage gets the
            // message alone.
            return {};
        case kCloneErrPort:
            return "check that the cable's adapter is plugged in and no other program uses its "
                   "port, then plug the radio in again";
        case kCloneErrTimeout:
            return "check that the cable is firmly connected and the radio is switched on and in "
                   "clone mode, then plug it in again";
        case kCloneErrFrame:
        // Frame, count and incomplete errors all mean garbled data, so they share one text.
        case kCloneErrCount:
        case kCloneErrIncomplete:
            return "data were garbled on the line: check the cable and its plugs, then plug the "
                   "radio in again";
        case kCloneErrLine:
            return "the line dropped: check that the cable and its adapter stay plugged in, then "
                   "plug the radio in again";
        case kCloneErrAddress:
            return "if the template is too large for the radio, remove some channels or "
                   "repeaters from it; otherwise unplug the radio and plug it in again";
        case kCloneErrNotWritten:
            return "check the radio's battery or power supply, switch it off and on, then plug it "
                   "in again";
        case kCloneErrModel:
            return "check that the radio is of this family and the template of its kind "
                   "(hand-held or mobile), then plug it in again";
        case kCloneErrRevision:
        // A locked radio gets the same advice as a newer revision: update the program.
        case kCloneErrLocked:
            return "the radio holds data newer than this program: install the program's newest "
                   "version before writing it";
        case kCloneErrCheck:
            return "plug it in again to write it again; if it fails once more, have the radio's "
                   "memory checked";
        case kCloneErrCancelled:
            return "plug it in again while the bench runs to write it";
        case kCloneHeld:
            return "another bench or program is writing this radio: wait until it has finished, "
                   "then plug it in again";
        case kFleetRowRefused:
            return "correct the row of the table (or the template) that the message names, then "
                   "plug it in again";
        case kFleetBackupFailed:
            return "make room in the read backup folder, or let this program write there, then "
                   "plug it in again";
        case kFleetSkipped:
            return "give the radio a row in the table, or queue a job for its serial number, then "
                   "plug it in again";
        case kFleetOtherVariant:
            return "write it with a template of the variant it holds, or change the template's "
                   "variant, then plug it in again";
        // Every unlisted code lands here, including any code added later to CloneDrv.h or Fleet.h
        // without a case of its own.
        default:
            return "unplug it and plug it in again; if it fails once more, try another cable or "
                   "port";
    }
}

std::string joinedMessage(const std::string& message, const std::string& tail) {
    std::string head = message;
    // Trailing whitespace is removed first, so "Done. " counts as ending with '.' and the result
    // never holds a dangling blank.
    while (!head.empty() && std::isspace(static_cast<unsigned char>(head.back())))
        head.pop_back();
    if (tail.empty()) return head;
    // An empty head returns the tail unchanged, so it is not capitalised or given a full stop.
    if (head.empty()) return tail;
    const char last = head.back();
    // "the port is busy" with "not written" gives "the port is busy; not written".
    if (last != '.' && last != '!' && last != '?') return head + "; " + tail;
    std::string sentence = tail;
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    const char end = sentence.back();
    // A tail that already ends in '.', '!' or '?' gets no second mark.
    if (end != '.' && end != '!' && end != '?') sentence += '.';
    return head + " " + sentence;
}

}  // namespace qx
