#include "cli/Session.h"

#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "overlay/ImageConditions.h"
#include "sheets/ChannelBanks.h"
#include "sheets/RepeaterSet.h"

namespace qx::cli {
namespace {

// Bank names are the texts of the bank records.
constexpr int kBankNameKind = 15;

std::string trimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}  // namespace

HeadlessSheet Session::build(const cmcSheetDescriptor& d, int bank) {
    cmcImageConditions conditions(kind(), image());
    cmcSheetOptions options;
    options.kind = d.sheetKind();
    options.conditions = &conditions;
    if (options.kind == SheetKind::Channel) {
        // The channels of the bank and the row for a new one.
        options.openLoopCount = bankCount(image().bytes(), bank) + 1;
        options.channelRecordBase = firstSlot(image().bytes(), bank);
    }
    if (d.key == RepeaterSet::kLayout) {
        // As the repeater set window of the group shows it.
        options.kind = SheetKind::RepeaterSite;
        sheets.group = repeaterGroupRange(image(), bank);
        options.repeaterRecordBase = sheets.group.first;
    }
    return HeadlessSheet(d.key, ctx.texts, parser, options);
}

std::unique_ptr<ModelTree> Session::tree() {
    return std::make_unique<ModelTree>(ctx.texts, parser, kind(), false, [this](int bank) {
        cmcFieldAccess names(image().bytes());
        names.load(kBankNameKind, bank);
        return trimmedRight(names.text(FieldId::K15_Text));
    });
}

}  // namespace qx::cli
