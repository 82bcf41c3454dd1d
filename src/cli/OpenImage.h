#pragma once

#include <string>

#include "app/ImageSet.h"
#include "app/ModelController.h"
#include "cli/Commands.h"

namespace qx::cli {

// File Open for the commands that look inside an image: every check, then the
// variant taken from the data and the working area filled. Shows the message
// of a failure and returns its code; 0 on success.
int openImageFile(Context& ctx, ModelController& models, const std::string& path);

// An image and its variant alone, for the commands that need no sheet.
struct OpenedImage {
    explicit OpenedImage(Context& ctx);
    int open(const std::string& path) { return openImageFile(ctx, models, path); }

    Context& ctx;
    ImageSet images;
    ModelController models;
};

}  // namespace qx::cli
