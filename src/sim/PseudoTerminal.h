#pragma once

#include <string>

namespace qx::sim {

// A pseudo-terminal pair in raw mode: a program opens the device path as its
// serial port, the radio works on the master side. The slave side is kept open
// here as well, so the line never hangs up while the program closes and opens
// its port between operations.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal() { close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // False, with the reason in `error`, when the system gives no pseudo-terminal.
    bool open(std::string* error = nullptr);
    void close();
    bool isOpen() const { return master_ >= 0; }

    // Non-blocking.
    int masterFd() const { return master_; }
    const std::string& devicePath() const { return path_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

}  // namespace qx::sim
