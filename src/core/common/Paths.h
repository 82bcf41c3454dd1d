#pragma once

#include <string>

namespace qx {

// The folder of the running executable, with a trailing '/'.
std::string executableFolder();

// Where a shipped data file (overlay, factory image, sample) lives: beside the
// executable in a build tree, else in ../share/qx-r4410 from it as installed.
// When it is in neither, the path beside the executable is returned so that
// the error names the place a user would look first.
std::string dataFilePath(const std::string& name);

// Overrides the folder searched first; for tests and for users who keep their
// own overlay files. An empty folder removes the override.
void setDataFolderOverride(const std::string& folder);

// The project version, with the commit when built from a checkout: what
// `qxr --version`, the desktop's About box and the manual pages say.
const char* programVersion();

// The name of a file without its folder.
std::string fileNameOf(const std::string& path);

// Where the program keeps files of its own for the user ($XDG_DATA_HOME, or
// ~/.local/share, then qx-r4410), with a trailing '/'; not created here.
std::string userDataFolder();

// Makes a folder and those above it that are missing, as `mkdir -p` does,
// each one made readable by its owner alone (0700): the data folder holds
// radios' memories and the archive's records. Folders there already keep
// their mode. The errno of the first failure, 0 when the folder is there.
int makePrivateFolders(const std::string& folder);

}  // namespace qx
