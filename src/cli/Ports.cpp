// qxr ports: the serial devices a radio can be reached on.
#include <unistd.h>

#include <cstdio>

#include "cli/Commands.h"
#include "cli/Text.h"
#include "comm/SerialDevices.h"

namespace qx::cli {

int runPorts(Context&) {
    const std::vector<SerialDevice> devices = listSerialDevices();
    if (devices.empty()) {
        std::fprintf(stderr,
                     "qxr: no serial device found; plug in the cloning cable, or try the virtual "
                     "radio (qxr virtual-radio)\n");
        return 0;
    }
    for (const SerialDevice& d : devices) {
        std::string line = d.path;
        if (!d.byId.empty()) line += "  " + d.byId;
        if (!d.maker.empty() || !d.product.empty()) line += "  (" + d.maker + " " + d.product + ")";
        std::printf("%s\n", escapedText(line).c_str());
        if (::access(d.path.c_str(), R_OK | W_OK) != 0) {
            const std::string advice = permissionAdvice(d.path);
            if (!advice.empty()) std::printf("    %s\n", escapedText(advice).c_str());
        }
    }
    return 0;
}

}  // namespace qx::cli
