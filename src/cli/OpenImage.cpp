#include "cli/OpenImage.h"

#include "cli/Text.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"

namespace qx::cli {

int openImageFile(Context& ctx, ModelController& models, const std::string& path) {
    int systemError = 0;
    const int code = models.openFile(path, &systemError);
    if (code != kFileOk) reportFileResult(ctx, path, code, systemError);
    return code;
}

OpenedImage::OpenedImage(Context& context)
    : ctx(context), images(place::kImageSize), models(images, ctx.texts, ctx.screen) {}

}  // namespace qx::cli
