#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qx {

// Line settings as the settings text "9600,n,8,1" gives them.
struct LineSettings {
    std::int32_t baud = 9600;
    bool parityCheck = false;  // parity letters M and O; the parity scheme stays none
    int dataBits = 8;          // 4..8
    int stopBits = 0;          // 0 one, 1 one and a half, 2 two
};

// "baud,parity,data bits,stop bits", for example "9600,N,8,1".
LineSettings parseLineSettings(const std::string& text);

// Why a port could not be used; each reads differently to the user.
enum class PortError {
    None,
    NotFound,    // no such device
    Permission,  // the user may not open it
    Busy,        // another program has it
    NotSerial,   // not a terminal device
    Settings,    // the line configuration was refused
    Lost,        // the device went away (unplugged) while in use
    Other,
};

// The platform's side of a serial port; tests replace it through the factory.
class PortDevice {
public:
    virtual ~PortDevice() = default;

    // Opens for reading and writing, exclusively, non-blocking, and configures
    // the line: raw bytes, no flow control, DTR off, RTS on.
    virtual PortError open(const std::string& path, const LineSettings& settings) = 0;
    virtual void close() = 0;
    // Drops whatever waits in both directions.
    virtual void purge() = 0;
    // What has arrived, at most `max` bytes, without waiting; -1 when the
    // device failed.
    virtual int read(std::uint8_t* buffer, int max) = 0;
    // Bytes taken by the system (possibly fewer than n when its queue is
    // full); -1 when the device failed.
    virtual int write(const std::uint8_t* bytes, int n) = 0;
    // Bytes in the system's queues; -1 when the device failed.
    virtual int inputWaiting() = 0;
    virtual int outputWaiting() = 0;
    // The system's words for the last failure, for the message.
    virtual std::string lastErrorText() const { return {}; }
};

using PortDeviceFactory = std::function<std::unique_ptr<PortDevice>()>;

// The termios implementation; the default factory makes these.
std::unique_ptr<PortDevice> makePosixPortDevice();

// Every cmcComm gets its device from here; tests install a fake.
PortDeviceFactory& portDeviceFactory();

}  // namespace qx
