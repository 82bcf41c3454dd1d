#include "items/CloneInfo.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "comm/IdentityBlock.h"
#include "common/HexDigit.h"
#include "overlay/GTex.h"
#include "overlay/ItemIds.h"

namespace qx {
namespace {

int byteAt(std::span<const std::uint8_t> block, int identityIndex) {
    const std::size_t at = std::size_t(identity::kBlockHeader + identityIndex);
    return at < block.size() ? block[at] : 0;
}

// The printable characters of a stored text, blanks and zeros at its end
// dropped; anything else shows as a blank so the cell never holds control codes.
std::string storedText(std::span<const std::uint8_t> block, int start, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) {
        const int c = byteAt(block, start + i);
        s.push_back(c >= 0x20 && c < 0x7F ? char(c) : ' ');
    }
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::optional<long> hexNumber(std::string_view digits) {
    long v = 0;
    for (char c : digits) {
        const int d = hexDigitValue(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + d;
    }
    return v;
}

void appendEntry(cmcGTex& texts, const char* key, int n, std::string& out) {
    std::string line;
    if (texts.tryText(key, n, line)) out += line;
}

}  // namespace

std::string cloneInfoSerialText(std::span<const std::uint8_t> block) {
    if (block.size() < std::size_t(identity::kBlockSize)) return {};
    return storedText(block, identity::kSerialNumber, identity::kSerialNumberLength);
}

std::string cloneInfoSerialShown(std::span<const std::uint8_t> block) {
    const std::string stored = cloneInfoSerialText(block);
    const auto a = hexNumber(std::string_view(stored).substr(0, 4));
    const auto b =
        stored.size() >= 6 ? hexNumber(std::string_view(stored).substr(4, 2)) : std::nullopt;
    const auto c =
        stored.size() == 12 ? hexNumber(std::string_view(stored).substr(6, 6)) : std::nullopt;
    if (stored.size() != 12 || !a || !b || !c) return stored;  // not in the usual form: as stored
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04ld%02ld%05ld", *a, *b, *c);
    return buf;
}

std::optional<std::string> cloneInfoSerialStored(std::string_view shown) {
    if (shown.size() != 11) return std::nullopt;
    for (char ch : shown)
        if (ch < '0' || ch > '9') return std::nullopt;
    const long a = std::stol(std::string(shown.substr(0, 4)));
    const long b = std::stol(std::string(shown.substr(4, 2)));
    const long c = std::stol(std::string(shown.substr(6, 5)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lX%02lX%06lX", a, b, c);
    return std::string(buf);
}

std::string cloneInfoSerialAfter(const std::string& first, int k) {
    if (first.size() != 11) return first;
    const long unit = std::strtol(first.substr(6).c_str(), nullptr, 10) + k;
    if (unit < 0 || unit > 99999) return {};
    char digits[24];
    std::snprintf(digits, sizeof digits, "%05ld", unit);
    return first.substr(0, 6) + digits;
}

void cloneInfoText(int item, std::span<const std::uint8_t> block, ModelKind modelKind,
                   cmcGTex& texts, std::string& out) {
    out.clear();
    if (block.size() < std::size_t(identity::kBlockSize)) return;
    char buf[64];
    const int build = byteAt(block, identity::kBuild);
    switch (item) {
        case item::CL_CloneInfo_Model:
            appendEntry(texts, "GI_AppInd_Model", numberOf(modelKind), out);
            appendEntry(texts, "GI_Mess_CloneInfo_Model", build & 3, out);
            appendEntry(texts, "GI_Mess_CloneInfo_TenKey", (build >> 2) & 3, out);
            return;
        case item::CL_CloneInfo_Revision: {
            const int r = byteAt(block, identity::kFirmwareRevision);
            std::snprintf(buf, sizeof buf, "%d.%d", r >> 4, r & 0x0F);
            out = buf;
            return;
        }
        case item::CL_CloneInfo_Comment1:
            out = storedText(block, identity::kComment1, identity::kCommentLength);
            return;
        case item::CL_CloneInfo_Comment2:
            out = storedText(block, identity::kComment2, identity::kCommentLength);
            return;
        case item::CL_CloneInfo_Option: {
            // One cell for every unit fitted: units are joined on one line,
            // since a sheet row is one text line high.
            const int fitted = byteAt(block, identity::kOptionUnits);
            for (int unit = 0; unit < identity::kOptionCount; ++unit) {
                if (!(fitted & (1 << unit))) continue;
                if (!out.empty()) out += ", ";
                appendEntry(texts,
                            ("GI_Mess_CloneInfo_Opt_Unit" + std::to_string(unit + 1)).c_str(), 0,
                            out);
                const int at = identity::kOptions + unit * identity::kOptionSize;
                auto shown = [](int c) { return c >= 0x20 && c < 0x7F ? c : '?'; };
                std::snprintf(buf, sizeof buf, "(Rev:%1c.%1c:$%04X)", shown(byteAt(block, at)),
                              shown(byteAt(block, at + 1)),
                              byteAt(block, at + 2) << 8 | byteAt(block, at + 3));
                out += buf;
            }
            return;
        }
        case item::CL_CloneInfo_OverVolt:
            if (build & identity::kOverVoltageBit)
                appendEntry(texts, "GI_Mess_CloneInfo_OverVolt", 0, out);
            return;
        case item::CL_CloneInfo_Esn:
            out = cloneInfoSerialShown(block);
            return;
        case item::CL_CloneInfo_CheckSum:
            std::snprintf(
                buf, sizeof buf, "$%04X",
                byteAt(block, identity::kChecksum) << 8 | byteAt(block, identity::kChecksum + 1));
            out = buf;
            return;
        default:
            return;
    }
}

}  // namespace qx
