// The maker's EEPROM view: rows of 16 bytes of the EEPROM area, typed in
// hexadecimal through the same cells as every sheet.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/Document.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "items/ChannelItems.h"
#include "items/EepromView.h"
#include "items/ItemEvent.h"
#include "items/ItemTable.h"
#include "overlay/ItemIds.h"
#include "overlay/SheetDescriptor.h"
#include "sheets/HeadlessSheet.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

CellRef byteCell(int address) {
    return CellRef::temporary(cell::CT_Null, item::CL_EeDebugWin_0 + address % 16, address / 16);
}

TEST(EepromView, RowsShowTheirAddressAndBytesOfTheEepromArea) {
    test::TestDocument t;
    const SheetLayout sheet = t.doc.buildSheet(parseSheetDescriptor("GI_Sheet_EeDebugWin"));
    // A heading row and one row for every 16 bytes of the EEPROM area.
    ASSERT_EQ(sheet.rowCount(), 1 + place::kEepromSize / 16);
    cmcEeprom& image = t.doc.image();
    image.SetByte(0x0123, 0xA5);
    image.SetByte(place::kEepromSize - 1, 0x0C);
    struct Case {
        int row;
        int col;
        const char* shown;
    };
    const Case cases[] = {
        {1, 0, "0000"},        {1, 1, "55"},  // the radio's identity byte
        {0x12 + 1, 0, "0120"}, {0x12 + 1, 4, "A5"}, {4088, 0, "FF70"}, {4088, 16, "0C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        ItemAnswer a;
        t.doc.cells().query(CellRef::in(sheet, c.col, c.row), a);
        EXPECT_EQ(a.text, c.shown);
    }
    EXPECT_EQ(eepromViewAddress(4088, 0), -1) << "no row past the EEPROM area";
}

TEST(EepromView, ATypedByteLandsInTheImageAsOneActionAndAWrongOneIsRefused) {
    test::TestDocument t;
    ItemHandler& h = t.doc.cells();
    const CellRef cell = byteCell(0x0031);
    const std::uint8_t before = t.doc.image().GetByte(0x0031);
    const std::uint8_t typed = before == 0x3C ? 0x3D : 0x3C;
    char text[8];
    std::snprintf(text, sizeof text, "%x", typed);  // lower case is hexadecimal too
    TypedResult r = typeIntoCell(h, cell, text);
    EXPECT_TRUE(r.taken);
    EXPECT_FALSE(r.limited);
    EXPECT_EQ(t.doc.image().GetByte(0x0031), typed);
    EXPECT_TRUE(t.doc.isModified());
    ASSERT_TRUE(t.doc.undo());
    EXPECT_EQ(t.doc.image().GetByte(0x0031), before);

    // Never limited to FF: a byte typed wrong is no byte the maker meant.
    const cmcEeprom kept = t.doc.image();
    const struct {
        const char* typed;
        const char* reason;
    } wrong[] = {
        {"100", "it takes a hexadecimal byte from 00 to FF"},
        {"1FF", "it takes a hexadecimal byte from 00 to FF"},
        {"", "it takes a hexadecimal byte from 00 to FF"},
        {"G1", "'G' is not a hexadecimal digit"},
        {"-1", "'-' is not a hexadecimal digit"},
        {"1 2", "a blank inside the number"},
        {"0x12", "'x' is not a hexadecimal digit"},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.typed);
        r = typeIntoCell(h, cell, w.typed);
        EXPECT_FALSE(r.taken);
        EXPECT_EQ(r.reason, w.reason);
        EXPECT_TRUE(t.doc.image().equals(kept));
    }
}

// The EEPROM area holds the working area packed, and a save packs it again:
// a byte typed into a packed block must still be there after the pack, and
// the sheets must show it.
TEST(EepromView, AByteTypedIntoAPackedBlockIsKeptByTheNextPack) {
    test::TestDocument t;
    ItemHandler& h = t.doc.cells();
    const items::Entry& e = items::entryOf(item::CL_Mch_BankText);
    const CellRef name = CellRef::temporary(items::cellTypeOf(items::channelRows()[e.row]),
                                            item::CL_Mch_BankText, 0, 0);
    ASSERT_TRUE(typeIntoCell(h, name, "ZQXW").taken);
    // Edited on the sheet, the name is in the working area only until a pack.
    cmcEeprom packed = t.doc.image();
    ASSERT_FALSE(packImage(packed, t.doc.kind(), PackMode::File));
    const std::uint8_t* area = packed.bytes();
    const void* at = memmem(area, place::kEepromSize, "ZQXW", 4);
    ASSERT_NE(at, nullptr);
    const int address = static_cast<int>(static_cast<const std::uint8_t*>(at) - area);

    ASSERT_TRUE(typeIntoCell(h, byteCell(address), "59").taken);  // 'Y'
    EXPECT_EQ(t.doc.bankName(0), "YQXW") << "the sheets show the typed byte";
    packed = t.doc.image();
    ASSERT_FALSE(packImage(packed, t.doc.kind(), PackMode::File));
    EXPECT_EQ(packed.GetByte(address), 0x59) << "a save keeps it";
    ASSERT_TRUE(t.doc.undo());
    EXPECT_EQ(t.doc.bankName(0), "ZQXW");
}

}  // namespace
}  // namespace qx
