#pragma once

#include <string>

#include "app/Document.h"
#include "app/Settings.h"
#include "cli/Commands.h"
#include "image/Kinds.h"
#include "overlay/SheetDescriptor.h"
#include "sheets/HeadlessSheet.h"

namespace qx::cli {

// An image with everything its sheets need, as the desktop program holds
// it: a document on the command line's texts and screen. The command line
// keeps no settings; the document reads the defaults.
struct Session {
    explicit Session(Context& context)
        : ctx(context), doc(context.texts, context.screen, settings) {}

    // File Open with every check; shows the message of a failure and returns
    // its code, 0 on success.
    int open(const std::string& path);
    // The factory data of a model kind as a new image.
    void newImage(ModelKind kind) { doc.newImage(kind); }

    // A sheet of the image; a channel sheet shows the channels of `bank`
    // (unless its descriptor names another), the repeater site sheet the
    // repeaters of group `bank`.
    HeadlessSheet sheet(const SheetDescriptor& d, int bank);

    Context& ctx;
    Settings settings;
    Document doc;
};

}  // namespace qx::cli
