#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/PortDevice.h"

namespace qx::test {

// What a fake serial line saw and what it will answer; shared by every
// device the factory makes while a FakeLine is installed.
struct FakeLine {
    FakeLine();
    ~FakeLine();
    FakeLine(const FakeLine&) = delete;
    FakeLine& operator=(const FakeLine&) = delete;

    // Bytes for the program to read.
    void feed(const std::vector<std::uint8_t>& bytes);
    void feed(const std::string& hexText);

    struct Open {
        std::string path;
        LineSettings settings;
    };
    std::vector<Open> opens;
    std::vector<std::uint8_t> sent;                 // everything written, in order
    std::vector<std::vector<std::uint8_t>> writes;  // each write call
    std::deque<std::uint8_t> input;
    PortError openResult = PortError::None;
    int outputQueue = 0;  // what the system still has to send
    bool failed = false;  // the device went away
    int closes = 0;
    // Called after every write with the bytes written: a radio's answer.
    std::function<void(FakeLine& line, const std::vector<std::uint8_t>& bytes)> onWrite;

private:
    PortDeviceFactory previous_;
};

}  // namespace qx::test
