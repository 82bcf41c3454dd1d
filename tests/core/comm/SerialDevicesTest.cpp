/*
 * Checks the listing of serial devices against a fake /sys and /dev tree built under a temporary
 * folder, and the advice text given when a port is refused for lack of group membership.
 * listSerialDevices takes the root to read from, so FakeSystem can lay out tty class links, USB
 * device folders with maker and product files, and a by-id link. The expected list holds only
 * ports backed by hardware: ttyUSB ports in numeric order, then ttyACM, then ttyS.
 */
#include "comm/SerialDevices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TempDir.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// A small /sys and /dev: two USB adapters (one with a by-id name), a modem,
// a real built-in port, a placeholder one and a virtual console.
struct FakeSystem {
    test::TempDir dir;
    std::string root = dir.path();

    // Writes text plus a newline at root + path, making parent folders first.
    void file(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(root + path).parent_path());
        std::ofstream(root + path) << text << "\n";
    }
    // Symlinks root + at to the target as given: absolute targets must already include root, and
    // relative ones resolve from the link's folder.
    void link(const std::string& at, const std::string& to) {
        fs::create_directories(fs::path(root + at).parent_path());
        fs::create_directory_symlink(to, root + at);
    }
    FakeSystem() {
        const std::string usb1 = "/sys/devices/pci0/usb1/1-2";
        file(usb1 + "/idVendor", "0403");
        file(usb1 + "/manufacturer", "Cable Works");
        file(usb1 + "/product", "Programming Cable");
        fs::create_directories(root + usb1 + "/1-2:1.0/ttyUSB10");
        // The tty's device link points at the USB interface folder; maker and product sit one
        // level up, in the USB device folder.
        link("/sys/class/tty/ttyUSB10/device", root + usb1 + "/1-2:1.0");
        const std::string usb2 = "/sys/devices/pci0/usb1/1-3";
        file(usb2 + "/idVendor", "067b");
        fs::create_directories(root + usb2 + "/1-3:1.0");
        link("/sys/class/tty/ttyUSB2/device", root + usb2 + "/1-3:1.0");
        fs::create_directories(root + "/sys/devices/pci0/usb1/1-4/1-4:1.0");
        link("/sys/class/tty/ttyACM0/device", root + "/sys/devices/pci0/usb1/1-4/1-4:1.0");
        fs::create_directories(root + "/sys/devices/pnp0/00:04");
        link("/sys/class/tty/ttyS0/device", root + "/sys/devices/pnp0/00:04");
        fs::create_directories(root + "/sys/devices/platform/serial8250");
        // ttyS5 points at a platform serial8250 folder and tty1 has no device link; neither should
        // be listed.
        link("/sys/class/tty/ttyS5/device", root + "/sys/devices/platform/serial8250");
        fs::create_directories(root + "/sys/class/tty/tty1");
        fs::create_directories(root + "/dev");
        // Gives the relative by-id link a target, so it resolves to ttyUSB10.
        std::ofstream(root + "/dev/ttyUSB10");
        link("/dev/serial/by-id/usb-Cable_Works_Programming_Cable_A1-if00-port0", "../../ttyUSB10");
    }
};

TEST(SerialDevices, ListsRealPortsUsbFirstWithStableNamesAndMakers) {
    FakeSystem sys;
    const std::vector<SerialDevice> list = listSerialDevices(sys.root);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].path, "/dev/ttyUSB2") << "ttyUSB2 before ttyUSB10";
    EXPECT_EQ(list[1].path, "/dev/ttyUSB10");
    EXPECT_EQ(list[1].byId, "/dev/serial/by-id/usb-Cable_Works_Programming_Cable_A1-if00-port0");
    EXPECT_EQ(list[1].settingsPath(), list[1].byId);
    EXPECT_EQ(list[1].maker, "Cable Works");
    EXPECT_EQ(list[1].product, "Programming Cable");
    EXPECT_EQ(list[0].settingsPath(), "/dev/ttyUSB2") << "no stable name: the path";
    EXPECT_EQ(list[2].path, "/dev/ttyACM0");
    EXPECT_EQ(list[3].path, "/dev/ttyS0") << "the placeholder ttyS5 and the console are left out";
    // A root without these folders yields an empty list.
    EXPECT_TRUE(listSerialDevices(sys.root + "/nothing").empty());
}

TEST(SerialDevices, PermissionAdviceSaysWhatToDoNeverChmod) {
    const std::string dev = "/dev/ttyUSB0";
    // The three flags, as these cases use them: whether the group may use the device, whether the
    // user belongs to the group, and whether the current login session already has it.
    EXPECT_EQ(permissionAdvice(dev, "dialout", true, false, false, "kim"),
              "/dev/ttyUSB0 belongs to the group \"dialout\", and you are not in it. Add yourself "
              "with\n  sudo usermod -aG dialout kim\nthen log out and in again.");
    EXPECT_EQ(permissionAdvice(dev, "dialout", true, true, false, "kim"),
              "/dev/ttyUSB0 belongs to the group \"dialout\", which you joined after this login "
              "session began: log out and in again, then try once more.");
    EXPECT_EQ(permissionAdvice(dev, "dialout", true, true, true, "kim"), "")
        << "a member may use it: something else is wrong";
    EXPECT_EQ(permissionAdvice(dev, "root", false, false, false, "kim"), "")
        << "the group may not use it either";
    // Even for another group, the advice contains no chmod.
    EXPECT_EQ(permissionAdvice(dev, "uucp", true, false, false, "kim").find("chmod"),
              std::string::npos);
}

}  // namespace
}  // namespace qx
