#include "overlay/SheetDescriptor.h"

namespace qx {

SheetKind cmcSheetDescriptor::sheetKind() const {
    if (kind == "St_ChBank") return SheetKind::Channel;
    if (kind == "St_Common") return SheetKind::Settings;
    if (!rest.empty() && rest[0] == 'R') return SheetKind::RepeaterSite;
    return SheetKind::Plain;
}

cmcSheetDescriptor parseSheetDescriptor(std::string_view text) {
    cmcSheetDescriptor d;
    d.text.assign(text);
    const std::size_t comma = text.find(',');
    const std::string_view head = text.substr(0, comma);
    if (comma != std::string_view::npos) d.rest.assign(text.substr(comma + 1));
    const std::size_t open = head.find('[');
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
