/*
 * Finds the machine's serial devices through sysfs and /dev/serial/by-id, all under a path prefix,
 * and turns the permission facts of a device into advice. listSerialDevices walks the tty class
 * folder and skips ttys with no device link and the 8250 placeholders. It takes maker and product
 * from the nearest USB ancestor, attaches by-id links by matching file names, then sorts.
 * stablePortName resolves one path against the same links. The one-argument permissionAdvice
 * gathers group facts from the system and hands them to the other overload, which only builds the
 * text.
 */
#include "comm/SerialDevices.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qx {
namespace fs = std::filesystem;
namespace {

// A missing or unreadable file gives an empty string, since getline then leaves line empty;
// trailing carriage returns and spaces are cut off.
std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// The USB device above a tty's interface holds its maker and product.
void readUsbNames(const fs::path& ttyClass, SerialDevice& d) {
    std::error_code ec;
    fs::path dir = fs::canonical(ttyClass / "device", ec);
    // Checks the interface folder and up to three parents for idVendor; the nearest match wins,
    // and a failed resolve leaves maker and product empty.
    for (int up = 0; !ec && up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
        if (fs::exists(dir / "idVendor", ec)) {
            d.maker = firstLine(dir / "manufacturer");
            d.product = firstLine(dir / "product");
            return;
        }
    }
}

// The sort key and the USB test: ttyUSB is 0, ttyACM 1 and anything else 2. Calling rfind at
// position 0 is a prefix test.
int rank(const std::string& name) {
    if (name.rfind("ttyUSB", 0) == 0) return 0;
    if (name.rfind("ttyACM", 0) == 0) return 1;
    return 2;
}

}  // namespace

bool SerialDevice::usb() const {
    // Judged from the path alone, so /dev/ttyACM0 (rank 1) counts as USB and /dev/ttyS0 (rank 2)
    // does not.
    return rank(fs::path(path).filename()) < 2;
}

std::vector<SerialDevice> listSerialDevices(const std::string& root) {
    std::vector<SerialDevice> found;
    std::error_code ec;
    const fs::path classDir = fs::path(root + "/sys/class/tty");
    // A missing class folder sets ec and leaves the iterator empty, so the result is an empty
    // list.
    for (const auto& entry : fs::directory_iterator(classDir, ec)) {
        const std::string name = entry.path().filename().string();
        // A tty without a device behind it is a virtual console or a
        // built-in port that is not there.
        if (!fs::exists(entry.path() / "device", ec)) continue;
        // The kernel keeps placeholders for built-in ports a machine may not
        // have; they hang off the generic 8250 platform device.
        if (name.rfind("ttyS", 0) == 0 &&
            fs::canonical(entry.path() / "device", ec).filename() == "serial8250")
            continue;
        SerialDevice d;
        // Written without the root prefix, as the device is named on the real system.
        d.path = "/dev/" + name;
        readUsbNames(entry.path(), d);
        found.push_back(d);
    }
    // Stable names point at the devices.
    for (const auto& link : fs::directory_iterator(fs::path(root + "/dev/serial/by-id"), ec)) {
        // Link targets are relative, as ../../ttyUSB0; joining them to the link's folder and
        // resolving gives the device file whose name is matched below.
        const fs::path target =
            fs::weakly_canonical(link.path().parent_path() / fs::read_symlink(link.path(), ec));
        const std::string targetName = target.filename().string();
        // Matching uses the file name only; when several links point at one device, the one listed
        // last is kept in byId.
        for (SerialDevice& d : found)
            if (fs::path(d.path).filename() == targetName)
                d.byId = "/dev/serial/by-id/" + link.path().filename().string();
    }
    // Sorts by rank, then length, then text, so /dev/ttyUSB10 (rank 0) comes before /dev/ttyACM0
    // (rank 1).
    std::sort(found.begin(), found.end(), [](const SerialDevice& a, const SerialDevice& b) {
        const int ra = rank(fs::path(a.path).filename()), rb = rank(fs::path(b.path).filename());
        if (ra != rb) return ra < rb;
        // ttyUSB2 before ttyUSB10.
        if (a.path.size() != b.path.size()) return a.path.size() < b.path.size();
        return a.path < b.path;
    });
    return found;
}

std::string stablePortName(const std::string& path, const std::string& root) {
    const std::string byId = "/dev/serial/by-id/";
    // An empty path, or a name that is already a by-id link, comes back unchanged, as does a path
    // that cannot be resolved.
    if (path.empty() || path.starts_with(byId)) return path;
    std::error_code ec;
    const fs::path device = fs::weakly_canonical(fs::path(root + path), ec);
    if (ec) return path;
    for (const auto& link : fs::directory_iterator(fs::path(root + byId), ec)) {
        // Each link has its own error code, so a broken link skips only itself. The first link
        // whose target equals the device wins, and it is returned without the root prefix.
        std::error_code linkError;
        const fs::path target = fs::weakly_canonical(
            link.path().parent_path() / fs::read_symlink(link.path(), linkError), linkError);
        if (!linkError && target == device) return byId + link.path().filename().string();
    }
    return path;
}

std::string permissionAdvice(const std::string& path, const std::string& group, bool groupMayUse,
                             bool memberOnFile, bool memberNow, const std::string& user) {
    // Gives no advice when the group is unknown or cannot both read and write the device, since
    // joining it would not help.
    if (group.empty() || !groupMayUse) return {};
    const std::string owned = path + " belongs to the group \"" + group + "\"";
    if (memberNow) return {};
    // The user is in the group's files but not in this session's groups, which only a new login
    // picks up.
    if (memberOnFile)
        return owned +
               ", which you joined after this login session began: log out and in "
               "again, then try once more.";
    return owned + ", and you are not in it. Add yourself with\n  sudo usermod -aG " + group + " " +
           user + "\nthen log out and in again.";
}

std::string permissionAdvice(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    const group* g = ::getgrgid(st.st_gid);
    if (!g) return {};
    const std::string groupName = g->gr_name;
    const bool groupMayUse = (st.st_mode & S_IRGRP) && (st.st_mode & S_IWGRP);

    // In this session: the process's own groups.
    bool now = ::getegid() == st.st_gid;
    // getgroups with 0 returns the count of supplementary groups. If the second call returns
    // another count, only the effective group decides.
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(n, 0)));
    if (n > 0 && ::getgroups(n, groups.data()) == n)
        now = now || std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();

    // On file: the group's member list, or the user's own group.
    const passwd* pw = ::getpwuid(::getuid());
    // Without a passwd entry, the literal text $USER goes into the suggested command and the
    // primary-group check is skipped.
    const std::string user = pw ? pw->pw_name : "$USER";
    // The user's primary group counts as membership on file, even when the group's member list
    // does not name them.
    bool onFile = pw && pw->pw_gid == st.st_gid;
    for (char** m = g->gr_mem; !onFile && m && *m; ++m)
        onFile = user == *m;
    return permissionAdvice(path, groupName, groupMayUse, onFile, now, user);
}

}  // namespace qx
