/*
 * Maps a file result code to the text key of its message.
 */
#include "image/FileResult.h"

#include <iterator>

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
    // The table is indexed by the code itself, so entry n must match FileResult value n; 0 and
    // codes outside the table give nullptr.
    return code >= 0 && code < int(std::size(keys)) ? keys[code] : nullptr;
}

}  // namespace qx
