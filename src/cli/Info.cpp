#include <cstdio>
#include <string>

#include "app/FileCommands.h"
#include "cli/Commands.h"
#include "cli/OpenImage.h"
#include "cli/Text.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx::cli {
namespace {

const char* familyText(ModelFamily family) {
    switch (family) {
        case ModelFamily::Lmr:
            break;
        case ModelFamily::LmrLtr:
            return "conventional and LTR trunking";
        case ModelFamily::LmrP25:
            return "conventional and P25 digital";
        case ModelFamily::Pmr:
            return "PMR";
        case ModelFamily::PmrZ:
            return "PMR with digital signalling";
    }
    return "conventional";
}

// The bytes as stored, not as the file's comment line blanks them: info shows
// what is there.
std::string commentText(const cmcEeprom& image, std::int32_t address) {
    std::string s;
    for (std::int32_t i = 0; i < place::kCloneCommentLength; ++i)
        s.push_back(char(image.GetByte(address + i)));
    return escapedTrimmed(s);
}

}  // namespace

int runInfo(Context& ctx) {
    const std::string& path = ctx.args.operands[0];
    OpenedImage opened(ctx);
    if (int code = opened.open(path)) return code;
    cmcEeprom& image = opened.images.main();
    std::uint8_t* bytes = image.bytes();
    const ModelKind kind = opened.models.kind();
    const ModelFamily family = familyOf(kind);

    std::printf("file              %s\n", path.c_str());
    std::printf("variant           %s (%s, %s)\n", kindShortName(kind), familyText(family),
                isHandHeld(kind) ? "hand-held" : "mobile");
    std::printf("data revision     %u\n", image.GetByte(place::kDataRevision));
    std::printf("comment 1         \"%s\"\n", commentText(image, place::kCloneComment1).c_str());
    std::printf("comment 2         \"%s\"\n", commentText(image, place::kCloneComment2).c_str());

    int used = 0, total = 0, banks = 0;
    std::string table;
    for (int g = 0; g < kBanks; ++g) {
        const int n = bankCount(bytes, g);
        if (n == 0) continue;
        const int u = usedInBank(bytes, g, channelRecordKind(family));
        used += u;
        total += n;
        ++banks;
        char line[64];
        std::snprintf(line, sizeof line, "  %3d  %4d/%d\n", bankNumber(g), u, n);
        table += line;
    }
    std::printf("channels          %d in use of %d in %d banks (%d slots)\n", used, total, banks,
                kChannelSlots);
    if (!table.empty()) std::printf("  bank used/total\n%s", table.c_str());

    if (hasLtrGroups(family)) {
        int groups = 0, repeaters = 0;
        for (int g = 0; g < kBanks; ++g) {
            const int n = repeaterGroupCount(bytes, g);
            groups += n > 0;
            repeaters += n;
        }
        std::printf("repeater groups   %d with %d repeaters (%d slots)\n", groups, repeaters,
                    kRepeaterSlots);
    }

    std::printf("free EEPROM       %d bytes\n", freeEepromBytes(image));
    return 0;
}

}  // namespace qx::cli
