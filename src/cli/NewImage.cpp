/*
 * Makes an image from a model kind's factory data and saves it to --output. An unknown model name
 * is reported before any session is created.
 */
#include <cstdio>
#include <optional>

#include "cli/Commands.h"
#include "cli/Session.h"

namespace qx::cli {

int runNew(Context& ctx) {
    const std::string model = ctx.args.value("model"), output = ctx.args.value("output");
    const std::optional<ModelKind> kind = kindFromShortName(model);
    if (!kind) return unknownModel(ctx, model);

    Session s(ctx);
    s.newImage(*kind);
    if (const FileOutcome saved = s.doc.save(output); !saved) return saved.code;
    std::printf("%s: new %s image\n", output.c_str(), kindShortName(*kind));
    return 0;
}

}  // namespace qx::cli
