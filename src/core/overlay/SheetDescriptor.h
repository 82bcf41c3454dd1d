#pragma once

#include <string>
#include <string_view>

#include "overlay/SheetLayout.h"

namespace qx {

// How a tree node (or a check entry) names the sheet it opens:
// "[kind]key,rest", e.g. "[St_ChBank]GI_Sheet_Mch_Lmr,Bank 3".
struct SheetDescriptor {
    std::string text;  // the whole descriptor, kept by the sheet
    std::string kind;  // between the brackets; empty without them
    std::string key;   // the layout key
    std::string rest;  // after the first ","; empty without one

    SheetKind sheetKind() const;
    // The bank a channel sheet names ("Bank n" after the key, 0-127); -1
    // for any other sheet.
    int bank() const;
};

SheetDescriptor parseSheetDescriptor(std::string_view text);

}  // namespace qx
