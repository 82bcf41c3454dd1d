#include "cli/OpenImage.h"
#include "app/FileMessages.h"

#include <cstdio>
#include <cstdlib>

#include "app/FileCommands.h"
#include "cli/Text.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "overlay/GTex.h"

namespace qx::cli {
OpenedImage::OpenedImage(Context& context)
    : ctx(context), images(place::kImageSize), models(images, ctx.texts, ctx.screen) {}

int OpenedImage::open(const std::string& path) {
    cmcEeprom scratch;
    int systemError = 0;
    int code = openCloneFile(path, scratch, newerDataLockedOut(ctx.texts), nullptr, &systemError);
    if (code != kFileOk) {
        reportFileResult(ctx, path, code, systemError);
        return code;
    }
    images.main().copyFrom(scratch);
    models.detectVariant();
    images.markLoaded();
    return kFileOk;
}

}  // namespace qx::cli
