// qxr compare: the maker's debug compare of two images.
#include <cstdio>
#include <memory>
#include <string>

#include "app/DebugCompare.h"
#include "cli/Commands.h"
#include "cli/Session.h"

namespace qx::cli {

int runCompare(Context& ctx) {
    Session s(ctx);
    if (int code = s.open(ctx.args.operands[0])) return code;
    // The desktop compares with the factory data it started from until the
    // maker takes another reference; here the reference is named or the
    // factory data of the file's own variant.
    cmcEeprom reference;
    if (ctx.args.has("reference")) {
        FileOutcome opened;
        const std::unique_ptr<Document> other =
            s.doc.openBeside(ctx.args.value("reference"), Tell::User, &opened);
        if (!other) return opened.code;
        reference.copyFrom(other->image());
    } else {
        reference.copyFrom(s.doc.initialImage());
    }
    std::fputs(debugCompareText(reference, s.doc.image()).c_str(), stdout);
    return 0;
}

}  // namespace qx::cli
