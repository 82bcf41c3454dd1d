#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/CellContext.h"
#include "formats/CtcssList.h"
#include "formats/SelectionLists.h"
#include "image/FieldAccess.h"

namespace qx {

// The selection list of tones: tone numbers, then "no tone" and "DTCS".
inline constexpr std::string_view kToneList = "GI_Sheet_Sel_Mch_CTone";
inline constexpr int kToneEntryOff = 52;
inline constexpr int kToneEntryDtcs = 53;

struct ToneParams {
    FieldId receiveField = FieldId::Mch_CTone_R;
    FieldId transmitField = FieldId::Mch_CTone_T;
    bool receive = true;  // which of the two the cell shows
    // The transmit tone follows the receive tone and shows "<-" while equal;
    // a lone tone uses transmitField only.
    bool paired = true;
    int item = 0;  // the item whose choices the tone list offers

    static ToneParams channelCell(bool receive, int item) {
        return {FieldId::Mch_CTone_R, FieldId::Mch_CTone_T, receive, true, item};
    }
    static ToneParams single(FieldId field, int item) { return {field, field, false, false, item}; }
};

// "%d%d%d" octal and "N" (normal) or "i" (inverted).
void dtcsText(std::string& out, const ToneSetting& tone);

// The selection entry a tone shows: its tone number, or kToneEntryOff.
int toneEntry(const ToneSetting& tone);
// The tone that choosing `entry` (not kToneEntryDtcs) makes.
ToneSetting toneOfEntry(int entry);

// Three octal digits with an optional "I" or "N" make a DTCS code, any other
// text (which may end with "Hz") is matched against the CTCSS list; empty
// when refused.
std::optional<ToneSetting> parseTone(std::string_view typed, const CtcssList& ctcss);

bool formatTone(CellContext& ctx, FieldAccess& fa, const ToneParams& p, const CtcssList& ctcss,
                SelectionLists& lists);

}  // namespace qx
