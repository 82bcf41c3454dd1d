#pragma once

#include "app/CloneCommands.h"
#include "comm/CloneDrv.h"
#include "image/FileResult.h"

namespace qx::cli {

// Exit statuses besides 0 and the result codes. Everything but a file or
// radio command's own result has a status of its own in the range of
// sysexits.h, so that a script never has to guess which of two failures a
// number means; diff alone ends with 1 when the images differ, as diff and
// cmp do, and so never with a result code. What each means is said once, in
// kExitStatuses.
enum ExitStatus : int {
    kExitDiffer = 1,
    kExitCheckWarnings = 20,
    kExitCheckErrors = 21,
    kExitFleetFailed = 22,
    kExitUsage = 64,
    kExitRefused = 65,
    kExitNoInput = 66,
    kExitUnavailable = 69,
    kExitInternal = 70,
    kExitSystem = 71,
    kExitCannotCreate = 73,
    kExitHeld = kCloneHeld,
    kExitNotConfirmed = 77,
};

// One exit status, or a range of them, as `qxr --help` and the README tell it.
struct ExitStatusRow {
    int first;
    int last;              // == first but for the ranges of result codes
    const char* name;      // a word for it
    const char* commands;  // the commands that end with it; empty when any may
    const char* meaning;
};

inline constexpr ExitStatusRow kExitStatuses[] = {
    {0, 0, "success", "", ""},
    {kFileErrOpen, kFileErrOverflow, "file result",
     "verify, new, info, dump, show, get, set, find, check, export, import, virtual-radio --file",
     "the file result code"},
    {kCloneErrPort, kCloneErrLine, "clone error", "identify, read, write", "the clone error code"},
    {kExitCheckWarnings, kExitCheckWarnings, "warnings", "check", "warnings, no error"},
    {kExitCheckErrors, kExitCheckErrors, "errors", "check", "at least one error"},
    {kExitDiffer, kExitDiffer, "differ", "diff",
     "the images differ; its trouble ends with 64, 65 or 66, never with a file result"},
    {kExitFleetFailed, kExitFleetFailed, "some failed", "fleet write, bench",
     "some radios were not written: failed, partly written, skipped or cancelled (see the "
     "report); on a bench, some radio failed"},
    {kExitUsage, kExitUsage, "usage", "", "a wrong command line"},
    {kExitRefused, kExitRefused, "refused", "",
     "the data are not fit for the job: a check failed, a value was refused, the overlay has "
     "no such section or item, a file to import is no kept read, the archive was made by a "
     "newer program (it is read, never written) or a stored image no longer matches its "
     "SHA-256"},
    {kExitNoInput, kExitNoInput, "no input", "",
     "an input file could not be opened or read, or the archive holds no such radio or "
     "version, or no waiting job of a radio to cancel"},
    {kExitUnavailable, kExitUnavailable, "unavailable", "archive, jobs",
     "the archive cannot be reached, or it would not take or give the records (the message "
     "says why)"},
    {kExitInternal, kExitInternal, "internal", "",
     "a fault of the program or of its shipped files, for example a broken overlay file"},
    {kExitSystem, kExitSystem, "system", "",
     "the system refused: no pseudo-terminal could be had for the virtual radio"},
    {kExitCannotCreate, kExitCannotCreate, "cannot create", "", "an output could not be written"},
    {kExitHeld, kExitHeld, "held", "write, jobs cancel",
     "another bench is writing the radio (the message names it); nothing was written, try again "
     "when it is done; jobs cancel: a bench holds the radio's job (release it first if that bench "
     "is gone)"},
    {kExitNotConfirmed, kExitNotConfirmed, "not confirmed", "",
     "the user said no, or there was no one to ask"},
};

}  // namespace qx::cli
