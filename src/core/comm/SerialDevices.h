#pragma once

#include <string>
#include <vector>

namespace qx {

// A serial device of this machine as a port list shows it.
struct SerialDevice {
    std::string path;   // /dev/ttyUSB0
    std::string byId;   // its stable /dev/serial/by-id/... name, when it has one
    std::string maker;  // USB maker and product, when the device tells them
    std::string product;

    // The name to keep in the settings: the by-id name survives replugging
    // into another socket, the plain path does not.
    const std::string& settingsPath() const { return byId.empty() ? path : byId; }
    // A USB adapter or modem (ttyUSB, ttyACM) rather than a built-in port.
    bool usb() const;
};

// The serial devices that exist: USB adapters and modems (ttyUSB, ttyACM) and
// built-in ports that have a device behind them, USB ones first, each with
// its by-id name and USB maker and product where known. `root` prefixes every
// system path, for tests.
std::vector<SerialDevice> listSerialDevices(const std::string& root = "");

// The name of the port at `path` that survives replugging: its by-id link
// when it has one (or `path` itself when it is one), else `path`. `root`
// prefixes the system paths looked at, for tests.
std::string stablePortName(const std::string& path, const std::string& root = "");

// Why the user may not open a device, and what to do about it, in a sentence
// or two: which group owns it, whether the user is in that group in the
// system's files but not yet in this login session ("log out and in again"),
// or not at all (the exact command that adds them). Empty when the device's
// permissions are not the reason.
std::string permissionAdvice(const std::string& path);

// The same reasoning with the facts given, for tests and other platforms:
// the device's group, whether its group may read and write it, whether the
// user is in the group in the system's files, and in this session.
std::string permissionAdvice(const std::string& path, const std::string& group, bool groupMayUse,
                             bool memberOnFile, bool memberNow, const std::string& user);

}  // namespace qx
