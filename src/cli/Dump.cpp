#include <cstdio>
#include <string>

#include "cli/Commands.h"
#include "cli/OpenImage.h"
#include "cli/Text.h"
#include "formats/CtcssList.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/MemoryMap.h"
#include "overlay/GTex.h"

namespace qx::cli {
namespace {

std::string mhz(std::int64_t hz) {
    if (hz == 0) return "-";
    char s[32];
    std::snprintf(s, sizeof s, "%lld.%06lld", static_cast<long long>(hz / 1000000),
                  static_cast<long long>(hz % 1000000));
    return s;
}

std::string toneText(const CtcssList& ctcss, const ToneSetting& t) {
    if (!t.on) return "off";
    char s[32];
    if (t.dtcs) {
        std::snprintf(s, sizeof s, "D%03o%c", t.dtcsCode, t.inverted ? 'I' : 'N');
        return s;
    }
    if (t.tone >= 0 && size_t(t.tone) < ctcss.tones().size()) return ctcss.tones()[size_t(t.tone)];
    std::snprintf(s, sizeof s, "CTCSS #%d", t.tone);
    return s;
}

}  // namespace

int runDump(Context& ctx) {
    OpenedImage opened(ctx);
    if (int code = opened.open(ctx.args.operands[0])) return code;
    std::uint8_t* bytes = opened.images.main().bytes();
    const int family = familyOfKind(opened.models.kind());

    const CtcssList ctcss = CtcssList::load(ctx.texts);
    cmcFieldAccess ch(bytes);
    std::printf("%-4s %-3s %-12s %-11s %-11s %-10s %-10s %-5s %s\n", "bank", "ch", "name", "rx MHz",
                "tx MHz", "rx tone", "tx tone", "power", "scan");
    for (int g = 0; g < kBanks; ++g) {
        const int first = firstSlot(bytes, g);
        for (int i = 0; i < bankCount(bytes, g) && first + i < kChannelSlots; ++i) {
            ch.load(family, first + i);
            const std::string name = escapedTrimmed(ch.text(FieldId::Mch_Text));
            std::printf("%-4d %-3d %-12s %-11s %-11s %-10s %-10s %-5lld %s\n", g, i + 1,
                        name.c_str(), mhz(ch.value(FieldId::Mch_FreqR)).c_str(),
                        mhz(ch.value(FieldId::Mch_FreqT)).c_str(),
                        toneText(ctcss, ch.tone(FieldId::Mch_CTone_R)).c_str(),
                        toneText(ctcss, ch.tone(FieldId::Mch_CTone_T)).c_str(),
                        static_cast<long long>(ch.value(FieldId::Mch_RfPo)),
                        ch.value(FieldId::Mch_Scan_Inc) ? "yes" : "no");
        }
    }
    return 0;
}

}  // namespace qx::cli
