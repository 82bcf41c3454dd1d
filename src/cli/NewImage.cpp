#include <cstdio>
#include <optional>

#include "app/FileCommands.h"
#include "app/FileMessages.h"
#include "app/ImageSet.h"
#include "app/ModelController.h"
#include "cli/Commands.h"
#include "cli/Text.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx::cli {

int runNew(Context& ctx) {
    const std::string model = ctx.args.value("model"), output = ctx.args.value("output");
    const std::optional<ModelKind> kind = kindFromShortName(model);
    if (!kind) return unknownModel(ctx, model);

    ImageSet images(place::kImageSize);
    ModelController models(images, ctx.texts, ctx.screen);
    models.changeModel(*kind, false);
    models.newImage();
    int systemError = 0;
    int code = saveMainImage(output, images.main(), images.initial(), models.kind(), &systemError);
    if (code != kFileOk) {
        showFileProblem(ctx.screen, ctx.texts, {code, output, systemError, 0});
        return code;
    }
    std::printf("%s: new %s image\n", output.c_str(), kindShortName(*kind));
    return 0;
}

}  // namespace qx::cli
