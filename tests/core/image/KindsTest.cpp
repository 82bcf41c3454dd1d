/*
 * Checks the variant and family enumerations and their conversions. A table lists the ten variants
 * in number order. Each variant must match its row in number, short name, family and mobile flag,
 * and must round-trip through every lookup. Further tests check how numbers and names arriving
 * from outside are validated, how channel record kinds follow families, and the family predicates
 * and bit masks.
 */
#include "image/Kinds.h"

#include <gtest/gtest.h>

#include "support/KindNames.h"

namespace qx {
namespace {

// The variant table: short name, family and hand-held or mobile of each
// variant in number order.
TEST(Kinds, EveryVariantHasItsNameFamilyAndSet) {
    const struct {
        const char* name;
        ModelFamily family;
        bool mobile;
    } table[] = {
        {"Lmr", ModelFamily::Lmr, false},          {"LmrLtr", ModelFamily::LmrLtr, false},
        {"LmrP25", ModelFamily::LmrP25, false},    {"Pmr", ModelFamily::Pmr, false},
        {"PmrZ", ModelFamily::PmrZ, false},        {"Lmr_Mob", ModelFamily::Lmr, true},
        {"LmrLtr_Mob", ModelFamily::LmrLtr, true}, {"LmrP25_Mob", ModelFamily::LmrP25, true},
        {"Pmr_Mob", ModelFamily::Pmr, true},       {"PmrZ_Mob", ModelFamily::PmrZ, true},
    };
    // allModelKinds must list the variants in table order, because the running index doubles as
    // the expected number.
    ASSERT_EQ(allModelKinds().size(), std::size(table));
    int number = 0;
    for (ModelKind kind : allModelKinds()) {
        const auto& want = table[number];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(numberOf(kind), number++);
        EXPECT_STREQ(kindShortName(kind), want.name);
        EXPECT_EQ(familyOf(kind), want.family);
        EXPECT_EQ(isMobile(kind), want.mobile);
        EXPECT_EQ(isHandHeld(kind), !want.mobile);
        // Family plus mobile flag must select exactly one variant, so the ten kinds are five
        // families times two sets.
        EXPECT_EQ(modelKindOf(want.family, want.mobile), kind);
        EXPECT_EQ(modelKindFromNumber(numberOf(kind)), kind);
        EXPECT_EQ(kindFromShortName(want.name), kind);
    }
}

TEST(Kinds, NumbersFromOutsideAreCheckedWhereTheyArrive) {
    // A stored variant outside 0-9 counts as the first.
    for (int stored : {-1, 10, 255})
        EXPECT_EQ(modelKindFromNumber(stored), ModelKind::Lmr) << stored;
    // Short-name lookup ignores letter case but needs the whole name. A trailing space or a longer
    // suffix gives nullopt.
    EXPECT_EQ(kindFromShortName("lmrltr_MOB"), ModelKind::LmrLtr_Mob);
    for (const char* name : {"", "Zeph", "Lmr ", "PmrZ_Mobile"})
        EXPECT_EQ(kindFromShortName(name), std::nullopt) << name;

    // Record kinds are checked at both ends of the valid range 0-25. Outside it the result is
    // nullopt, not a fallback as for variants.
    EXPECT_EQ(recordKindFromNumber(0), RecordKind::None);
    EXPECT_EQ(recordKindFromNumber(1), RecordKind::LmrChannel);
    EXPECT_EQ(recordKindFromNumber(24), RecordKind::Repeater);
    EXPECT_EQ(recordKindFromNumber(25), RecordKind::DtmfDecode);
    for (int stored : {-1, 26, 1000})
        EXPECT_EQ(recordKindFromNumber(stored), std::nullopt) << stored;
}

// A channel is loaded with the record kind numbered like its family.
TEST(Kinds, ChannelRecordKindsFollowTheFamilies) {
    const RecordKind channels[] = {RecordKind::LmrChannel, RecordKind::LmrLtrChannel,
                                   RecordKind::LmrP25Channel, RecordKind::PmrChannel,
                                   RecordKind::PmrZChannel};
    ASSERT_EQ(allModelFamilies().size(), std::size(channels));
    for (std::size_t i = 0; i < std::size(channels); ++i) {
        const ModelFamily family = allModelFamilies()[i];
        EXPECT_EQ(channelRecordKind(family), channels[i]);
        // A family and its channel record kind share a number. The mask below places Lmr at bit 1,
        // and LmrChannel is record kind 1.
        EXPECT_EQ(numberOf(channelRecordKind(family)), numberOf(family));
    }
}

TEST(Kinds, FamilyPredicatesAndMasks) {
    const struct {
        ModelFamily family;
        bool pmr, ltrGroups, msk;
    } table[] = {
        {ModelFamily::Lmr, false, false, false},    {ModelFamily::LmrLtr, false, true, false},
        {ModelFamily::LmrP25, false, false, false}, {ModelFamily::Pmr, true, false, false},
        {ModelFamily::PmrZ, true, false, true},
    };
    FamilyMask all = 0;
    for (const auto& c : table) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(isPmrFamily(c.family), c.pmr);
        EXPECT_EQ(hasLtrGroups(c.family), c.ltrGroups);
        EXPECT_EQ(hasMsk(c.family), c.msk);
        all |= familyBit(c.family);
    }
    // Five families on bits 1 to 5 give 0x3E, leaving bit 0 clear.
    EXPECT_EQ(all, 0x3E) << "bit f for family f";
    // A mask holding only the Pmr bit does not include PmrZ, even though both are PMR families.
    EXPECT_FALSE(inFamilies(familyBit(ModelFamily::Pmr), ModelFamily::PmrZ));
}

}  // namespace
}  // namespace qx
