#pragma once

#include <string>

namespace qx {

// Ports are named by device path. The settings keep a port number as the
// radio family's tools always have; on this platform number n is the n-th
// USB serial adapter, /dev/ttyUSB(n-1), since a cloning cable is nearly
// always a USB adapter today. Built-in ports and stable names
// (/dev/ttyS0, /dev/serial/by-id/...) are given as paths.
std::string portPathForNumber(int number);

// A port argument as a user gives it: a number maps as above, anything else
// is a path.
std::string portPathFromArgument(const std::string& argument);

}  // namespace qx
