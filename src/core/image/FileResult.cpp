#include "image/FileResult.h"

#include "common/Screen.h"
#include "overlay/GTex.h"

namespace qx {

const char* fileResultKey(int code) {
    static const char* const keys[] = {
        nullptr,
        "GI_Mess_FileErr_FileOpen",
        "GI_Mess_FileErr_FileAccess",
        "GI_Mess_FileErr_Model",
        "GI_Mess_FileErr_Extra",
        "GI_Mess_FileErr_MapRev",
        "GI_Mess_FileErr_Format",
        "GI_Mess_FileErr_Coverage",
        "GI_Mess_FileErr_Data",
        "GI_Mess_FileErr_Newer",
        "GI_Mess_FileErr_Overflow",
    };
    return code >= 0 && code < int(std::size(keys)) ? keys[code] : nullptr;
}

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
