#pragma once

#include <string>
#include <vector>

#include "comm/SerialDevices.h"

namespace qx {

// The ports a fleet write runs on: those given, in their order, then with
// `everyUsb` each USB serial device of `devices` not given already under
// either of its names. Two names of one device (its path and its by-id link)
// are one port, since two jobs on one line would talk over each other into
// one radio: a port given twice leaves the list empty and says why in
// `problem`, as does a request for every USB device when there is none.
std::vector<std::string> fleetPorts(const std::vector<std::string>& given, bool everyUsb,
                                    const std::vector<SerialDevice>& devices, std::string& problem);

}  // namespace qx
