/*
 * Splits a "[kind]key,rest" descriptor into its parts and derives from them the sheet kind and,
 * for channel sheets, the bank number.
 */
#include "overlay/SheetDescriptor.h"

#include <cctype>

#include "image/Banks.h"

namespace qx {

SheetKind SheetDescriptor::sheetKind() const {
    if (kind == "St_ChBank") return SheetKind::Channel;
    if (kind == "St_Common") return SheetKind::Settings;
    // Any kind other than the two named ones counts as a repeater-site sheet when the part after
    // the comma starts with "R".
    if (!rest.empty() && rest[0] == 'R') return SheetKind::RepeaterSite;
    return SheetKind::Plain;
}

int SheetDescriptor::bank() const {
    if (kind != "St_ChBank" || rest.compare(0, 4, "Bank") != 0) return -1;
    std::size_t i = 4;
    while (i < rest.size() && rest[i] == ' ')
        ++i;
    if (i == rest.size() || !std::isdigit(static_cast<unsigned char>(rest[i]))) return -1;
    int n = 0;
    // Leaving early once n passes kBanks keeps long digit runs from overflowing; digits after
    // "Bank" end at the first non-digit, so "Bank 3x" reads as 3.
    for (; i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])); ++i) {
        n = n * 10 + (rest[i] - '0');
        if (n > kBanks) return -1;
    }
    return n < kBanks ? n : -1;
}

SheetDescriptor parseSheetDescriptor(std::string_view text) {
    SheetDescriptor d;
    d.text.assign(text);
    const std::size_t comma = text.find(',');
    const std::string_view head = text.substr(0, comma);
    if (comma != std::string_view::npos) d.rest.assign(text.substr(comma + 1));
    const std::size_t open = head.find('[');
    // A "[" without a later "]" leaves the kind empty and makes the whole head the key.
    const std::size_t close = open == std::string_view::npos ? open : head.find(']', open + 1);
    if (close != std::string_view::npos) {
        d.kind.assign(head.substr(open + 1, close - open - 1));
        d.key.assign(head.substr(close + 1));
    } else {
        d.key.assign(head);
    }
    return d;
}

}  // namespace qx
