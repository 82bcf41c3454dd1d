/*
 * Checks the item handler against the factory image of each model kind: querying every item that
 * answers leaves the image and the app's modified count alone and never shows "*Yet*", and
 * stepping each radio-wide setting with Space or Backspace writes only inside that setting's own
 * bytes. It also checks that text committed to record-field items reads back as expected.
 * cellTypeOf picks the cell type whose records an item shows, so that asks and sends reach the
 * right record. HandlerTest supplies useKind, ask, send, image and app, and useKind runs before
 * the image is read.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "image/FieldAccess.h"
#include "items/ItemTable.h"
#include "items/RadioSettings.h"
#include "overlay/ItemIds.h"
#include "overlay/Names.h"
#include "support/HandlerFixture.h"

namespace qx {
namespace {

using test::HandlerTest;

// The cell type whose records an item's cells show: what its sheet uses.
int cellTypeOf(int item) {
    // Each range takes every item id from its first name to its last. An item outside every range,
    // such as a radio-wide setting, falls through to CT_Null.
    if (item >= item::CL_UTone_Encode && item <= item::CL_UTone_Auto) return cell::CT_UserTone;
    if (item >= item::CL_Digi_Ind_Id_Hex && item <= item::CL_Digi_Ind_Id_Name)
        return cell::CT_DIG_Inv;
    if (item >= item::CL_Digi_Grp_Id_Hex && item <= item::CL_Digi_Grp_Id_Name)
        return cell::CT_DIG_Tg;
    if (item >= item::CL_Digi_NacCh_RxNac && item <= item::CL_Digi_NacCh_Sel)
        return cell::CT_DIG_NacCh;
    if (item == item::CL_Msk_CallList_Adr || item == item::CL_Msk_CallList_Text)
        return cell::CT_MSK_CallList;
    if (item == item::CL_Msk_IdGroup_Text || item == item::CL_Msk_IdGroup_Adr)
        return cell::CT_MSK_IdGroup;
    if (item >= item::CL_ScanList_ScanMode && item <= item::CL_ScanList_Text) return cell::CT_Scan;
    if (item == item::CL_CTone_TX) return cell::CT_CTone;
    if (item == item::CL_Dtmf_Code || item == item::CL_Dtmf_ChNo) return cell::CT_DTMF;
    if (item >= item::CL_Dtmf_Decode_Code && item <= item::CL_Dtmf_Decode_Text)
        return cell::CT_DTMF_Rx;
    if (item >= item::CL_5TRx_RxCode && item <= item::CL_5TRx_Text) return cell::CT_RX_Code;
    if (item == item::CL_5TTx_TxCode) return cell::CT_TX_Code;
    if (item >= item::CL_2T_GroupCall && item <= item::CL_2T_2nd_Period) return cell::CT_2Tone_Code;
    return cell::CT_Null;
}

// On every factory image, every item that has a row is answered by a query
// without touching the image, and never with "*Yet*".
TEST_F(HandlerTest, QueriesOfEveryFactoryImageLeaveItAlone) {
    for (ModelKind kind : allModelKinds()) {
        useKind(kind);
        // Copied after useKind, so this is the factory image of this kind, compared once every
        // item has been asked.
        const cmcEeprom before = image;
        for (int id = 0; id < kItemCount; ++id) {
            if (!items::answers(items::entryOf(id).family)) continue;
            // Three records per item, so an answer that depends on the record is asked more than
            // once.
            for (int record : {0, 1, 7}) {
                ask(cellTypeOf(id), id, record);
                EXPECT_EQ(answer.text.find("*Yet*"), std::string::npos)
                    << itemName(id) << " kind " << kind;
            }
        }
        EXPECT_TRUE(image.equals(before)) << "kind " << kind;
        // Checked after each kind: no query reported the image as modified.
        EXPECT_EQ(app.modifiedUpdates, 0);
    }
}

// Stepping a radio-wide setting changes its own bytes and nothing else.
TEST_F(HandlerTest, SteppingASettingTouchesOnlyItsPlace) {
    for (ModelKind kind :
         {ModelKind::Lmr, ModelKind::LmrP25, ModelKind::PmrZ, ModelKind::LmrLtr_Mob}) {
        useKind(kind);
        for (const setting::Row& row : setting::rows()) {
            // The addresses the setting's place covers, for example address A with 2 bytes gives A
            // and A+1. A power-switch row may also write kPowerSwitchHigh.
            std::set<std::int64_t> own;
            for (int i = 0; i < row.place.bytes; ++i)
                own.insert(row.place.address + i);
            if (row.rules & setting::kPowerSwitch) own.insert(setting::kPowerSwitchHigh);
            if (row.rules & setting::kUserToneEntry) continue;  // per entry, tested apart
            // before is copied for each key, so Backspace is checked against the image as Space
            // left it.
            for (int key : {ev::kSpace, ev::kBackspace}) {
                const cmcEeprom before = image;
                send(cell::CT_Null, row.item, 0, ItemEvent::key(key));
                // Every byte of the image is compared, and any changed address outside own is
                // reported in hex.
                for (std::int64_t a = 0; a < image.size(); ++a) {
                    if (image.GetByte(a) != before.GetByte(a)) {
                        EXPECT_TRUE(own.count(a))
                            << itemName(row.item) << " wrote 0x" << std::hex << a;
                    }
                }
            }
        }
    }
}

// Settings kept in record fields, on the factory image of the family whose
// sheets carry them.
TEST_F(HandlerTest, RecordFieldSettings) {
    const struct {
        ModelKind kind;
        item::Id item;
        int record;
        const char* typed;
        const char* shown;
    } cases[] = {
        {ModelKind::Lmr, item::CL_Dtmf_Code, 1, "123*#", "123*#"},
        {ModelKind::LmrP25, item::CL_Digi_Grp_Id_Hex, 3, "1A2B", "1A2B"},
        {ModelKind::LmrP25, item::CL_Digi_Grp_Id_Dec, 3, "6700", "6700"},
        {ModelKind::LmrP25, item::CL_Digi_Grp_Id_Name, 3, "DISPATCH", "DISPATCH"},
        {ModelKind::LmrP25, item::CL_Digi_Ind_Id_Hex, 0, "FFFFFF",
         "98967F"},  // up to the largest unit id
        {ModelKind::LmrP25, item::CL_Digi_NacCh_TxNac, 4, "F7E", "F7E"},
        {ModelKind::PmrZ, item::CL_Msk_CallList_Adr, 2, "123", "0123"},
        {ModelKind::PmrZ, item::CL_Msk_CallList_Adr, 2, "5000", "0123"},  // refused: above 4095
        {ModelKind::Pmr, item::CL_5TRx_RxCode, 1, "12345", "12345"},
    };
    for (const auto& c : cases) {
        // useKind runs only when the kind changes, so cases of one kind share an image. That is
        // why the refused "5000" still shows the "0123" left by the case before it.
        if (c.kind != app.kind) useKind(c.kind);
        const int type = cellTypeOf(c.item);
        // The same cell type and record are used for the commit and the ask, so the read shows the
        // record just written.
        send(type, c.item, c.record, ItemEvent::commit(c.typed));
        EXPECT_EQ(ask(type, c.item, c.record).text, c.shown) << itemName(c.item) << " " << c.typed;
    }
    // A field its cell's record does not have shows dashes.
    EXPECT_EQ(ask(cell::CT_Null, item::CL_Digi_Grp_Id_Hex, 0).text, "----");
}

}  // namespace
}  // namespace qx
