#pragma once

#include <string>

#include "ProgramSide.h"

namespace qx::sim::test {

// The program's end of a virtual radio: the device opened as a serial port
// with plain termios, raw. Waits only as long as a generous guard allows.
class PtyLine : public Line {
public:
    explicit PtyLine(const std::string& path);
    ~PtyLine() override;
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    void send(std::span<const std::uint8_t> bytes) override;
    Bytes receive(const std::function<bool(const Bytes&)>& enough) override;

private:
    int fd_ = -1;
};

}  // namespace qx::sim::test
