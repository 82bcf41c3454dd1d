#pragma once

namespace qx {

// Result codes of reading and writing clone data files.
enum FileResult : int {
    kFileOk = 0,
    kFileErrOpen = 1,       // the file could not be opened
    kFileErrAccess = 2,     // a write to the file failed
    kFileErrModel = 3,      // header model code refused
    kFileErrExtra = 4,      // header extra code refused
    kFileErrMapRev = 5,     // map revision refused
    kFileErrFormat = 6,     // header or data line malformed
    kFileErrCoverage = 7,   // not every byte of the clone ranges was in the file
    kFileErrData = 8,       // bytes outside the image or the ranges, or data check refused
    kFileErrNewer = 9,      // data of a newer kind than this program handles
    kFileErrOverflow = 10,  // the data do not fit into the radio's memory; nothing written
};

// The text key of a result code's message; nullptr for 0 and unknown codes.
const char* fileResultKey(int code);

}  // namespace qx
