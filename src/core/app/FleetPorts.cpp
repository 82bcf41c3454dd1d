/*
 * Builds the list of ports for a fleet write and refuses any two names that lead to one device.
 * deviceOf maps each name to a device path. Those paths are kept in `taken`, index for index
 * beside the names in `ports`, and every duplicate test compares them.
 */
#include "app/FleetPorts.h"

#include <filesystem>
#include <system_error>

namespace qx {
namespace {

namespace fs = std::filesystem;

// The device a name leads to: a by-id link resolves to its tty; a name that
// does not exist stays as written.
std::string deviceOf(const std::string& port, const std::vector<SerialDevice>& devices) {
    // A listed device matches by its path or by its non-empty by-id name, so a known by-id link
    // resolves without touching the filesystem.
    for (const SerialDevice& d : devices)
        if (port == d.path || (!d.byId.empty() && port == d.byId)) return d.path;
    std::error_code ec;
    // Symlinks are followed for the part of the path that exists; on any filesystem error the name
    // is compared as written.
    const fs::path resolved = fs::weakly_canonical(port, ec);
    return ec ? port : resolved.string();
}

}  // namespace

std::vector<std::string> fleetPorts(const std::vector<std::string>& given, bool everyUsb,
                                    const std::vector<SerialDevice>& devices,
                                    std::string& problem) {
    problem.clear();
    std::vector<std::string> ports, taken;
    for (const std::string& port : given) {
        const std::string device = deviceOf(port, devices);
        // taken[i] is the device of ports[i], so a clash can name the earlier port it collides
        // with.
        for (std::size_t i = 0; i < taken.size(); ++i)
            if (taken[i] == device) {
                // Identical text means the port was repeated; otherwise two different names, such
                // as a by-id link and the tty it points to, meet at one device.
                problem = port == ports[i] ? "the port " + port + " is given twice"
                                           : "the ports " + ports[i] + " and " + port +
                                                 " are one device, " + device;
                return {};
            }
        ports.push_back(port);
        taken.push_back(device);
    }
    if (!everyUsb) return ports;
    bool anyUsb = false;
    for (const SerialDevice& d : devices) {
        if (!d.usb()) continue;
        anyUsb = true;
        bool given = false;
        for (const std::string& device : taken)
            given = given || device == d.path;
        if (!given) {
            // The list gets the device's settingsPath() while taken gets its path, so later tests
            // still compare device paths; a device already in taken is skipped.
            ports.push_back(d.settingsPath());
            taken.push_back(d.path);
        }
    }
    // Asking for every USB device when none is listed fails and returns nothing, even if ports
    // were given.
    if (!anyUsb) {
        problem = "no USB serial device is plugged in";
        return {};
    }
    return ports;
}

}  // namespace qx
