#include "cli/Recording.h"

#include <cstdio>

namespace qx::cli {

const Option kArchiveOption = {"archive", 0, "LOCATION",
                               "the archive: sqlite:PATH, a postgresql:// URL or a libpq "
                               "connection string (default: $QXR_ARCHIVE, else the archive file "
                               "in the user's data folder)"};
const Option kNoArchiveOption = {"no-archive", 0, nullptr,
                                 "keep nothing of this command in the archive"};

CommandArchive commandArchive(const Args& args) {
    CommandArchive out;
    if (args.has("no-archive")) return out;
    const ArchiveLocation location = ArchiveLocation::chosen(args.value("archive"), {}, &out.error);
    if (!location.valid()) return out;
    out.recorder = std::make_unique<Recorder>(location);
    return out;
}

void finishArchive(Recorder* recorder, const char* command) {
    if (!recorder) return;
    const int waiting = recorder->finish();
    if (waiting > 0)
        std::fprintf(stderr,
                     "qxr %s: %d record%s of this bench wait%s in %s for the archive (%s); "
                     "qxr archive sync sends them\n",
                     command, waiting, waiting == 1 ? "" : "s", waiting == 1 ? "s" : "",
                     recorder->spool().path().c_str(), recorder->location().describe().c_str());
}

}  // namespace qx::cli
