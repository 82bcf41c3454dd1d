// What the archive's commands rest on: the names of kept reads and of the
// versions a user asks for, the id that makes an import count once, and a
// history counting the settings each version changed.
#include "app/ArchiveCommands.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>

#include "app/ArchiveRecords.h"
#include "app/CloneCommands.h"
#include "app/Document.h"
#include "app/FileCommands.h"
#include "archive/ArchiveLocation.h"
#include "archive/SqlStore.h"
#include "common/Paths.h"
#include "image/Eeprom.h"
#include "overlay/ItemIds.h"
#include "sheets/HeadlessSheet.h"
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
        ASSERT_TRUE(named) << why;
        EXPECT_EQ(named->variant, c.variant);
        EXPECT_EQ(named->serial, c.serial);
        EXPECT_EQ(named->time, at(c.time));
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
        {"12340100482@2026-03-01T14:05", true, "12340100482", 0, "2026-03-01T14:05:00.000Z"},
        {"12340100482@2026-03-01T14:05:09Z", true, "12340100482", 0, "2026-03-01T14:05:09.000Z"},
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

TEST(ArchiveCommands, AnImportedReadsIdFollowsFromItsSerialTimeAndImage) {
    const std::vector<std::uint8_t> image(1000, 0x5A), other(1000, 0x5B);
    const ArchiveTime time = at("2026-01-02T10:11:12.000Z");
    const std::string id = importedVersionId("12340100482", time, image);
    EXPECT_EQ(id, importedVersionId("12340100482", time, image));
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab]"
                                                "[0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    const std::set<std::string> ids = {
        id, importedVersionId("12340100483", time, image),
        importedVersionId("12340100482", time + std::chrono::seconds(1), image),
        importedVersionId("12340100482", time, other)};
    EXPECT_EQ(ids.size(), 4u);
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

}  // namespace
}  // namespace qx
