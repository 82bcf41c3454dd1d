/*
 * Opens a pseudo-terminal pair, puts the slave side into raw mode and makes the master
 * non-blocking. Any failed step closes whatever was opened and leaves the reason in error. The
 * device path is stored only after every step has worked.
 */
#include "sim/PseudoTerminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qx::sim {
namespace {

bool fail(std::string* error, const char* what) {
    // Called before the caller's close, which could overwrite errno.
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    return false;
}

}  // namespace

bool PseudoTerminal::open(std::string* error) {
    // Opening again first releases the previous pair.
    close();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return fail(error, "posix_openpt");
    char name[128];
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        bool r = fail(error, "pseudo-terminal set-up");
        close();
        return r;
    }
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0) {
        bool r = fail(error, name);
        close();
        return r;
    }
    // Nothing may be translated, echoed or taken as a control character.
    ::cfmakeraw(&tio);
    // A read on the slave side waits for at least one byte, with no timer.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(slave_, TCSANOW, &tio) != 0 ||
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) {
        bool r = fail(error, "raw mode");
        close();
        return r;
    }
    path_ = name;
    return true;
}

void PseudoTerminal::close() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    slave_ = master_ = -1;
    path_.clear();
}

}  // namespace qx::sim
