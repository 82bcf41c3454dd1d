#include "common/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qx {
namespace {

// The process's umask, read where the kernel shows it: setting it to read it
// would change it for a moment under every other thread that creates a file.
mode_t currentUmask() {
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return mode_t(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The file a write replaces: a link resolved to the file it points to, so that
// the link stays.
struct Target {
    std::string path;
    bool exists = false;
    struct stat st {};
};

int inspect(const std::string& path, Target& t) {
    t.path = path;
    t.exists = ::stat(path.c_str(), &t.st) == 0;
    // A path that cannot be looked at (no such folder, a file where a folder
    // should be) fails on the temporary file with the system's own reason.
    if (!t.exists) return 0;
    if (S_ISDIR(t.st.st_mode)) return EISDIR;
    if (!S_ISREG(t.st.st_mode)) return ENOTSUP;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        t.path = real;
        std::free(real);
    }
    return 0;
}

// Beside the target, hidden, and short enough for the folder whatever the
// target's name is.
std::string temporaryName(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    constexpr std::size_t kRoom = NAME_MAX - 8;  // "." before, ".XXXXXX" after
    return folder + "." + name.substr(0, kRoom) + ".XXXXXX";
}

int makeTemporary(std::string& name) {
    return ::mkostemp(name.data(), O_CLOEXEC);
}

bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

// The new file takes the place of the old one as the old one was. A file
// system without owners and modes (a FAT stick) refuses both; the file is
// written all the same, with what that file system gives every file, so the
// results are not looked at.
void takeOverOwnerAndMode(int fd, const Target& t) {
    int ignored = 0;
    if (!t.exists) {
        ignored = ::fchmod(fd, 0666 & ~currentUmask());
        return;
    }
    // Somebody else's file written by root stays theirs.
    if (t.st.st_uid != ::geteuid() || t.st.st_gid != ::getegid())
        ignored = ::fchown(fd, t.st.st_uid, t.st.st_gid);
    ignored = ::fchmod(fd, t.st.st_mode & 07777);
    (void)ignored;
}

// The rename reaches the disk with the folder; a failure here cannot undo it.
void syncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

FileWrite writeFileAtomically(const std::string& path, std::string_view bytes) {
    FileWrite result;
    Target target;
    if ((result.error = inspect(path, target))) return result;
    std::string temporary = temporaryName(target.path);
    const int fd = makeTemporary(temporary);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    result.opened = true;
    takeOverOwnerAndMode(fd, target);
    // The first failure is the reason; what fails after it only follows.
    int error = 0;
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) error = errno ? errno : EIO;
    if (::close(fd) != 0 && !error && errno != EINTR) error = errno;
    if (!error && ::rename(temporary.c_str(), target.path.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        result.error = error;
        return result;
    }
    syncFolderOf(target.path);
    return result;
}

FileRead readWholeFile(const std::string& path) {
    FileRead read;
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        read.error = errno ? errno : EIO;
        return read;
    }
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        read.bytes.append(buffer, n);
    // A folder opens, and fails only at the first read.
    if (std::ferror(f)) read.error = errno ? errno : EIO;
    std::fclose(f);
    if (read.error) read.bytes.clear();
    return read;
}

int probeFileWrite(const std::string& path) {
    Target target;
    if (int error = inspect(path, target)) return error;
    std::string temporary = temporaryName(target.path);
    const int fd = makeTemporary(temporary);
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return 0;
}

}  // namespace qx
