/*
 * fleetPorts puts the given ports first, in the order given, and when every USB device is asked
 * for, adds each USB device not already given. Each added device goes under its by-id name when it
 * has one, else under its device path. A port given twice, or two names for one device, empties
 * the result and fills problem with one sentence.
 */
#include "app/FleetPorts.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// Two USB devices with by-id names, one USB device without one, and one plain serial port, which
// is never added as USB.
const std::vector<SerialDevice> kDevices = {
    {"/dev/ttyUSB0", "/dev/serial/by-id/usb-Cable_A-if00-port0", "", ""},
    {"/dev/ttyUSB1", "", "", ""},
    {"/dev/ttyACM0", "/dev/serial/by-id/usb-Modem_B-if00", "", ""},
    {"/dev/ttyS0", "", "", ""},
};

TEST(FleetPorts, EveryUsbDeviceOnceUnderItsStableNameAfterTheGivenOnes) {
    struct Case {
        std::vector<std::string> given;
        bool everyUsb;
        std::vector<std::string> ports;
        std::string problem;
    };
    const Case cases[] = {
        {{"/dev/ttyS0"}, false, {"/dev/ttyS0"}, ""},
        {{},
         true,
         {"/dev/serial/by-id/usb-Cable_A-if00-port0", "/dev/ttyUSB1",
          "/dev/serial/by-id/usb-Modem_B-if00"},
         ""},
        // A device given by its path is not added again under its by-id name.
        {{"/dev/ttyUSB0", "/dev/ttyS0"},
         true,
         {"/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyUSB1", "/dev/serial/by-id/usb-Modem_B-if00"},
         ""},
        {{"/dev/ttyUSB1", "/dev/ttyUSB1"}, false, {}, "the port /dev/ttyUSB1 is given twice"},
        {{"/dev/serial/by-id/usb-Cable_A-if00-port0", "/dev/ttyUSB0"},
         false,
         {},
         "the ports /dev/serial/by-id/usb-Cable_A-if00-port0 and /dev/ttyUSB0 are one device, "
         "/dev/ttyUSB0"},
    };
    // problem starts empty for each case, so a case that expects "" also proves nothing was
    // reported.
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(fleetPorts(c.given, c.everyUsb, kDevices, problem), c.ports);
        EXPECT_EQ(problem, c.problem);
    }
    std::string problem;
    // Asking for every USB device when only the plain serial port exists gives no ports, and says
    // why.
    EXPECT_TRUE(fleetPorts({}, true, {kDevices[3]}, problem).empty());
    EXPECT_EQ(problem, "no USB serial device is plugged in");
}

}  // namespace
}  // namespace qx
