#pragma once

#include <string>
#include <string_view>

#include "formats/CellContext.h"
#include "image/FieldAccess.h"

namespace qx {

inline constexpr std::string_view kDtmfAlphabet = "0123456789ABCD*#";
inline constexpr int kDtmfMaxDigits = 24;

// A DTMF digit string of a record: the digits field (one hexadecimal
// character per stored digit) and its count.
struct DtmfParams {
    FieldId digitsField = FieldId::Dtmf_ChNo;
    FieldId countField = FieldId::Dtmf_ChNo_Count;
    int maxDigits = kDtmfMaxDigits;
};

// Digit value of a typed character, -1 when it is no DTMF digit.
int dtmfDigitValue(char c);

bool formatDtmf(CellContext& ctx, FieldAccess& fa, const DtmfParams& p);

}  // namespace qx
