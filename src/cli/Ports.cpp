// qxr ports: the serial devices a radio can be reached on.
#include <unistd.h>

#include <cstdio>

#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Text.h"
#include "comm/SerialDevices.h"

namespace qx::cli {

// Finding no device only prints a hint; the command still exits 0, and with --json prints an empty
// ports list.
int runPorts(Context& ctx) {
    const std::vector<SerialDevice> devices = listSerialDevices();
    const bool json = ctx.args.has("json");
    if (devices.empty())
        std::fprintf(stderr,
                     "qxr: no serial device found; plug in the cloning cable, or try the virtual "
                     "radio (qxr virtual-radio)\n");
    Json ports = Json::array();
    for (const SerialDevice& d : devices) {
        // access() checks read and write permission for the user running the command. A device
        // that fails gets advice from permissionAdvice instead of being left out.
        const bool usable = ::access(d.path.c_str(), R_OK | W_OK) == 0;
        const std::string advice = usable ? std::string() : permissionAdvice(d.path);
        // Empty by_id and advice become JSON null. The continue keeps the text lines out of JSON
        // output.
        if (json) {
            ports.add(Json::object()
                          .set("path", d.path)
                          .set("by_id", d.byId.empty() ? Json() : Json(d.byId))
                          .set("maker", d.maker)
                          .set("product", d.product)
                          .set("usable", usable)
                          .set("advice", advice.empty() ? Json() : Json(advice)));
            continue;
        }
        std::string line = d.path;
        if (!d.byId.empty()) line += "  " + d.byId;
        // Maker and product are shown in parentheses whenever either one is known.
        if (!d.maker.empty() || !d.product.empty()) line += "  (" + d.maker + " " + d.product + ")";
        std::printf("%s\n", escapedText(line).c_str());
        if (!advice.empty()) std::printf("    %s\n", escapedText(advice).c_str());
    }
    if (json) printJson(Json::object().set("ports", std::move(ports)));
    return 0;
}

}  // namespace qx::cli
