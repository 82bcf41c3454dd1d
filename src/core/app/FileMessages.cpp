#include "app/FileMessages.h"

#include "common/Screen.h"
#include "image/FileResult.h"
#include "overlay/GTex.h"

namespace qx {

std::string fileResultMessage(cmcGTex& texts, int code) {
    const char* key = fileResultKey(code);
    if (!key) return {};
    std::string text = texts.message(key);
    if (text.empty()) return {};
    return texts.message("GI_Mess_FileErr_Headline") + "\n\n" + text;
}

void showFileResult(cmcScreen& screen, cmcGTex& texts, int code) {
    std::string text = fileResultMessage(texts, code);
    if (text.empty()) return;
    screen.messageBox(texts.text("GI_Sys_AppTitle"), text, MsgIcon::Warning, MsgButtons::Ok);
}

}  // namespace qx
