/*
 * Turns a port number, or a port argument as a user types it, into a device path.
 */
#include "comm/PortName.h"

#include <cctype>

namespace qx {

std::string portPathForNumber(int number) {
    return "/dev/ttyUSB" + std::to_string(number > 0 ? number - 1 : 0);
}

std::string portPathFromArgument(const std::string& argument) {
    std::string digits = argument;
    if (digits.size() > 3 && (digits.compare(0, 3, "COM") == 0 || digits.compare(0, 3, "com") == 0))
        digits = digits.substr(3);
    bool number = !digits.empty() && digits.size() <= 4;
    for (char c : digits)
        number = number && std::isdigit(static_cast<unsigned char>(c));
    // "COM3", "com3" and "3" all give /dev/ttyUSB2. There are at most four digits, so stoi cannot
    // overflow. Anything else is returned as it is.
    return number ? portPathForNumber(std::stoi(digits)) : argument;
}

}  // namespace qx
