/*
 * Reads facts from a clone data file and prints them through FieldReport, as labelled text or,
 * with --json, as JSON. After the image opens, the variant with its family and form, the data
 * revision byte and two comment fields are read at fixed places. Then every bank with channels is
 * summed into used, total and bank counts with a per-bank table, repeater groups are counted for
 * families that have LTR groups, and the free EEPROM bytes come last. Each fact is added once
 * under a text label and a JSON key.
 */
#include <cstdio>
#include <string>

#include "app/FileCommands.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Session.h"
#include "cli/Text.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx::cli {
namespace {

// Lmr breaks out of the switch to the text after it, which also serves any value not listed.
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
    // Takes place::kCloneCommentLength raw bytes from address on, whatever they hold, and leaves
    // their display to escapedTrimmed.
    std::string s;
    for (std::int32_t i = 0; i < place::kCloneCommentLength; ++i)
        s.push_back(char(image.GetByte(address + i)));
    return escapedTrimmed(s);
}

}  // namespace

int runInfo(Context& ctx) {
    const std::string& path = ctx.args.operands[0];
    Session s(ctx);
    if (int code = s.open(path)) return code;
    cmcEeprom& image = s.doc.image();
    std::uint8_t* bytes = image.bytes();
    const ModelKind kind = s.doc.kind();
    const ModelFamily family = familyOf(kind);

    FieldReport r(ctx.args.has("json"));
    r.add("file", "file", path);
    const std::string form =
        std::string(familyText(family)) + ", " + (isHandHeld(kind) ? "hand-held" : "mobile");
    r.add("variant", "variant", std::string(kindShortName(kind)) + " (" + form + ")",
          Json::object()
              .set("name", kindShortName(kind))
              .set("family", familyText(family))
              .set("hand_held", isHandHeld(kind)));
    // A single byte, so the revision is 0 to 255.
    const unsigned revision = image.GetByte(place::kDataRevision);
    r.add("data revision", "data_revision", std::to_string(revision), Json(revision));
    const std::string comment1 = commentText(image, place::kCloneComment1);
    const std::string comment2 = commentText(image, place::kCloneComment2);
    r.add("comment 1", "comment_1", "\"" + comment1 + "\"", Json(comment1));
    r.add("comment 2", "comment_2", "\"" + comment2 + "\"", Json(comment2));

    int used = 0, total = 0, banks = 0;
    std::string table;
    Json bankList = Json::array();
    // Banks with a count of 0 are left out of the totals, the bank count and the table. Banks of
    // 10 of 16 used, 0 of 0 and 4 of 32 give "14 in use of 48 in 2 banks".
    for (int g = 0; g < kBanks; ++g) {
        const int n = bankCount(bytes, g);
        if (n == 0) continue;
        const int u = usedInBank(bytes, g, channelRecordKind(family));
        used += u;
        total += n;
        ++banks;
        // A line such as "    3    10/16": the shown bank number right-aligned in 3 places, used
        // in 4.
        char line[64];
        std::snprintf(line, sizeof line, "  %3d  %4d/%d\n", bankNumber(g), u, n);
        table += line;
        bankList.add(Json::object().set("bank", bankNumber(g)).set("used", u).set("total", n));
    }
    r.add("channels", "channels",
          std::to_string(used) + " in use of " + std::to_string(total) + " in " +
              std::to_string(banks) + " banks (" + std::to_string(kChannelSlots) + " slots)",
          Json::object()
              .set("used", used)
              .set("total", total)
              .set("banks", banks)
              .set("slots", kChannelSlots)
              .set("per_bank", std::move(bankList)));
    // The table and its header appear only when at least one bank holds channels.
    if (!table.empty()) r.addText("  bank used/total\n" + table);

    // groups counts banks with at least one repeater (n > 0 adds 1) and repeaters sums them:
    // counts 3, 0 and 5 give 2 groups with 8 repeaters.
    if (hasLtrGroups(family)) {
        int groups = 0, repeaters = 0;
        for (int g = 0; g < kBanks; ++g) {
            const int n = repeaterGroupCount(bytes, g);
            groups += n > 0;
            repeaters += n;
        }
        r.add("repeater groups", "repeater_groups",
              std::to_string(groups) + " with " + std::to_string(repeaters) + " repeaters (" +
                  std::to_string(kRepeaterSlots) + " slots)",
              Json::object()
                  .set("groups", groups)
                  .set("repeaters", repeaters)
                  .set("slots", kRepeaterSlots));
    }

    const int free = freeEepromBytes(image);
    r.add("free EEPROM", "free_eeprom_bytes", std::to_string(free) + " bytes", Json(free));
    r.print();
    return 0;
}

}  // namespace qx::cli
