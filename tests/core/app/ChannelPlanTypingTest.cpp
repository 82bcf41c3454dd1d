// A channel plan imported from its text and the same channels typed on the
// new row of their banks' channel sheets make the same image, byte for byte,
// on every model variant and on the shipped sample.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ChannelCsv.h"
#include "app/FileCommands.h"
#include "app/ImageSet.h"
#include "app/ModelController.h"
#include "image/Banks.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "items/ChannelBanks.h"
#include "overlay/GTex.h"
#include "overlay/ItemIds.h"
#include "overlay/Names.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/ItemHandler.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

// An image as the program holds it, with a handler that types into it: a
// model variant started anew, or (no variant) the shipped sample. The document's
// sheets read the open bank afresh, as an open sheet shows its bank growing.
struct Session {
    explicit Session(std::optional<ModelKind> kind) : t(kind.value_or(ModelKind::Lmr)) {
        if (!kind) opened = t.doc.open(QX_TEST_BIN_DIR "/sample.dat").code;
    }
    cmcEeprom& image() { return t.doc.image(); }

    test::TestDocument t;
    cmcGTex& texts = t.texts;
    ItemHandler& handler = t.doc.cells();
    int opened = kFileOk;
};

// Every value the plan's columns carry: shifts both ways, a split, receive
// only, each tone mode, both widths, the lower powers and a skipped channel;
// in a bank that holds channels, an empty one and the last bank, whose
// channels cost more room. (Full power is left to the blank record: the plan
// stores level 3 where a cell leaves the factory's 0, which it shows as the
// same level.)
std::string plan(int filledBank) {
    const std::string b = std::to_string(filledBank);
    return "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,"
           "DtcsPolarity,RxDtcsCode,CrossMode,Mode,Skip,Power,Bank\n"
           "1,RPT WEST,146.940000,-,0.600000,Tone,100.0,,,,,,FM,,2.5W," +
           b +
           "\n"
           "2,SIMPLEX,146.520000,,,,,,,,,,NFM,S,1W," +
           b +
           "\n"
           "1,UHF TSQL,442.125000,+,5.000000,TSQL,,123.0,,,,,FM,,2.5W,9\n"
           "2,DCS SPLIT,451.125000,split,456.125000,DTCS,,,754,RN,754,,NFM,,,9\n"
           "3,WX,162.550000,off,,,,,,,,,FM,S,,9\n"
           "4,CROSS,147.000000,+,0.600000,Cross,88.5,,,,,Tone->DTCS,FM,,1W,9\n"
           "5,,148.500000,,,,,,,,,,,,,9\n"
           "1,LAST BANK,155.000000,,,TSQL,,88.5,,,,,NFM,,,127\n";
}

// The cells a row fills, in the order a user types them: the receive
// frequency first, as it makes the channel.
constexpr int kCells[] = {
    item::CL_Mch_FreqR,   item::CL_Mch_FreqT,   item::CL_Mch_TxInh,
    item::CL_Mch_CTone_R, item::CL_Mch_CTone_T, item::CL_Mch_Text,
    item::CL_Mch_Nar,     item::CL_Mch_RfPo,    item::CL_Mch_Scan_Inc,
};

std::string firstDifference(const cmcEeprom& a, const cmcEeprom& b, std::int32_t from = 0) {
    for (std::int32_t at = from; at < place::kImageSize; ++at)
        if (a.GetByte(at) != b.GetByte(at)) {
            char s[96];
            std::snprintf(s, sizeof s, "first difference at 0x%05X: imported %02X, typed %02X", at,
                          a.GetByte(at), b.GetByte(at));
            return s;
        }
    return "";
}

TEST(ChannelPlanTyping, AnImportedPlanEqualsTheSameChannelsTypedOnTheNewRow) {
    std::vector<std::optional<ModelKind>> variants = {std::nullopt};
    variants.insert(variants.end(), allModelKinds().begin(), allModelKinds().end());
    for (const std::optional<ModelKind> variant : variants) {
        SCOPED_TRACE(variant ? kindShortName(*variant) : "sample");
        Session imported(variant);
        Session typed(variant);
        ASSERT_EQ(imported.opened, kFileOk);
        const ModelKind kind = imported.t.doc.kind();
        cmcEeprom& image = imported.image();

        // A bank that holds channels takes the plan's behind them.
        int filled = 0;
        while (filled < banks::kLastBank && bankCount(image.bytes(), filled) == 0)
            ++filled;
        if (filled == banks::kLastBank) filled = 2;
        std::vector<int> before(kBanks);
        for (int g = 0; g < kBanks; ++g)
            before[std::size_t(g)] = bankCount(image.bytes(), g);

        const CsvImportResult r = importChannelCsv(image, imported.t.doc.initialImage(), kind,
                                                   CtcssList::load(imported.texts), plan(filled));
        ASSERT_TRUE(r.ok()) << r.failure;
        ASSERT_TRUE(r.refused.empty()) << r.refused.front().text();
        ASSERT_EQ(r.imported, 8);

        // The same channels, read off the imported image's cells and typed.
        for (int g = 0; g < kBanks; ++g) {
            const int added = bankCount(image.bytes(), g) - before[std::size_t(g)];
            for (int i = 0; i < added; ++i) {
                const int slot = firstSlot(image.bytes(), g) + before[std::size_t(g)] + i;
                imported.t.openBank(g);
                typed.t.openBank(g);
                ASSERT_EQ(firstSlot(typed.image().bytes(), g) + bankCount(typed.image().bytes(), g),
                          slot)
                    << "the new row of bank " << g;
                for (int item : kCells) {
                    // A cell that shows the value already takes no typing.
                    ItemAnswer shown;
                    ItemAnswer now;
                    imported.handler.query(CellRef::temporary(cell::CT_Mch, item, slot), shown);
                    typed.handler.query(CellRef::temporary(cell::CT_Mch, item, slot), now);
                    if (item != item::CL_Mch_FreqR && now.text == shown.text) continue;
                    const TypedResult t = typeIntoCell(
                        typed.handler, CellRef::temporary(cell::CT_Mch, item, slot), shown.text);
                    EXPECT_TRUE(t.taken) << "bank " << g << " row " << i << " " << itemName(item)
                                         << " '" << shown.text << "': " << t.reason;
                }
            }
        }
        // Both as they would be saved.
        packImage(image, kind, PackMode::File);
        packImage(typed.image(), kind, PackMode::File);
        EXPECT_TRUE(image.equals(typed.image()))
            << firstDifference(image, typed.image()) << "; "
            << firstDifference(image, typed.image(), place::kWorkStart);
    }
}

}  // namespace
}  // namespace qx
