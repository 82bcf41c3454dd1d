/*
 * Tests the overlay's name tables. Covered are hashBucket, the cmcHash and cmcHash2 tables, and
 * the id and name lookups for items and cell types, with fatal reports for unknown names. It also
 * covers the map from cell type to record kind and the generator that renders NameTable.cpp and
 * ItemIds.h from the lists under tools/names. GeneratedFilesMatchTheLists reads the checked-in
 * files through sourceFile, so changing a list without running the generator again fails that
 * test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "OverlayFixture.h"
#include "overlay/CellParser.h"
#include "overlay/Hash.h"
#include "overlay/ItemIds.h"
#include "overlay/NameSource.h"
#include "overlay/Names.h"
#include "support/FatalTrap.h"

namespace qx {
namespace {

// Read in binary so the rendered text can be compared byte for byte; a file that cannot be opened
// fails the EXPECT and gives "".
std::string sourceFile(const std::string& relative) {
    std::ifstream in(std::string(QX_SOURCE_DIR) + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in) << relative;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The buckets are fixed values, so any change to the hash arithmetic shows up here. A count of 0
// falls back to 1031, which is why "abc" lands in 937 both times.
TEST(Hash, BucketsOfKnownNames) {
    EXPECT_EQ(hashBucket("abc", 1031), 937u);
    EXPECT_EQ(hashBucket("abc", 101), 99u);
    EXPECT_EQ(hashBucket("CL_Null", 1031), 176u);
    EXPECT_EQ(hashBucket("abc", 0), 937u);  // 0 buckets: the default 1031
    EXPECT_EQ(hashBucket("", 1031), 0u);
    // Bytes above 0x7F count as negative; the result still lands in the table.
    EXPECT_LT(hashBucket("\xff\x81\x40", 101), 101u);
}

// Three buckets for five names force chains. Lookups compare whole names and case, and inserting a
// name a second time is fatal.
TEST(Hash, FindsInsertedNamesCaseSensitivelyAndStopsOnDuplicates) {
    cmcHash table(3);  // few buckets: the names share chains
    const char* names[] = {"alpha", "beta", "gamma", "delta", "Alpha"};
    for (int i = 0; i < 5; ++i)
        table.insert(names[i], i * 10);
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(table.find(names[i]), nullptr) << names[i];
        EXPECT_EQ(table.find(names[i])->value, i * 10);
    }
    // Neither a different case nor a prefix of a stored name counts as a match.
    EXPECT_EQ(table.find("ALPHA"), nullptr);
    EXPECT_EQ(table.find("alph"), nullptr);
    EXPECT_FATAL(table.insert("gamma", 1), "Overlapped Hash table.");

    // cmcHash2 keeps objects through unique_ptr, has 1031 buckets by default and gives nullptr for
    // an absent name; a repeated name is fatal even with a null object.
    cmcHash2<std::string> objects;
    EXPECT_EQ(objects.bucketCount(), 1031);
    objects.insert("x", std::make_unique<std::string>("one"));
    EXPECT_EQ(*objects.object("x"), "one");
    EXPECT_EQ(objects.object("y"), nullptr);
    EXPECT_FATAL(objects.insert("x", nullptr), "Overlapped Hash2 table.");
}

// Each pair is checked both ways, from name to id and from id back to name.
TEST(Names, IdsOfTheFixedTables) {
    struct {
        const char* name;
        int id;
    } items[] = {
        {"CL_Null", 0},
        {"Flex0", 1},
        {"CL_Menu_File_New", 8},
        {"CallSheet", 42},
        {"CL_CloneInfo_CheckSum", 60},
        {"CL_CloneInfo_Dummy", 63},
        {"CL_PMenu_NoItem", 81},
        {"CL_FBits", 113},
        {"CL_Misc_QuarterPillar", 116},
        {"CL_Mch_No", 117},
        {"CL_Mch_AreaBit", 335},
        {"CL_CEdit", 509},
        {"CL_Maker_ClShift", 669},
        {"CL_Maker_RollStart_RX", 671},
        {"CL_Maker_mRSSISL", 779},
    };
    for (const auto& c : items) {
        EXPECT_EQ(itemIdOfName(c.name), c.id) << c.name;
        EXPECT_EQ(itemName(c.id), c.name);
    }
    EXPECT_EQ(item::CL_FBits, 113);
    EXPECT_EQ(cellTypeOfName("CT_Null"), 0);
    EXPECT_EQ(cellTypeOfName("CT_PopupMenu"), cell::CT_PopupMenu);
    EXPECT_EQ(cellTypeOfName("CT_DTMF_Rx"), 28);
    EXPECT_EQ(cellTypeName(26), "CT_Rpt");

    // Empty names give the kNoItem and kNoCellType markers instead of a fatal report.
    EXPECT_EQ(cellTypeOfName(""), kNoCellType);
    EXPECT_EQ(itemIdOfName(""), kNoItem);
    // Item ids run from 0 to 779 and cell types from 0 to 28; ids outside these ranges give an
    // empty name.
    for (int id : {-1, 780, 100000})
        EXPECT_EQ(itemName(id), "") << id;
    EXPECT_EQ(cellTypeName(29), "");
}

// Lookups are case sensitive, so "cl_null" is as unknown as a name that was never listed.
TEST(Names, UnknownNamesAreFatal) {
    EXPECT_FATAL(itemIdOfName("CL_Nothing"), "Cannot use the specified cell.\n'CL_Nothing'");
    EXPECT_FATAL(itemIdOfName("cl_null"), "Cannot use the specified cell.\n'cl_null'");
    EXPECT_FATAL(cellTypeOfName("CT_Nothing"), "Cannot use the specified category.\n'CT_Nothing'");
    // The two sets share one table, but neither lookup takes a name of the
    // other: an item id would index past the cell-type tables.
    itemIdOfName("CL_Null");
    cellTypeOfName("CT_Null");
    EXPECT_FATAL(cellTypeOfName("CL_Mch_Text"),
                 "Cannot use the specified category.\n'CL_Mch_Text'");
    EXPECT_FATAL(itemIdOfName("CT_Mch"), "Cannot use the specified cell.\n'CT_Mch'");
}

// Ids 61, 62 and 670 have names starting with "[". itemIdOfName finds them, but a cell that names
// them leaves item at kNoItem.
TEST(Names, ReservedPlacesCannotBeNamedByAnOverlay) {
    test::MemoryOverlay ovl({});
    for (int id : {61, 62, 670}) {
        const std::string name(itemName(id));
        EXPECT_EQ(name.front(), '[') << id;
        EXPECT_EQ(itemIdOfName(name), id);
        Cell cell;
        // The cell text is parsed with no extra context; the two null arguments are not used by
        // this check.
        ovl.parser.parseNextCell("{(%" + name + ")}", cell, nullptr, nullptr);
        EXPECT_EQ(cell.item, kNoItem) << name;
    }
}

// The record kind depends on the cell type and on the model family. CT_Null and kNoCellType give
// None, and types out of range, such as 30 or -1, are fatal with the number in the message.
TEST(Names, RecordKinds) {
    using F = ModelFamily;
    EXPECT_EQ(recordKindOfCellType(cell::CT_Mch, F::Pmr), RecordKind::PmrChannel);
    EXPECT_EQ(recordKindOfCellType(cell::CT_Mch_Check, F::LmrLtr), RecordKind::LmrLtrChannel);
    EXPECT_EQ(recordKindOfCellType(cell::CT_CEdit, F::Pmr), RecordKind::CharacterPattern);
    EXPECT_EQ(recordKindOfCellType(cell::CT_2Tone_Code, F::Lmr), RecordKind::TwoToneCode);
    EXPECT_EQ(recordKindOfCellType(cell::CT_UserTone, F::Lmr), RecordKind::UserTone);
    EXPECT_EQ(recordKindOfCellType(cell::CT_DTMF_Rx, F::Lmr), RecordKind::DtmfDecode);
    EXPECT_EQ(recordKindOfCellType(cell::CT_Null, F::Lmr), RecordKind::None);
    EXPECT_EQ(recordKindOfCellType(kNoCellType, F::Lmr), RecordKind::None);
    EXPECT_FATAL(recordKindOfCellType(30, F::Lmr), "Unknown Cell Category. (30)");
    EXPECT_FATAL(recordKindOfCellType(-1, F::Lmr), "Unknown Cell Category. (-1)");
}

// The checked-in table is what the generator makes of the lists.
TEST(NameSource, GeneratedFilesMatchTheLists) {
    // On failure, error holds the reason and is printed with the failed assertion.
    NameLists lists;
    std::string error;
    ASSERT_TRUE(parseNameLists(sourceFile("tools/names/items.txt"),
                               sourceFile("tools/names/cell_types.txt"), lists, error))
        << error;
    EXPECT_EQ(renderNameTable(lists), sourceFile("src/core/overlay/NameTable.cpp"));
    EXPECT_EQ(renderItemIds(lists), sourceFile("src/core/overlay/ItemIds.h"));
    // Checks that the compiled name arrays match the parsed lists entry by entry.
    for (int i = 0; i < kItemCount; ++i)
        ASSERT_EQ(lists.items[i], kItemNames[i]);
    for (int i = 0; i < kCellTypeCount; ++i)
        ASSERT_EQ(lists.cellTypes[i], kCellTypeNames[i]);
}

// Builds valid lists first: items as "id name" lines, types as "id name kind" lines with a comment
// line that must be skipped.
TEST(NameSource, RejectsFaultyLists) {
    std::string items;
    for (int i = 0; i < kItemCount; ++i)
        items += std::to_string(i) + " N" + std::to_string(i) + "\n";
    std::string types = "# comment\n";
    for (int i = 0; i < kCellTypeCount; ++i)
        types += std::to_string(i) + " T" + std::to_string(i) + " 0\n";
    NameLists lists;
    std::string error;
    ASSERT_TRUE(parseNameLists(items, types, lists, error)) << error;

    // Each case breaks one rule: the last item line is dropped, ids don't start at 0, a name
    // appears twice, a line has an extra field, a name starts with a digit, or a kind is not a
    // number. A cell type reusing the item name N5 also counts as listed twice.
    struct {
        std::string items, types;
        const char* says;
    } cases[] = {
        {items.substr(0, items.rfind("779 ")), types, "779 names"},
        {"1 N1\n", types, "found id '1'"},
        {"0 N0\n1 N0\n", types, "listed twice"},
        {"0 N0 extra\n", types, "expected 2 fields"},
        {"0 9lives\n", types, "not a usable name"},
        {items, "0 T0 many\n", "record kind"},
        {items, "0 N5 0\n", "listed twice"},
    };
    // The error text must contain the expected phrase, so a list that fails for some other reason
    // still fails the test.
    for (const auto& c : cases) {
        EXPECT_FALSE(parseNameLists(c.items, c.types, lists, error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace qx
