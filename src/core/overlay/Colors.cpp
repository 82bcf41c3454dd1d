/*
 * Maps the overlay's colour names to Color values through a hash table filled once from a fixed
 * list. colorOfName is the only way into it and returns nothing for a name not in the list.
 */
#include "overlay/Colors.h"

#include "overlay/Hash.h"

namespace qx {
namespace {

// One row of the list: a name as an overlay writes it and its value, either 0x00BBGGRR or
// kSystemColorBit plus an index.
struct NamedColor {
    const char* name;
    Color value;
};

// "clHightlightText" is spelt as the overlays spell it.
constexpr NamedColor kColors[] = {
    {"clAqua", 0x00FFFF00},
    {"clBlack", 0x00000000},
    {"clBlue", 0x00FF0000},
    {"clDkGray", 0x00808080},
    {"clFuchsia", 0x00FF00FF},
    {"clGray", 0x00808080},
    {"clGreen", 0x00008000},
    {"clLime", 0x0000FF00},
    {"clLtGray", 0x00C0C0C0},
    {"clMaroon", 0x00000080},
    {"clNavy", 0x00800000},
    {"clOlive", 0x00008080},
    {"clPurple", 0x00800080},
    {"clRed", 0x000000FF},
    {"clSilver", 0x00C0C0C0},
    {"clTeal", 0x00808000},
    {"clWhite", 0x00FFFFFF},
    {"clYellow", 0x0000FFFF},
    {"clBackground", 0x80000001},
    {"clActiveCaption", 0x80000002},
    {"clInactiveCaption", 0x80000003},
    {"clMenu", 0x80000004},
    {"clWindow", 0x80000005},
    {"clWindowFrame", 0x80000006},
    {"clMenuText", 0x80000007},
    {"clWindowText", 0x80000008},
    {"clCaptionText", 0x80000009},
    {"clActiveBorder", 0x8000000A},
    {"clInactiveBorder", 0x8000000B},
    {"clAppWorkSpace", 0x8000000C},
    {"clHighlight", 0x8000000D},
    {"clHightlightText", 0x8000000E},
    {"clBtnFace", 0x8000000F},
    {"clBtnShadow", 0x80000010},
    {"clGrayText", 0x80000011},
    {"clBtnText", 0x80000012},
    {"clInactiveCaptionText", 0x80000013},
    {"clBtnHighlight", 0x80000014},
};

// The table is filled on the first call only. Every later call returns the same table without
// inserting the names again.
const cmcHash& colorTable() {
    static cmcHash table(101);
    static bool filled = false;
    if (!filled) {
        filled = true;
        for (const NamedColor& c : kColors)
            table.insert(c.name, static_cast<std::int32_t>(c.value));
    }
    return table;
}

}  // namespace

// The stored 32-bit signed value is cast back to the unsigned Color, so a system colour such as
// clWindow (0x80000005) keeps its top bit.
std::optional<Color> colorOfName(std::string_view name) {
    if (const auto* e = colorTable().find(name)) return static_cast<Color>(e->value);
    return std::nullopt;
}

}  // namespace qx
