/*
 * Builds the text of one clone information cell from the raw identity block. It picks the bytes by
 * item, then either formats numbers itself or looks up localised texts by key and index. The
 * output is cleared first and stays empty for a block shorter than the identity block size, for
 * items it does not handle, and for texts missing from the table.
 */
#include "items/CloneInfo.h"

#include <cstdio>

#include "comm/IdentityBlock.h"
#include "overlay/GTex.h"
#include "overlay/ItemIds.h"

namespace qx {
namespace {

// Adds nothing when the key and index have no text, so a missing entry leaves `out` as it was.
void appendEntry(cmcGTex& texts, const char* key, int n, std::string& out) {
    std::string line;
    if (texts.tryText(key, n, line)) out += line;
}

}  // namespace

void cloneInfoText(int item, std::span<const std::uint8_t> block, ModelKind modelKind,
                   cmcGTex& texts, std::string& out) {
    out.clear();
    if (block.size() < std::size_t(identity::kBlockSize)) return;
    char buf[64];
    // The low two bits pick the model text and bits 2 and 3 the ten-key text: a build byte of 0x06
    // gives model index 2 and ten-key index 1.
    const int build = identityByte(block, identity::kBuild);
    switch (item) {
        case item::CL_CloneInfo_Model:
            appendEntry(texts, "GI_AppInd_Model", numberOf(modelKind), out);
            appendEntry(texts, "GI_Mess_CloneInfo_Model", build & 3, out);
            appendEntry(texts, "GI_Mess_CloneInfo_TenKey", (build >> 2) & 3, out);
            return;
        case item::CL_CloneInfo_Revision: {
            const int r = identityByte(block, identity::kFirmwareRevision);
            // The two nibbles of the revision byte: 0x23 shows as "2.3".
            std::snprintf(buf, sizeof buf, "%d.%d", r >> 4, r & 0x0F);
            out = buf;
            return;
        }
        case item::CL_CloneInfo_Comment1:
            out = identityText(block, identity::kComment1, identity::kCommentLength);
            return;
        case item::CL_CloneInfo_Comment2:
            out = identityText(block, identity::kComment2, identity::kCommentLength);
            return;
        case item::CL_CloneInfo_Option: {
            // One cell for every unit fitted: units are joined on one line,
            // since a sheet row is one text line high.
            const int fitted = identityByte(block, identity::kOptionUnits);
            for (int unit = 0; unit < identity::kOptionCount; ++unit) {
                // A unit whose bit is clear adds nothing, and the separator goes only between
                // fitted units.
                if (!(fitted & (1 << unit))) continue;
                if (!out.empty()) out += ", ";
                appendEntry(texts,
                            ("GI_Mess_CloneInfo_Opt_Unit" + std::to_string(unit + 1)).c_str(), 0,
                            out);
                // Each unit's record shows its first two bytes as characters, with anything
                // unprintable replaced by '?', and the next two as one big-endian number. Bytes
                // 'A', '1', 0x12, 0x34 give "(Rev:A.1:$1234)".
                const int at = identity::kOptions + unit * identity::kOptionSize;
                auto shown = [](int c) { return c >= 0x20 && c < 0x7F ? c : '?'; };
                std::snprintf(buf, sizeof buf, "(Rev:%1c.%1c:$%04X)",
                              shown(identityByte(block, at)), shown(identityByte(block, at + 1)),
                              identityByte(block, at + 2) << 8 | identityByte(block, at + 3));
                out += buf;
            }
            return;
        }
        case item::CL_CloneInfo_OverVolt:
            // With the bit clear the cell stays empty.
            if (build & identity::kOverVoltageBit)
                appendEntry(texts, "GI_Mess_CloneInfo_OverVolt", 0, out);
            return;
        case item::CL_CloneInfo_Esn:
            out = serialNumberShown(block);
            return;
        case item::CL_CloneInfo_CheckSum:
            // The checksum is two bytes, high byte first, shown as four hexadecimal digits.
            std::snprintf(buf, sizeof buf, "$%04X",
                          identityByte(block, identity::kChecksum) << 8 |
                              identityByte(block, identity::kChecksum + 1));
            out = buf;
            return;
        default:
            return;
    }
}

}  // namespace qx
