// What the archive's commands rest on: the names of kept reads and of the
// versions a user asks for, the id that makes an import count once, and a
// history counting the settings each version changed.
#include "app/ArchiveCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <regex>
#include <set>

#include "app/ArchiveRecords.h"
#include "app/CloneCommands.h"
#include "app/Document.h"
#include "app/FileCommands.h"
#include "app/ImageCompare.h"
#include "archive/ArchiveLocation.h"
#include "archive/SqlStore.h"
#include "common/Paths.h"
#include "formats/CellContext.h"
#include "image/Banks.h"
#include "image/Eeprom.h"
#include "items/ChannelBanks.h"
#include "overlay/ItemIds.h"
#include "overlay/Names.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/RepeaterSet.h"
#include "support/Run.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

ArchiveTime at(const std::string& text) {
    return *parseArchiveTime(text);
}

TEST(ArchiveCommands, KeptReadNamesGiveTimeVariantAndSerial) {
    ::setenv("TZ", "UTC", 1);
    struct {
        std::string name;
        std::string variant, serial, time;  // serial empty: refused
    } cases[] = {
        {"2026-01-02_101112_Lmr_12340100482.dat", "Lmr", "12340100482", "2026-01-02T10:11:12.000Z"},
        {"2026-01-02_101112_Pmr_Mob_12340100482.dat", "Pmr_Mob", "12340100482",
         "2026-01-02T10:11:12.000Z"},
        // Kept by earlier versions under the stored form.
        {"2026-03-03_090000_Lmr_0D9A01000244.dat", "Lmr", "34820100580",
         "2026-03-03T09:00:00.000Z"},
        {"2026-01-02_101112_Lmr.dat", "", "", ""},
        {"2026-01-02_101112_Pmr_Mob.dat", "", "", ""},
        // No serial number a radio shows: the version would be of no radio.
        {"2026-01-02_101112_Lmr_1.dat", "", "", ""},
        {"2026-01-02_101112_Lmr_1234010048.dat", "", "", ""},
        {"2026-01-02_101112_Lmr_12340100482X.dat", "", "", ""},
        {"2026-01-02_101112_Lmr_0D9A0100024G.dat", "", "", ""},
        {"radio.dat", "", "", ""},
        {"2026-02-30_101112_Lmr_12340100482.dat", "", "", ""},
        {"2026-01-02_101112_Lmr_12340100482.csv", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const auto named = parseKeptReadName(c.name, &why);
        if (c.serial.empty()) {
            EXPECT_FALSE(named);
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(serialNumberRefusal(c.serial), "");
        ASSERT_TRUE(named) << why;
        EXPECT_EQ(named->variant, c.variant);
        EXPECT_EQ(named->serial, c.serial);
        EXPECT_EQ(named->time, at(c.time));
        EXPECT_EQ(named->namedTime, c.name.substr(0, 17));
    }
    // The names the reads folder is given read back as what they were given.
    test::TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    for (const ModelKind kind : allModelKinds()) {
        SCOPED_TRACE(kindShortName(kind));
        const ArchiveTime before = std::chrono::floor<std::chrono::seconds>(archiveNow());
        const std::string made = fileNameOf(readBackupPath(kind, "12340100482"));
        const auto named = parseKeptReadName(made, nullptr);
        ASSERT_TRUE(named) << made;
        EXPECT_EQ(named->variant, kindShortName(kind));
        EXPECT_EQ(named->serial, "12340100482");
        EXPECT_GE(named->time, before);
        EXPECT_LE(named->time, archiveNow());
    }
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("TZ");
    EXPECT_EQ(serialNumberRefusal("1"), "'1' is no radio's serial number (11 digits)");
}

// "At or before" a time takes in the whole of it; "since" starts at its
// first moment; the archive's own form is exact either way.
TEST(ArchiveCommands, AGivenTimeNamesTheWholeOfIt) {
    struct {
        std::string given, first, last;
    } cases[] = {
        {"2026-03-14", "2026-03-14T00:00:00.000Z", "2026-03-14T23:59:59.999Z"},
        {"2026-03-14T11:56", "2026-03-14T11:56:00.000Z", "2026-03-14T11:56:59.999Z"},
        {"2026-03-14 11:56Z", "2026-03-14T11:56:00.000Z", "2026-03-14T11:56:59.999Z"},
        {"2026-03-14T11:56:59", "2026-03-14T11:56:59.000Z", "2026-03-14T11:56:59.999Z"},
        {"2026-03-14T11:56:59Z", "2026-03-14T11:56:59.000Z", "2026-03-14T11:56:59.999Z"},
        {"2026-12-31T23:59:59", "2026-12-31T23:59:59.000Z", "2026-12-31T23:59:59.999Z"},
        {"2026-03-14T11:56:59.979Z", "2026-03-14T11:56:59.979Z", "2026-03-14T11:56:59.979Z"},
        {"2026-03-14T11:56:59.000Z", "2026-03-14T11:56:59.000Z", "2026-03-14T11:56:59.000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(parseGivenTime(c.given), at(c.first));
        EXPECT_EQ(parseGivenTime(c.given, true), at(c.last));
    }
    for (const char* wrong : {"2026-03-14T11:56:5", "2026-03-14T24:00", "2026-02-30", "14:05"})
        EXPECT_FALSE(parseGivenTime(wrong)) << wrong;
}

TEST(ArchiveCommands, VersionsAreAskedForByNumberOrTime) {
    struct {
        std::string text;
        bool ok;
        std::string radio;
        int number;
        std::string atOrBefore;  // empty: none
    } cases[] = {
        {"12340100482", true, "12340100482", 0, ""},
        {"12340100482@3", true, "12340100482", 3, ""},
        // A date is the whole of that day.
        {"12340100482@2026-03-01", true, "12340100482", 0, "2026-03-01T23:59:59.999Z"},
        {"12340100482@2026-03-01T14:05", true, "12340100482", 0, "2026-03-01T14:05:59.999Z"},
        {"12340100482@2026-03-01T14:05:09Z", true, "12340100482", 0, "2026-03-01T14:05:09.999Z"},
        {"12340100482@2026-03-01T14:05:09.250Z", true, "12340100482", 0,
         "2026-03-01T14:05:09.250Z"},
        {"12340100482@0", false, "", 0, ""},
        {"12340100482@2026-13-01", false, "", 0, ""},
        {"12340100482@today", false, "", 0, ""},
        {"@3", false, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        const auto wanted = parseVersionWanted(c.text, &why);
        ASSERT_EQ(bool(wanted), c.ok) << why;
        if (!wanted) continue;
        EXPECT_EQ(wanted->radio, c.radio);
        EXPECT_EQ(wanted->number, c.number);
        EXPECT_EQ(wanted->atOrBefore,
                  c.atOrBefore.empty() ? std::nullopt : std::optional(at(c.atOrBefore)));
    }
}

TEST(ArchiveCommands, AnImportedReadsIdFollowsFromItsSerialNamedTimeAndImage) {
    const std::vector<std::uint8_t> image(1000, 0x5A), other(1000, 0x5B);
    const std::string named = "2026-01-02_101112";
    const std::string id = importedVersionId("12340100482", named, image);
    EXPECT_EQ(id, importedVersionId("12340100482", named, image));
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab]"
                                                "[0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    const std::set<std::string> ids = {id, importedVersionId("12340100483", named, image),
                                       importedVersionId("12340100482", "2026-01-02_101113", image),
                                       importedVersionId("12340100482", named, other)};
    EXPECT_EQ(ids.size(), 4u);
}

// The same kept read brought in by benches in two time zones is one version,
// of the time the first bench took the name for.
TEST(ArchiveCommands, AKeptReadIsOneVersionInEveryTimeZone) {
    test::TempDir dir;
    const std::string read = dir.file("2026-01-02_101112_Lmr_12340100482.dat");
    ASSERT_TRUE(std::filesystem::copy_file(test::kSample, read));
    auto opened = openStore(ArchiveLocation::sqliteFile(dir.file("archive.sqlite")));
    ASSERT_TRUE(opened) << opened.status.message;
    const auto importIn = [&](const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        const ImportCount count = importKeptReads(*opened.value, {read});
        ::unsetenv("TZ");
        ::tzset();
        return count;
    };
    const ImportCount first = importIn("CST6");
    EXPECT_EQ(first.imported, 1);
    EXPECT_TRUE(first.refused.empty());
    for (const char* zone : {"UTC0", "JST-9", "CST6"}) {
        SCOPED_TRACE(zone);
        const ImportCount again = importIn(zone);
        EXPECT_EQ(again.imported, 0);
        EXPECT_EQ(again.alreadyThere, 1);
    }
    const auto history = opened.value->history("12340100482");
    ASSERT_EQ(history.value.size(), 1u);
    EXPECT_EQ(history.value[0].time, at("2026-01-02T16:11:12.000Z"));
}

// A file whose name names no radio is refused by name, and the reads beside
// it still go in.
TEST(ArchiveCommands, AReadOfNoRadiosSerialIsRefusedByName) {
    test::TempDir dir;
    for (const char* name : {"2026-01-02_101112_Lmr_12340100482.dat", "2026-01-03_101112_Lmr_1.dat",
                             "2026-01-04_101112_Lmr_1234010048.dat"})
        ASSERT_TRUE(std::filesystem::copy_file(test::kSample, dir.file(name)));
    auto opened = openStore(ArchiveLocation::sqliteFile(dir.file("archive.sqlite")));
    ASSERT_TRUE(opened) << opened.status.message;
    const ImportCount count = importKeptReads(*opened.value, {dir.path()});
    EXPECT_EQ(count.imported, 1);
    ASSERT_EQ(count.refused.size(), 2u);
    EXPECT_EQ(count.refused[0].path, dir.file("2026-01-03_101112_Lmr_1.dat"));
    EXPECT_EQ(count.refused[0].reason, "'1' is no radio's serial number (11 digits)");
    EXPECT_EQ(count.refused[1].reason, "'1234010048' is no radio's serial number (11 digits)");
    const auto radios = opened.value->radios({});
    ASSERT_EQ(radios.value.size(), 1u);
    EXPECT_EQ(radios.value[0].serial, "12340100482");
}

// Versions A, B, A, B of one radio, B with one setting changed: each compared
// with the one before, each image opened once.
TEST(ArchiveCommands, HistoryCountsTheSettingsEachVersionChanged) {
    test::TempDir dir;
    auto opened = openStore(ArchiveLocation::sqliteFile(dir.file("archive.sqlite")));
    ASSERT_TRUE(opened) << opened.status.message;
    Store& store = *opened.value;

    test::TestDocument edited;
    ASSERT_TRUE(edited.doc.open(test::kSample));
    ASSERT_TRUE(typeIntoCell(edited.doc.cells(),
                             CellRef::temporary(kTitleCellType, item::CL_Comm_Tot_Timer, 0), "120")
                    .taken);
    ASSERT_TRUE(edited.doc.save(dir.file("edited.dat")));
    cmcEeprom a, b;
    ASSERT_EQ(openCloneFile(test::kSample, a, false), 0);
    ASSERT_EQ(openCloneFile(dir.file("edited.dat"), b, false), 0);
    const char* times[] = {"2026-01-01T00:00:00.000Z", "2026-01-02T00:00:00.000Z",
                           "2026-01-03T00:00:00.000Z", "2026-01-04T00:00:00.000Z"};
    for (int i = 0; i < 4; ++i) {
        Version v = versionOfMemory(VersionKind::Read, "12340100482", i % 2 ? b : a);
        v.time = at(times[i]);
        stampHere(v);
        ASSERT_TRUE(store.record(v));
    }

    test::TestDocument base;
    int made = 0;
    const auto history = historyWithChanges(store, "12340100482", [&] {
        ++made;
        return std::make_unique<Document>(base.texts, base.screen, base.settings);
    });
    ASSERT_TRUE(history) << history.status.message;
    std::vector<int> changes;
    for (const HistoryLine& line : history.value)
        changes.push_back(line.changes);
    EXPECT_EQ(changes, (std::vector<int>{-1, 1, 1, 1}));
    EXPECT_EQ(made, 2);

    EXPECT_EQ(historyWithChanges(store, "99999999999", nullptr).status.failure,
              ArchiveFailure::NotFound);
}

// A history counts for each pair of versions what comparing the two
// setting by setting counts, without comparing every setting: varied pairs
// of every variant, both ways. A value of every cell of every sheet changed,
// channels and repeaters added (those after them move), and bytes of the
// memory changed at random.
class HistoryCounts : public ::testing::Test {
protected:
    void expectCountedAlike(Document& x, Document& y, const std::string& what) {
        const ImageComparison c = compareImages(x, y);
        const int counted = counter.count(x, y);
        if (counted == int(c.differences.size())) return;
        std::string told;
        for (const SettingDifference& d : c.differences)
            told += "\n  " + d.sheet + " " + d.item + ": " + d.before + " -> " + d.after;
        ADD_FAILURE() << kindShortName(x.kind()) << " " << what << ": counted " << counted << " of "
                      << c.differences.size() << told;
    }
    void bothWays(const std::string& what) {
        expectCountedAlike(a, b, what);
        expectCountedAlike(b, a, what + " back");
    }
    void fromA() {
        b.changeModel(a.kind(), false);
        b.image().copyFrom(a.image());
    }

    // Types `text` into the cell of `item` of record `record` of `bank` (a
    // channel bank, or with `repeater` a repeater group).
    static bool type(Document& doc, int item, int record, int bank, const std::string& text,
                     bool repeater = false) {
        repeater ? doc.openGroup(bank) : doc.openBank(bank);
        const int cellType = repeater ? int(cell::CT_Rpt) : int(cell::CT_Mch);
        return typeIntoCell(doc.cells(), CellRef::temporary(cellType, item, record, bank), text)
            .taken;
    }
    static bool add(Document& doc, int bank, int n, bool repeater = false) {
        const RecordRange range =
            repeater ? repeaterGroupRange(doc.image(), bank) : bankRange(doc.image(), bank);
        char frequency[32];
        std::snprintf(frequency, sizeof frequency, "%.5f", (repeater ? 451.0 : 150.0) + n / 80.0);
        return type(doc, repeater ? item::CL_Rpt_FreqR : item::CL_Mch_FreqR,
                    range.first + range.count, bank, frequency, repeater);
    }

    // A value of every cell the sheets show (of the channel sheet alone with
    // `channelsOnly`): of the second channel of bank 1 and the second
    // repeater of group 1 on their sheets. Two dozen changed at a time make a
    // pair: a cell that shows a byte changed there is counted there.
    void everyCell(bool channelsOnly) {
        int changed = 0;
        std::string what;
        const auto compare = [&] {
            if (changed > 0) bothWays(what);
            changed = 0;
            what.clear();
            fromA();
        };
        fromA();
        for (const Document::OpenableSheet& s : a.openableSheets(false)) {
            const bool channels = s.sheet.sheetKind() == SheetKind::Channel;
            if (channelsOnly && !channels) continue;
            const bool repeaters = s.sheet.key == RepeaterSet::kLayout;
            const SheetDescriptor d =
                channels ? parseSheetDescriptor("[" + s.sheet.kind + "]" + s.sheet.key) : s.sheet;
            const SheetLayout layout = a.buildSheet(d, 1);
            const int record = channels    ? bankRange(a.image(), 1).first + 1
                               : repeaters ? repeaterGroupRange(a.image(), 1).first + 1
                                           : -1;
            std::set<int> items;
            for (int r = 0; r < layout.rowCount(); ++r)
                for (int c = 0; c < layout.colCount(); ++c) {
                    const Cell& cell = layout.cell(c, r);
                    if (cell.item < 0 || cell.item >= kNoItem || !cell.selectable()) continue;
                    if (record >= 0 && cell.index != record) continue;
                    if (!items.insert(cell.item).second) continue;
                    const CellRef ref = CellRef::in(layout, cell);
                    for (const char* typed : {"", "7", "AB"}) {
                        const cmcEeprom before = b.image();
                        channels ? b.openBank(1) : b.openGroup(1);
                        ItemAnswer answer;
                        if (*typed)
                            typeIntoCell(b.cells(), ref, typed);
                        else
                            b.cells().event(ref, ItemEvent::key(kKeySpace), answer);
                        if (b.image().equals(before)) continue;
                        what += " " + s.sheet.key + " " + std::string(itemName(cell.item));
                        if (++changed == 24) compare();
                        break;
                    }
                }
        }
        compare();
    }

    test::TestDocument base;
    Document& a = base.doc;
    Document b{base.texts, base.screen, base.settings};
    SettingChangeCounter counter;
};

TEST_F(HistoryCounts, AsTheComparisonOfTheTwoVersionsCounts) {
    test::TempDir dir;
    for (const ModelKind kind : allModelKinds()) {
        SCOPED_TRACE(kindShortName(kind));
        if (kind == ModelKind::Lmr)
            ASSERT_TRUE(a.open(test::kSample));
        else
            a.newImage(kind);
        for (int n = 0; n < 12; ++n)
            add(a, n % 3, n);
        for (int n = 0; n < 6; ++n)
            add(a, n % 2, n, true);
        // A mobile set lays its channels out otherwise; its other sheets, and
        // its records, are the hand-held's.
        everyCell(isMobile(kind));
        if (isMobile(kind)) continue;

        // A channel in another scan list: its bits beside the records alone.
        fromA();
        ASSERT_TRUE(type(b, item::CL_Mch_Scan_Zeph, bankRange(a.image(), 1).first + 1, 1, "1 3"));
        bothWays("scan lists of a channel");

        for (int bank : {0, 1}) {
            fromA();
            ASSERT_TRUE(add(b, bank, 99));
            bothWays("channel added to bank " + std::to_string(bank));
            fromA();
            if (!add(b, bank, 99, true)) continue;
            bothWays("repeater added to group " + std::to_string(bank));
        }

        ASSERT_TRUE(a.saveSnapshot(dir.file("a.dat")));
        cmcEeprom memory;
        ASSERT_EQ(openCloneFile(dir.file("a.dat"), memory, false), 0);
        const std::vector<std::uint8_t> kept = keptMemory(memory);
        a.openMemory(kept, "a");
        std::mt19937 random(unsigned(numberOf(kind)));
        for (int t = 0; t < 6; ++t) {
            std::vector<std::uint8_t> changed = kept;
            for (int k = int(random() % (t % 2 ? 4 : 40)); k >= 0; --k)
                changed[random() % changed.size()] = std::uint8_t(random());
            b.openMemory(changed, "b");
            if (b.kind() == a.kind()) bothWays("random bytes " + std::to_string(t));
        }
    }
}

}  // namespace
}  // namespace qx
