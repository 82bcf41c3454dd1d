#pragma once

#include <cstdint>
#include <string>

#include "formats/CellContext.h"
#include "image/FieldAccess.h"

namespace qx {

inline constexpr int kFiveToneMaxDigits = 8;  // 4 bytes, high nibble first
inline constexpr int kFiveToneEnd = 15;

// A 5-tone code of a record: 8 digits in a 32-bit field, the repeat digit,
// and for receive codes the mark byte (bit 7 - j marks digit j with "+").
struct FiveToneParams {
    FieldId codeField = FieldId::N5TRx_RxCode;
    FieldId markField = FieldId::N5TRx_RxCode_Marks;
    FieldId repeatField = FieldId::RepeatDigit;
    bool receive = true;  // only receive codes carry marks
    int maxDigits = kFiveToneMaxDigits;

    static FiveToneParams receiveCode(int maxDigits) {
        return {FieldId::N5TRx_RxCode, FieldId::N5TRx_RxCode_Marks, FieldId::RepeatDigit, true,
                maxDigits};
    }
    static FiveToneParams transmitCode(int maxDigits) {
        return {FieldId::N5TTx_TxCode, FieldId::N5TTx_TxCode, FieldId::RepeatDigit, false,
                maxDigits};
    }
};

// Digits up to the first end digit.
int fiveToneLength(std::uint32_t code);

void fiveToneText(std::string& out, std::uint32_t code, int marks, int repeatDigit);

bool formatFiveTone(CellContext& ctx, FieldAccess& fa, const FiveToneParams& p);

}  // namespace qx
