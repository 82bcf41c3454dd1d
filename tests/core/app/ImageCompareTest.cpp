// Two images compared by setting: every difference named by sheet, row and
// column, records matched by content, the bytes no cell shows summarised.
#include "app/ImageCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ArchiveRecords.h"
#include "app/CloneCommands.h"
#include "app/Document.h"
#include "app/Settings.h"
#include "image/Banks.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "items/ChannelBanks.h"
#include "items/ChannelItems.h"
#include "overlay/GTex.h"
#include "overlay/ItemIds.h"
#include "sheets/HeadlessSheet.h"
#include "support/FakeScreen.h"
#include "support/KindNames.h"

namespace qx {
namespace {

using Kind = SettingDifference::Kind;

class ImageCompare : public ::testing::Test {
protected:
    // The overlay file is named in the constructor body, which runs only after a and b have been
    // built.
    ImageCompare() { texts.setFileSource(QX_TEST_BIN_DIR "/KT5513B.OVL"); }

    // The factory data of `kind`, as saved.
    static void load(Document& doc, ModelKind kind) {
        doc.changeModel(kind, false);
        // Copying the initial image over the working one discards any earlier edits, so a second
        // load of the same document resets it to factory data; later steps reset b this way.
        doc.image().copyFrom(doc.initialImage());
        doc.markLoaded();
    }

    // Types into the cell of `item` as qxr set does; a channel names its
    // bank and place (0-based), `place` == the bank's count for its new row.
    static void type(Document& doc, int item, const std::string& text, int bank = -1,
                     int place = 0) {
        // A setting outside any bank is typed into a title cell at record 0; only a channel
        // changes both values.
        int cellType = kTitleCellType;
        int record = 0;
        if (bank >= 0) {
            // The last channel row whose item matches decides the cell type; if none matches, the
            // title cell type stays.
            for (const items::ChannelRow& row : items::channelRows())
                if (row.item == item) cellType = items::cellTypeOf(row);
            // The record is absolute: the bank's first record plus the 0-based place. For example,
            // a bank starting at record 40 with place 1 gives record 41.
            record = bankRange(doc.image(), bank).first + place;
            doc.openBank(bank);
        }
        const TypedResult r =
            typeIntoCell(doc.cells(), CellRef::temporary(cellType, item, record, bank), text);
        // A fatal assertion here returns from this helper only; the failure is still recorded
        // against the calling test.
        ASSERT_TRUE(r.taken) << r.reason;
    }
    static void addChannel(Document& doc, int bank, const std::string& frequency,
                           const std::string& name) {
        // The bank's current count is the place just past its last row. For example, with 3
        // channels the new row is place 3, the fourth, and both the frequency and the name are
        // typed into that same place.
        const int place = bankCount(doc.image().bytes(), bank);
        type(doc, item::CL_Mch_FreqR, frequency, bank, place);
        type(doc, item::CL_Mch_Text, name, bank, place);
    }

    cmcGTex texts;
    test::FakeScreen screen;
    Settings settings;
    Document a{texts, screen, settings};
    Document b{texts, screen, settings};
};

// One line per difference, giving kind, sheet, row, column, item and both values; it serves as the
// failure message of the checks below.
std::string described(const ImageComparison& c) {
    std::string s;
    for (const SettingDifference& d : c.differences)
        s += std::string(differenceKindName(d.kind)) + " " + d.sheetCaption + " | " + d.rowLabel +
             " | " + d.column + " | " + d.item + " | " + d.before + " -> " + d.after + "\n";
    return s;
}

// Returns the first difference whose item name matches, or null. The pointer points into
// c.differences and is valid only while c lives.
const SettingDifference* told(const ImageComparison& c, const std::string& item) {
    for (const SettingDifference& d : c.differences)
        if (d.item == item) return &d;
    return nullptr;
}

TEST_F(ImageCompare, OnEveryVariantEachChangedSettingIsToldOnceByItsSheetRowAndColumn) {
    // SCOPED_TRACE adds the variant's short name to each failure inside the loop.
    for (ModelKind kind : allModelKinds()) {
        SCOPED_TRACE(kindShortName(kind));
        load(a, kind);
        load(b, kind);
        // Both documents get the same channel, so any difference found later comes from b's edits
        // alone.
        addChannel(a, 1, "150.5", "DEPOT");
        addChannel(b, 1, "150.5", "DEPOT");
        const ImageComparison same = compareImages(a, b);
        EXPECT_TRUE(same.equal()) << described(same);

        type(b, item::CL_Comm_Tot_Timer, "120");
        // Place 0 of bank 1 is the channel just added. Its label "2-  1" is bank 1 and place 0,
        // each shown counted from 1.
        type(b, item::CL_Mch_Text, "YARD", 1, 0);
        const ImageComparison c = compareImages(a, b);
        ASSERT_FALSE(c.refused());
        ASSERT_EQ(c.differences.size(), 2u) << described(c);
        const SettingDifference* timer = told(c, "CL_Comm_Tot_Timer");
        ASSERT_TRUE(timer) << described(c);
        EXPECT_EQ(timer->kind, Kind::Changed);
        EXPECT_EQ(timer->sheetCaption, "Common");
        EXPECT_EQ(timer->rowLabel, "Time-out timer (s)");
        // The value is reported as the cell formats it, "120.000", and not as it was typed.
        EXPECT_EQ(timer->after, "120.000");
        EXPECT_NE(timer->before, timer->after);
        const SettingDifference* name = told(c, "CL_Mch_Text");
        ASSERT_TRUE(name) << described(c);
        EXPECT_EQ(name->kind, Kind::Changed);
        EXPECT_EQ(name->bank, 1);
        EXPECT_EQ(name->rowLabel, "2-  1");
        EXPECT_EQ(name->before, "DEPOT");
        EXPECT_EQ(name->after, "YARD");
        // Every difference is where its sheet lays it out.
        for (const SettingDifference& d : c.differences) {
            // Each difference is checked to carry a cell position and at least one of a column or
            // a row label.
            EXPECT_GE(d.col, 0);
            EXPECT_GE(d.row, 0);
            EXPECT_FALSE(d.column.empty() && d.rowLabel.empty()) << described(c);
        }
    }
}

TEST_F(ImageCompare, AChannelInsertedOrDeletedIsOneRowAddedOrRemoved) {
    load(a, ModelKind::Lmr);
    for (const char* name : {"ALPHA", "BRAVO", "CHARLIE", "DELTA"})
        addChannel(a, 0, "151.25", name);
    load(b, ModelKind::Lmr);
    // b starts as a copy of a, so the only difference is the channel inserted into bank 0 and
    // typed at place 1.
    b.image().copyFrom(a.image());
    banks::insertChannels(b.image(), &b.initialImage(), 0, 1, 1);
    type(b, item::CL_Mch_FreqR, "152.5", 0, 1);
    type(b, item::CL_Mch_Text, "NEW", 0, 1);

    const ImageComparison inserted = compareImages(a, b);
    ASSERT_EQ(inserted.differences.size(), 1u) << described(inserted);
    const SettingDifference& row = inserted.differences[0];
    EXPECT_EQ(row.kind, Kind::Added);
    // "1-  2" is bank 0, place 1, each counted from 1.
    EXPECT_EQ(row.rowLabel, "1-  2");
    EXPECT_NE(row.after.find("NEW"), std::string::npos) << row.after;
    EXPECT_TRUE(row.before.empty());
    // Inserting a row shifts the later records and changes the bank's count. Those bytes are
    // attributed to the added row, so none are counted as unshown.
    EXPECT_EQ(inserted.unshownBytes, 0) << "the moved records and the count are the row's";

    // With the arguments swapped, the same row is reported as removed under the same label.
    const ImageComparison deleted = compareImages(b, a);
    ASSERT_EQ(deleted.differences.size(), 1u) << described(deleted);
    EXPECT_EQ(deleted.differences[0].kind, Kind::Removed);
    EXPECT_EQ(deleted.differences[0].rowLabel, "1-  2");

    // Inserted and one behind it changed: the changed one is told by its
    // cell, not as a row that came and one that went.
    type(b, item::CL_Mch_Text, "CHUCK", 0, 3);
    const ImageComparison both = compareImages(a, b);
    ASSERT_EQ(both.differences.size(), 2u) << described(both);
    // The added row is listed before the changed cell that comes after it.
    EXPECT_EQ(both.differences[0].kind, Kind::Added);
    EXPECT_EQ(both.differences[1].kind, Kind::Changed);
    EXPECT_EQ(both.differences[1].before, "CHARLIE");
    EXPECT_EQ(both.differences[1].after, "CHUCK");
}

TEST_F(ImageCompare, ARepeaterAddedToASiteIsOneRowOnItsSite) {
    load(a, ModelKind::LmrLtr);
    banks::appendRepeaters(a.image(), &a.initialImage(), 1, 2);
    load(b, ModelKind::LmrLtr);
    // b copies a's repeaters and then gets one more appended, so exactly one row differs.
    b.image().copyFrom(a.image());
    banks::appendRepeaters(b.image(), &b.initialImage(), 1, 1);
    const ImageComparison c = compareImages(a, b);
    ASSERT_EQ(c.differences.size(), 1u) << described(c);
    EXPECT_EQ(c.differences[0].kind, Kind::Added);
    EXPECT_EQ(c.differences[0].sheetCaption, "Repeater site 2");
    EXPECT_EQ(c.differences[0].bank, 1);
}

TEST_F(ImageCompare, ImagesOfAnotherFamilyAreRefusedAndOneFamilysVariantsCompare) {
    load(a, ModelKind::Lmr);
    load(b, ModelKind::Pmr);
    const ImageComparison c = compareImages(a, b);
    EXPECT_TRUE(c.refused());
    EXPECT_NE(c.refusal.find("model families"), std::string::npos) << c.refusal;
    EXPECT_TRUE(c.differences.empty());

    // The same family with the mobile flag flipped is a different variant, but it is still
    // compared.
    load(b, modelKindOf(familyOf(ModelKind::Lmr), !isMobile(ModelKind::Lmr)));
    EXPECT_FALSE(compareImages(a, b).refused());
}

TEST_F(ImageCompare, BytesNoCellShowsAreCountedByAddressRange) {
    load(a, ModelKind::Lmr);
    load(b, ModelKind::Lmr);
    // The packed EEPROM data: no sheet outside maker mode reads it.
    for (std::int32_t address : {0x0100, 0x0101, 0x0105, 0x0400})
        b.image().SetByte(address, static_cast<std::uint8_t>(a.image().GetByte(address) ^ 0x5A));
    const ImageComparison c = compareImages(a, b);
    EXPECT_TRUE(c.differences.empty()) << described(c);
    EXPECT_FALSE(c.equal());
    EXPECT_EQ(c.unshownBytes, 4);
    ASSERT_EQ(c.unshown.size(), 2u);
    EXPECT_EQ(c.unshown[0].first, 0x0100);
    EXPECT_EQ(c.unshown[0].last, 0x0105);
    EXPECT_EQ(c.unshown[0].count, 3);
    EXPECT_EQ(c.unshown[1].first, 0x0400);

    // A setting's own bytes are its cell's, not counted again.
    load(b, ModelKind::Lmr);
    type(b, item::CL_Comm_Tot_Timer, "120");
    const ImageComparison shown = compareImages(a, b);
    EXPECT_EQ(shown.differences.size(), 1u) << described(shown);
    EXPECT_EQ(shown.unshownBytes, 0);
}

// A read keeps the radio's memory erased above its used end; the image
// written from the desktop's copy of it holds zeros there, and neither a
// write nor the radio uses that memory: named as unused, no difference. A
// written image whose data reach further differs there in earnest.
TEST_F(ImageCompare, MemoryAboveBothUsedEndsIsUnusedAndNoDifference) {
    load(a, ModelKind::Lmr);
    CloneRangeList ranges;
    cmcEeprom radio;
    ASSERT_EQ(
        prepareWriteImage(a.image(), a.initialImage(), ModelKind::Lmr, {}, false, radio, ranges),
        kCloneOk);
    // The used end of the image prepared for writing; the write's ranges reach further, as the
    // next check requires.
    const std::int32_t end = usedEnd(radio);
    ASSERT_LT(end, ranges.front().end) << "the write's padding lies above the used end";
    cmcEeprom read;
    receivedMemory(radio, end, read);
    cmcEeprom held;
    held.copyFrom(radio);
    // Zeros above the used end stand for the desktop's copy of the radio memory, which is then
    // prepared for writing again.
    for (std::int32_t p = end + 1; p < place::kEepromSize; ++p)
        held.SetByte(p, 0x00);
    cmcEeprom written;
    ASSERT_EQ(prepareWriteImage(held, a.initialImage(), ModelKind::Lmr, {}, false, written, ranges),
              kCloneOk);

    a.openMemory(keptMemory(read), "read");
    b.openMemory(keptMemory(written), "written");
    // The check is run in both orders, so the result must not depend on which image is read first.
    for (const bool readFirst : {true, false}) {
        const ImageComparison c = readFirst ? compareImages(a, b) : compareImages(b, a);
        EXPECT_TRUE(c.equal()) << described(c) << c.unshownBytes << " bytes no cell shows";
        EXPECT_EQ(comparisonSummary(c), "The images hold the same settings.");
        EXPECT_EQ(c.unused.first, end + 1);
        EXPECT_EQ(c.unused.last, place::kEepromSize - 1);
        // The unused range runs from end + 1 to the last address. For example, with end 99 and a
        // size of 200, it covers 100 bytes.
        EXPECT_EQ(c.unused.count, place::kEepromSize - 1 - end);
    }

    // Four more channels: their packed data reach above the read's used end.
    load(b, ModelKind::Lmr);
    for (const char* f : {"155.5", "155.6", "155.7", "155.8"})
        addChannel(b, 0, f, "MORE");
    ASSERT_EQ(
        prepareWriteImage(b.image(), b.initialImage(), ModelKind::Lmr, {}, false, written, ranges),
        kCloneOk);
    // Precondition: the longer image's data must reach past the read's used end, or the check
    // below proves nothing.
    ASSERT_GT(usedEnd(written), end);
    b.openMemory(keptMemory(written), "longer");
    const ImageComparison longer = compareImages(a, b);
    EXPECT_FALSE(longer.equal());
    // Only ranges that start inside the EEPROM are counted. lastSent stays -1 if there are none,
    // and then the next check fails.
    std::int32_t lastSent = -1;
    for (const UnshownBytes& r : longer.unshown)
        if (r.first < place::kEepromSize) lastSent = std::max(lastSent, r.last);
    EXPECT_GT(lastSent, end) << "the longer data are sent: a difference";
    EXPECT_LE(lastSent, usedEnd(written));
    // Any unused range must lie wholly above the longer image's used end.
    EXPECT_TRUE(longer.unused.count == 0 || longer.unused.first > usedEnd(written));
}

}  // namespace
}  // namespace qx
