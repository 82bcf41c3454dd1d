#include "items/ItemHelp.h"

#include "formats/SelectionLists.h"
#include "items/RadioSettings.h"
#include "overlay/ItemIds.h"
#include "overlay/Names.h"

namespace qx {
namespace {

constexpr const char* kDialFunctions = "GI_Sheet_Sel_Dials_Conv_ZephPmr";
constexpr const char* kSmarTrunkKeys = "GI_Sheet_Sel_KDisp_Key_SmTrPopup";
constexpr const char* kLmrKeys = "GI_Sheet_Sel_KDisp_Key_LmrPopup";
constexpr const char* kPmrKeys = "GI_Sheet_Sel_KDisp_Key_PmrPopup";

// The list whose captions name the functions a key can take; none for an
// item that is no programmable key (the SmarTrunk left keys among them).
const char* keyFunctionList(int item, ModelKind kind) {
    using namespace item;
    switch (item) {
        case CL_KDisp_Key_Conv_DialCw:
        case CL_KDisp_Key_Conv_DialCcw:
        case CL_KDisp_Key_SmTr_DialCw:
        case CL_KDisp_Key_SmTr_DialCcw:
            return kDialFunctions;
        case CL_KDisp_Key_SmTr_RightUp:
        case CL_KDisp_Key_SmTr_RightDn:
        case CL_KDisp_Key_SmTr_P0:
        case CL_KDisp_Key_SmTr_P1:
        case CL_KDisp_Key_SmTr_P2:
        case CL_KDisp_Key_SmTr_P3:
        case CL_KDisp_Key_SmTr_P4:
        case CL_KDisp_Key_SmTr_Opf0:
        case CL_KDisp_Key_SmTr_Opf1:
        case CL_KDisp_Key_SmTr_Opf2:
            return kSmarTrunkKeys;
        case CL_KDisp_Key_Conv_RightUp:
        case CL_KDisp_Key_Conv_RightDn:
        case CL_KDisp_Key_Conv_LeftUp:
        case CL_KDisp_Key_Conv_LeftDn:
        case CL_KDisp_Key_Conv_P0:
        case CL_KDisp_Key_Conv_P1:
        case CL_KDisp_Key_Conv_P2:
        case CL_KDisp_Key_Conv_P3:
        case CL_KDisp_Key_Conv_P4:
        case CL_KDisp_Key_Conv_Opf0:
        case CL_KDisp_Key_Conv_Opf1:
        case CL_KDisp_Key_Conv_Opf2:
            return isPmrFamily(familyOf(kind)) ? kPmrKeys : kLmrKeys;
        default:
            return nullptr;
    }
}

}  // namespace

HelpName itemHelpName(int item, const cmcEeprom& image, ModelKind kind, SelectionLists& lists) {
    const char* list = keyFunctionList(item, kind);
    // A key the radio keeps no function for has none to be helped by.
    const setting::Row* row = list ? setting::find(item) : nullptr;
    if (!row) return {kItemTopics, std::string(itemName(item))};
    const auto function = static_cast<int>(setting::read(image, row->place));
    return {kKeyFunctionTopics, std::string(lists.caption(list, item, function))};
}

}  // namespace qx
