#include "cli/OpenImage.h"
#include "app/FileMessages.h"

#include <cstdio>
#include <cstdlib>

#include "app/FileCommands.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "overlay/GTex.h"

namespace qx::cli {
OpenedImage::OpenedImage(Context& context)
    : ctx(context), images(place::kImageSize), models(images, ctx.texts, ctx.screen) {}

int OpenedImage::open(const std::string& path) {
    cmcEeprom scratch;
    int code = openCloneFile(path, scratch, newerDataLockedOut(ctx.texts));
    if (code != kFileOk) {
        std::fprintf(stderr, "%s:\n", path.c_str());
        showFileResult(ctx.screen, ctx.texts, code);
        return code;
    }
    images.main().copyFrom(scratch);
    models.detectVariant();
    images.markSaved();
    return kFileOk;
}

}  // namespace qx::cli
