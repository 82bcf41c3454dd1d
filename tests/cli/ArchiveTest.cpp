// qxr archive against an archive file of the test's own: kept reads brought
// in once, the radios and their histories, a version handed out byte for
// byte and compared, and the exit statuses a script tells failures by.
#include <gtest/gtest.h>

#include "archive/Schema.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "app/ArchiveRecords.h"
#include "app/FileCommands.h"
#include "archive/ArchiveLocation.h"
#include "archive/Schema.h"
#include "archive/SqlStore.h"
#include "archive/Store.h"
#include "cli/ExitStatus.h"
#include "image/Eeprom.h"
#include "support/Run.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using test::has;

class QxrArchive : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept reads are named in local time; UTC makes the times told the
        // times named.
        ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
        ::setenv("TZ", "UTC", 1);
        ::unsetenv("QXR_ARCHIVE");
        std::filesystem::create_directory(reads);
        std::filesystem::copy_file(test::kSample, first);
        ASSERT_EQ(
            qxr({"set", test::kSample, "comm_tot_timer=120", "mch_text@2-1=YARD", "-o", second})
                .status,
            0);
        // An older read, named by the serial number's stored form.
        std::filesystem::copy_file(test::kSample,
                                   reads + "/2026-03-03_090000_Lmr_0D9A01000244.dat");
        std::filesystem::copy_file(test::kSample, reads + "/2026-01-05_101112_Lmr.dat");
        test::writeFile(reads + "/2026-01-06_101112_Lmr_12340100499.dat", "not a clone file\n");
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("TZ");
    }
    static test::RunResult qxr(std::vector<std::string> args) {
        return test::runProgram("qxr", args);
    }

    test::TempDir dir;
    const std::string reads = dir.file("reads");
    const std::string first = reads + "/2026-01-02_101112_Lmr_12340100482.dat";
    const std::string second = reads + "/2026-02-03_090000_Lmr_12340100482.dat";
};

TEST_F(QxrArchive, ImportsOnceAndRefusesByName) {
    // Serial numbers no radio shows: a version of no radio.
    std::filesystem::copy_file(test::kSample, reads + "/2026-01-08_101112_Lmr_1234.dat");
    std::filesystem::copy_file(test::kSample, reads + "/2026-01-09_101112_Lmr_1234010048.dat");
    const auto once =
        qxr({"archive", "import", reads, reads + "/2026-01-07_101112_Lmr_12340100498.dat"});
    EXPECT_EQ(once.status, cli::kExitRefused) << once.err;
    EXPECT_TRUE(has(once.out, "imported          3\n")) << once.out;
    EXPECT_TRUE(has(once.out, "refused           5\n"));
    EXPECT_TRUE(has(once.err, "_12340100498.dat: cannot be read: No such file or directory"))
        << once.err;
    EXPECT_TRUE(has(once.err, "2026-01-05_101112_Lmr.dat: its name carries no serial number"))
        << once.err;
    EXPECT_TRUE(has(once.err, "2026-01-06_101112_Lmr_12340100499.dat: cannot be read"));
    EXPECT_TRUE(has(once.err,
                    "2026-01-08_101112_Lmr_1234.dat: '1234' is no radio's serial "
                    "number (11 digits)\n"))
        << once.err;
    EXPECT_TRUE(has(once.err, "_1234010048.dat: '1234010048' is no radio's serial number"));

    // The same reads again, also named one by one, by a bench in another
    // time zone: nothing new.
    ::setenv("TZ", "JST-9", 1);
    const auto again = qxr({"archive", "import", first, second, "--json"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(has(again.out, "\"imported\": 0,")) << again.out;
    EXPECT_TRUE(has(again.out, "\"already_there\": 2,"));
    ::setenv("TZ", "UTC", 1);

    const auto radios = qxr({"archive", "radios"});
    ASSERT_EQ(radios.status, 0) << radios.err;
    EXPECT_TRUE(has(radios.out, "12340100482  Lmr    2         2026-02-03T09:00:00.000Z  -"))
        << radios.out;
    EXPECT_TRUE(has(radios.out, "34820100580  Lmr    1")) << "the stored form shown";
    EXPECT_LT(radios.out.find("34820100580"), radios.out.find("12340100482")) << "newest first";
    const auto found = qxr({"archive", "radios", "--search", "yard", "--since", "2026-02-01"});
    EXPECT_TRUE(has(found.out, "12340100482") && !has(found.out, "34820100580")) << found.out;
    // A search longer than any text kept finds nothing, and says nothing went wrong.
    const auto long_ = qxr({"archive", "radios", "--search", std::string(50000, 'y')});
    EXPECT_EQ(long_.status, 0) << long_.err;
    EXPECT_FALSE(has(long_.out, "12340100482"));
}

TEST_F(QxrArchive, HistoryGetAndDiffOfVersions) {
    ASSERT_EQ(qxr({"archive", "import", first, second}).status, 0);

    const auto history = qxr({"archive", "history", "12340100482"});
    ASSERT_EQ(history.status, 0) << history.err;
    // The bench's time, then the archive's own when it took the version.
    const std::string arrived = "  [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]{12}Z  ";
    EXPECT_TRUE(std::regex_search(
        history.out, std::regex("\n1  2026-01-02T10:11:12\\.000Z" + arrived + "read  imported")))
        << history.out;
    EXPECT_TRUE(std::regex_search(
        history.out, std::regex("\n2  2026-02-03T09:00:00\\.000Z" + arrived + "read  imported")));
    EXPECT_TRUE(has(history.out, "12340100482.dat  -\n"));
    EXPECT_TRUE(has(history.out, "12340100482.dat  2\n")) << "two settings changed";

    // By number and by the day it was read, byte for byte the file imported.
    struct {
        std::string version;
        std::string file;
    } gets[] = {{"12340100482@1", first},
                {"12340100482@2026-01-31", first},
                {"12340100482", second},
                {"12340100482@2026-02-03T09:00:00Z", second}};
    for (const auto& g : gets) {
        SCOPED_TRACE(g.version);
        const std::string out = dir.file("got.dat");
        const auto got = qxr({"archive", "get", g.version, "-o", out});
        ASSERT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(test::readFile(out), test::readFile(g.file));
    }

    const auto diff = qxr({"archive", "diff", "12340100482@1", "12340100482@2"});
    EXPECT_EQ(diff.status, cli::kExitDiffer) << diff.err;
    EXPECT_TRUE(has(diff.out, "Name, 2-  1: MAINT 1 -> YARD")) << diff.out;
    EXPECT_TRUE(has(diff.out, "Time-out timer (s): 180.000 -> 120.000"));
    // A file beside a version, as qxr diff compares two files.
    const auto same = qxr({"archive", "diff", first, "12340100482@1", "--tsv"});
    EXPECT_EQ(same.status, 0) << same.out << same.err;
    EXPECT_EQ(qxr({"archive", "diff", "12340100482@1", second, "--json"}).out,
              qxr({"diff", first, second, "--json"}).out);
}

// A time given to the second (or minute) takes in the whole of it: a version
// recorded within that second is at or before it.
TEST_F(QxrArchive, AVersionIsFoundByTheSecondItWasRecordedIn) {
    cmcEeprom memory;
    ASSERT_EQ(openCloneFile(first, memory, false), 0);
    Version v = versionOfMemory(VersionKind::Read, "12340100777", memory);
    v.time = *parseArchiveTime("2026-03-14T11:56:59.979Z");
    stampHere(v);
    {
        auto opened = openStore(ArchiveLocation::sqliteFile(defaultArchivePath()));
        ASSERT_TRUE(opened) << opened.status.message;
        ASSERT_TRUE(opened.value->record(v));
    }
    const std::string out = dir.file("got.dat");
    struct {
        std::string at;
        int status;
    } cases[] = {
        {"2026-03-14T11:56:59", 0},
        {"2026-03-14T11:56:59Z", 0},
        {"2026-03-14T11:56", 0},
        {"2026-03-14T11:56:59.979Z", 0},
        {"2026-03-14T11:56:59.978Z", cli::kExitNoInput},
        {"2026-03-14T11:56:58", cli::kExitNoInput},
        {"2026-03-14T11:55", cli::kExitNoInput},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        const auto got = qxr({"archive", "get", "12340100777@" + c.at, "-o", out, "--json"});
        EXPECT_EQ(got.status, c.status) << got.err;
        EXPECT_EQ(has(got.out, "\"time\": \"2026-03-14T11:56:59.979Z\""), c.status == 0) << got.out;
    }
}

TEST_F(QxrArchive, ADamagedImageIsReportedAndNeverHandedOut) {
    ASSERT_EQ(qxr({"archive", "import", first, second}).status, 0);
    {
        auto opened = openStore(ArchiveLocation::sqliteFile(defaultArchivePath()));
        ASSERT_TRUE(opened) << opened.status.message;
        const std::string sha = opened.value->history("12340100482").value.at(0).sha256;
        const std::vector<std::uint8_t> junk(20, 0x28);
        dynamic_cast<SqlStore&>(*opened.value)
            .connection()
            .execute("UPDATE images SET zstd = $1 WHERE sha256 = $2",
                     {SqlBytes{junk.data(), junk.size()}, sha});
    }
    const std::string out = dir.file("got.dat");
    const auto got = qxr({"archive", "get", "12340100482@1", "-o", out});
    EXPECT_EQ(got.status, cli::kExitRefused);
    EXPECT_TRUE(has(got.err, "damaged")) << got.err;
    EXPECT_FALSE(std::filesystem::exists(out));

    const auto history = qxr({"archive", "history", "12340100482"});
    EXPECT_EQ(history.status, cli::kExitRefused);
    EXPECT_TRUE(has(history.out, "12340100482.dat  damaged\n")) << history.out;
    EXPECT_TRUE(has(history.out, "12340100482.dat  -\n")) << "nothing to compare with";
    EXPECT_EQ(qxr({"archive", "get", "12340100482@2", "-o", out}).status, 0);
}

TEST_F(QxrArchive, ARadioWithoutSerialIsListedByItsPortAndId) {
    cmcEeprom memory;
    ASSERT_EQ(openCloneFile(first, memory, false), 0);
    Version v = versionOfMemory(VersionKind::Read, "", memory);
    v.port = "usb-Adapter_A1-if00-port0";
    stampHere(v);
    {
        auto opened = openStore(ArchiveLocation::sqliteFile(defaultArchivePath()));
        ASSERT_TRUE(opened) << opened.status.message;
        ASSERT_TRUE(opened.value->record(v));
    }
    const auto radios = qxr({"archive", "radios"});
    EXPECT_TRUE(has(radios.out, "no serial " + v.id + "  Lmr")) << radios.out;
    EXPECT_TRUE(has(radios.out, "usb-Adapter_A1-if00-port0\n"));
    const auto history = qxr({"archive", "history", v.id});
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_TRUE(has(history.out, "\n1  ")) << history.out;
}

TEST_F(QxrArchive, ExitStatusesOfWhatIsMissingOrUnreachable) {
    ASSERT_EQ(qxr({"archive", "import", first}).status, 0);
    const std::string noServer = "postgresql:///archive?host=" + dir.file("no-server");
    const std::string none = "sqlite:" + dir.file("none.sqlite");
    struct {
        std::vector<std::string> args;
        int status;
        std::string told;
    } cases[] = {
        {{"archive", "history", "99999999999"}, cli::kExitNoInput, "no radio 99999999999"},
        {{"archive", "get", "12340100482@7", "-o", dir.file("x.dat")},
         cli::kExitNoInput,
         "no version 7"},
        {{"archive", "get", "12340100482@2025-12-31", "-o", dir.file("x.dat")},
         cli::kExitNoInput,
         ""},
        {{"archive", "get", "12340100482@yesterday", "-o", dir.file("x.dat")},
         cli::kExitUsage,
         "neither a version number nor a date"},
        {{"archive", "radios", "--archive", noServer}, cli::kExitUnavailable, "cannot reach"},
        {{"archive", "import", first, "--archive", noServer}, cli::kExitUnavailable, ""},
        {{"archive", "radios", "--archive", "postgresql://u:secret@host/db"},
         cli::kExitUsage,
         "password"},
        {{"archive", "nothing"}, cli::kExitUsage, "one of radios history get"},
        // Reading names a file that is not there rather than making it.
        {{"archive", "radios", "--archive", none}, cli::kExitNoInput, "no archive at"},
        {{"archive", "history", "12340100482", "--archive", none}, cli::kExitNoInput, "no such"},
        {{"archive", "get", "12340100482", "-o", dir.file("x.dat"), "--archive", none},
         cli::kExitNoInput,
         "no archive at"},
        {{"jobs", "list", "--archive", none}, cli::kExitNoInput, "no archive at"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += " " + a;
        SCOPED_TRACE(line);
        const auto start = std::chrono::steady_clock::now();
        const auto r = qxr(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(has(r.err, c.told)) << r.err;
        EXPECT_FALSE(has(r.err + r.out, "secret"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10))
            << "fails fast";
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.dat"))) << "nothing handed out";
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.sqlite"))) << "no archive made";
}

TEST_F(QxrArchive, InitTellsTheSchemaAndPrintsTheServersSql) {
    const std::string file = dir.file("fresh.sqlite");
    const auto init = qxr({"archive", "init", "--archive", "sqlite:" + file});
    EXPECT_EQ(init.status, 0) << init.err;
    EXPECT_TRUE(has(init.out, "schema            " + std::to_string(kSchemaVersion) + "\n"))
        << init.out;
    EXPECT_TRUE(std::filesystem::exists(file));

    const std::string untouched = dir.file("untouched.sqlite");
    const auto sql = qxr({"archive", "init", "--print-sql", "--archive", "sqlite:" + untouched});
    EXPECT_EQ(sql.status, 0);
    EXPECT_TRUE(has(sql.out, "CREATE TABLE")) << sql.out;
    EXPECT_FALSE(std::filesystem::exists(untouched));

    const auto sync = qxr({"archive", "sync", "--archive", "sqlite:" + file});
    EXPECT_EQ(sync.status, 0) << sync.err;
    EXPECT_TRUE(has(sync.out, "sent              0\n")) << sync.out;
}

}  // namespace
}  // namespace qx
