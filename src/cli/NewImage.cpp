#include <cstdio>

#include "app/FileCommands.h"
#include "app/FileMessages.h"
#include "app/ImageSet.h"
#include "app/ModelController.h"
#include "cli/Commands.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx::cli {

int runNew(Context& ctx) {
    std::string model, output;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if ((a == "--model" || a == "-m") && i + 1 < ctx.args.size())
            model = ctx.args[++i];
        else if (a == "-o" && i + 1 < ctx.args.size())
            output = ctx.args[++i];
        else
            model.clear(), output.clear(), i = ctx.args.size();
    }
    const int kind = kindFromShortName(model);
    if (kind < 0 || output.empty()) {
        std::fprintf(stderr, "usage: qxr new --model NAME -o FILE\nmodels:");
        for (int k = 0; k < kModelKindCount; ++k)
            std::fprintf(stderr, " %s", kindShortName(k));
        std::fprintf(stderr, "\n");
        return kUsageError;
    }

    ImageSet images(place::kImageSize);
    ModelController models(images, ctx.texts, ctx.screen);
    models.changeModel(kind, false);
    models.newImage();
    int code = saveMainImage(output, images.main(), images.initial(), models.kind());
    if (code != kFileOk) {
        std::fprintf(stderr, "%s:\n", output.c_str());
        showFileResult(ctx.screen, ctx.texts, code);
        return code;
    }
    std::printf("%s: new %s image\n", output.c_str(), kindShortName(kind));
    return 0;
}

}  // namespace qx::cli
