/*
 * Finds where shipped data files and the user's own files live, and makes the user's folder.
 * dataFilePath tries, in turn, a folder set by setDataFolderOverride, the executable's folder,
 * then the installed share folder; all but the override are worked out from executableFolder,
 * which reads /proc/self/exe. makePrivateFolders walks a path one '/' at a time, making each
 * missing level with mode 0700.
 */
#include "common/Paths.h"

#include <unistd.h>

#include <sys/stat.h>
#include <array>
#include <cerrno>
#include <cstdlib>

namespace qx {
namespace {

// A function-local static, so the override exists before any caller reads it; empty means no
// override is set.
std::string& overrideFolder() {
    static std::string folder;
    return folder;
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

std::string executableFolder() {
    std::array<char, 4096> buf{};
    // readlink writes no terminating NUL, so the string is built from the returned length n; a
    // failure or empty result falls back to "./".
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "./";
    std::string path(buf.data(), static_cast<size_t>(n));
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string dataFilePath(const std::string& name) {
    // Only places relative to the executable: an installed tree moved
    // elsewhere (or unpacked into a scratch root) still finds its own data,
    // never that of another installation or of the current folder.
    const std::string exeDir = executableFolder();
    // An empty override gives an empty candidate, which the loop below skips rather than testing
    // "name" against the current folder.
    const std::string candidates[] = {
        overrideFolder().empty() ? std::string() : withSlash(overrideFolder()) + name,
        exeDir + name,
        exeDir + "../share/qx-r4410/" + name,
    };
    for (const auto& c : candidates)
        if (!c.empty() && isFile(c)) return c;
    return exeDir + name;
}

void setDataFolderOverride(const std::string& folder) {
    overrideFolder() = folder;
}

std::string userDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used; an empty or relative one falls through to HOME, and
    // with no HOME to /tmp.
    if (data && *data == '/') return withSlash(data) + "qx-r4410/";
    const char* home = std::getenv("HOME");
    return withSlash(home && *home ? home : "/tmp") + ".local/share/qx-r4410/";
}

int makePrivateFolders(const std::string& folder) {
    std::string path = withSlash(folder);
    // The search starts at index 1 so the leading '/' of an absolute path makes no empty part;
    // "/a/b" becomes "/a/b/" and makes "/a", then "/a/b".
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        // The mode is asked for whatever the umask says.
        if (::mkdir(part.c_str(), 0700) == 0) {
            // chmod runs only on a folder made here, since mkdir's 0700 is cut by the umask while
            // a folder already there keeps its mode.
            if (::chmod(part.c_str(), 0700) != 0) return errno;
        } else if (errno != EEXIST) {
            return errno;
        }
    }
    return 0;
}

std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace qx
