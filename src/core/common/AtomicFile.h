#pragma once

#include <string>
#include <string_view>

namespace qx {

// What became of a file write.
struct FileWrite {
    // The system's reason (an errno value) for the first failure; 0 when the
    // file was written.
    int error = 0;
    // Whether the temporary file beside the target was made: a failure with
    // it came while writing, without it the file could not be opened.
    bool opened = false;

    explicit operator bool() const { return error == 0; }
};

// Every file the program writes goes through here. The bytes go into a
// temporary file in the target's folder, which is synced to the disk and then
// renamed over the target, so that the target is the old file or the whole new
// one and never anything between. A symbolic link stays and the file it points
// to is replaced. An existing file keeps its mode; a new one gets the mode a
// plain create gives (0666 less the umask). Only a plain file that may be
// written is replaced: a folder, a device or a read-only file is refused. On
// any failure the temporary file is gone and the target as it was.
FileWrite writeFileAtomically(const std::string& path, std::string_view bytes);

// A file read whole, as every file the program takes in at once (a channel
// plan, a fleet table, a report) is read.
struct FileRead {
    std::string bytes;
    // The system's reason (an errno value) when it could not be read; 0 when
    // it was.
    int error = 0;

    explicit operator bool() const { return error == 0; }
};
FileRead readWholeFile(const std::string& path);

// Whether writeFileAtomically could replace or create the file now: the same
// checks and the same temporary file, removed again at once. Leaves nothing
// behind; 0 or the errno the write would fail with.
int probeFileWrite(const std::string& path);

}  // namespace qx
