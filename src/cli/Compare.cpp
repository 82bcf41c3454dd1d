// qxr compare: the maker's debug compare of two images.
#include <cstdio>
#include <string>

#include "app/DebugCompare.h"
#include "cli/Commands.h"
#include "cli/OpenImage.h"

namespace qx::cli {

int runCompare(Context& ctx) {
    OpenedImage image(ctx);
    if (int code = image.open(ctx.args.operands[0])) return code;
    // The desktop compares with the factory data it started from until the
    // maker takes another reference; here the reference is named or the
    // factory data of the file's own variant.
    cmcEeprom reference;
    if (ctx.args.has("reference")) {
        OpenedImage other(ctx);
        if (int code = other.open(ctx.args.value("reference"))) return code;
        reference.copyFrom(other.images.main());
    } else {
        reference.copyFrom(image.images.initial());
    }
    std::fputs(debugCompareText(reference, image.images.main()).c_str(), stdout);
    return 0;
}

}  // namespace qx::cli
