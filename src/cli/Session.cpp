#include "cli/Session.h"

#include "cli/OpenImage.h"

namespace qx::cli {

int Session::open(const std::string& path) {
    return openImageFile(ctx, doc.models, path);
}

void Session::newImage(ModelKind kind) {
    doc.models.changeModel(kind, false);
    doc.models.newImage();
}

HeadlessSheet Session::sheet(const cmcSheetDescriptor& d, int bank) {
    return HeadlessSheet(d.key, ctx.texts, doc.parser, doc.sheet(d, bank).options);
}

}  // namespace qx::cli
