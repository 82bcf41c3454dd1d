// qxr archive sync: the bench's spool sent to the archive the user names,
// and only what was meant for it; what waits for other archives told.
#include <gtest/gtest.h>

#include <cstdlib>

#include "archive/ArchiveLocation.h"
#include "archive/Spool.h"
#include "archive/SqliteStore.h"
#include "archive/Store.h"
#include "support/Run.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using test::has;

class QxrArchiveSync : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
        ::unsetenv("QXR_ARCHIVE");
    }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    static test::RunResult qxr(std::vector<std::string> args) {
        return test::runProgram("qxr", args);
    }
    static Version read(const std::string& serial, std::uint8_t fill) {
        Version v;
        v.serial = serial;
        v.image = std::vector<std::uint8_t>(256, fill);
        stampHere(v);
        return v;
    }

    test::TempDir dir;
    const ArchiveLocation here = ArchiveLocation::sqliteFile(dir.file("here.sqlite"));
    const ArchiveLocation there = ArchiveLocation::sqliteFile(dir.file("there.sqlite"));
};

TEST_F(QxrArchiveSync, SendsTheNamedArchivesRecordsAndTellsWhatWaitsForOthers) {
    // A spool an earlier version kept: the archive's own tables, for no
    // archive in particular.
    const Version earlier = read("12340100482", 1);
    {
        auto old = SqliteStore::open(defaultSpoolPath());
        ASSERT_TRUE(old) << old.status.message;
        ASSERT_TRUE(old.value->record(earlier));
        old.value->connection().script("CREATE TABLE spool_sent (id TEXT PRIMARY KEY)");
    }
    const Version forHere = read("12340100483", 2), forThere = read("12340100484", 3);
    ASSERT_TRUE(Spool(defaultSpoolPath(), here).add(forHere).value);
    ASSERT_TRUE(Spool(defaultSpoolPath(), there).add(forThere).value);

    const auto sync = qxr({"archive", "sync", "--archive", "sqlite:" + here.target()});
    EXPECT_EQ(sync.status, 0) << sync.err;
    EXPECT_TRUE(has(sync.out, "unnamed before    1 (spooled by an earlier version")) << sync.out;
    EXPECT_TRUE(has(sync.out, "sent              2\n")) << sync.out;
    EXPECT_TRUE(has(sync.out, "waiting           1 record for " + there.describe() + "\n"))
        << sync.out;
    EXPECT_TRUE(has(sync.err, "qxr archive sync --archive LOCATION sends them there")) << sync.err;
    auto store = openStore(here, OpenFor::Reading);
    ASSERT_TRUE(store) << store.status.message;
    EXPECT_EQ(store.value->radios({}).value.size(), 2u);
    EXPECT_TRUE(store.value->history(forThere.serial).value.empty());

    const auto other = qxr({"archive", "sync", "--archive", "sqlite:" + there.target(), "--json"});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_TRUE(has(other.out, "\"sent\": 1,")) << other.out;
    EXPECT_TRUE(has(other.out, "\"waiting_elsewhere\": []")) << other.out;
    EXPECT_TRUE(other.err.empty()) << other.err;
}

}  // namespace
}  // namespace qx
