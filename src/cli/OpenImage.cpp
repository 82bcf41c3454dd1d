/*
 * Opens an image for commands that need no sheet. The controller reports the failure to the user
 * and returns its code.
 */
#include "cli/OpenImage.h"

#include "cli/Text.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"

namespace qx::cli {

int openImageFile(Context& ctx, ModelController& models, const std::string& path) {
    (void)ctx;
    return models.open(path, Tell::User).code;
}

OpenedImage::OpenedImage(Context& context)
    : ctx(context), images(place::kImageSize), models(images, ctx.texts, ctx.screen) {}

}  // namespace qx::cli
