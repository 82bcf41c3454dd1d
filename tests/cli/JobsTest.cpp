// qxr jobs against an archive file of the test's own: a fleet table queued
// one job a radio, refused whole when any row cannot be a job, listed and
// cancelled.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/ArchiveRecords.h"
#include "app/FileCommands.h"
#include "archive/ArchiveLocation.h"
#include "archive/Store.h"
#include "cli/ExitStatus.h"
#include "support/ArchiveRecords.h"
#include "support/Run.h"
#include "support/TempDir.h"

namespace qx {
namespace {

using test::has;

// Gives each test its own temporary folder and SQLite archive. QXR_ARCHIVE points every qxr the
// test starts at that archive.
class QxrJobs : public ::testing::Test {
protected:
    // Runs after the members are built, so archive already holds its path.
    void SetUp() override { ::setenv("QXR_ARCHIVE", ("sqlite:" + archive).c_str(), 1); }
    void TearDown() override { ::unsetenv("QXR_ARCHIVE"); }
    static test::RunResult qxr(std::vector<std::string> args) {
        return test::runProgram("qxr", args);
    }
    // Overwrites fleet.csv on each call and queues jobs from it with the sample image as template.
    test::RunResult add(const std::string& table) {
        test::writeFile(dir.file("fleet.csv"), table);
        return qxr({"jobs", "add", test::kSample, "--table", dir.file("fleet.csv")});
    }
    // Opens the archive directly and returns every job (empty filter). If the open fails, it
    // records a failure and returns an empty list.
    std::vector<Job> stored() {
        auto store = openStore(ArchiveLocation::sqliteFile(archive));
        EXPECT_TRUE(store) << store.status.message;
        return store ? store.value->jobs({}).value : std::vector<Job>{};
    }

    // dir must come before archive, whose initializer calls dir.file.
    test::TempDir dir;
    const std::string archive = dir.file("archive.sqlite");
};

TEST_F(QxrJobs, ATableIsQueuedOneJobARadioOrNotAtAll) {
    struct Refusal {
        const char* table;
        const char* why;
    };
    // Each table must be refused whole, even where its first rows would be valid jobs.
    const Refusal refusals[] = {
        {"serial,mch_text@0\n12340100482,ALPHA\n*,BRAVO\n",
         "line 3, column 1 (serial): a * row has no radio to wait for"},
        {"serial,mch_text@0,no_such_item\n12340100482,ALPHA,1\n12340100483,BRAVO,\n",
         "line 2, column 3 (no_such_item)"},
        {"serial,mch_text@0\n", "the table has no row"},
        // A job no radio can take.
        {"serial,mch_text@0\n12340100482,ALPHA\n1234,BRAVO\n",
         "line 3, column 1 (serial): '1234' is no radio's serial number (11 digits): no bench "
         "could ever take its job"},
        {"serial,mch_text@0\n0D9A01000244,ALPHA\n", "line 2, column 1 (serial): '0D9A01000244'"},
    };
    for (const Refusal& r : refusals) {
        const auto refused = add(r.table);
        EXPECT_EQ(refused.status, cli::kExitRefused) << r.table;
        EXPECT_TRUE(has(refused.err, r.why)) << refused.err;
        EXPECT_TRUE(has(refused.err, "no job was queued")) << refused.err;
    }
    // Not one job from the refused tables reached the archive.
    EXPECT_TRUE(stored().empty());

    // Each job carries its row as the fleet write would type it: the running
    // count of a row is its place in the table, not in the job's.
    const auto queued =
        add("serial,mch_text@0\r\n12340100482,ALPHA\r\n# spare\r\n"
            "12340100483,\"UNIT {n:02}, \"\"B\"\"\"\r\n");
    ASSERT_EQ(queued.status, 0) << queued.err;
    // The `# spare` line is skipped, so two rows give two jobs.
    EXPECT_TRUE(has(queued.out, "queued            2\n")) << queued.out;
    const std::vector<Job> jobs = stored();
    ASSERT_EQ(jobs.size(), 2u);
    // The store lists the 12340100483 job first, so jobs[1] is the ALPHA row.
    EXPECT_EQ(jobs[1].serial, "12340100482");
    EXPECT_EQ(jobs[1].line, 2);
    // The job's table is the header plus its own row, with CRLF turned into LF.
    EXPECT_EQ(jobs[1].tableText, "serial,mch_text@0\n12340100482,ALPHA");
    EXPECT_EQ(jobs[1].templateName, "sample.dat");
    EXPECT_EQ(jobs[0].line, 4);
    // The row is the second data row, so {n:02} becomes 02, and the quoted field keeps its doubled
    // quotes.
    EXPECT_EQ(jobs[0].tableText, "serial,mch_text@0\n12340100483,\"UNIT 02, \"\"B\"\"\"");

    // One radio already waiting refuses the whole table, so 12340100999 is not queued either.
    const auto again = add("serial,mch_text@0\n12340100999,ZULU\n12340100483,BRAVO\n");
    EXPECT_EQ(again.status, cli::kExitRefused);
    EXPECT_TRUE(has(again.err, "radio 12340100483 has a job waiting already")) << again.err;
    EXPECT_EQ(stored().size(), 2u);

    // One radio cancels and one has no job: the cancel still happens, and the status is
    // kExitNoInput.
    const auto cancelled = qxr({"jobs", "cancel", "12340100483", "12340100777"});
    EXPECT_EQ(cancelled.status, cli::kExitNoInput);
    EXPECT_TRUE(has(cancelled.out, "cancelled         1\n")) << cancelled.out;
    EXPECT_TRUE(has(cancelled.err, "radio 12340100777 has no waiting job")) << cancelled.err;
    // Once its job is cancelled, the radio can be queued again.
    ASSERT_EQ(add("serial,mch_text@0\n12340100483,BRAVO\n").status, 0);

    const auto list = qxr({"jobs", "list"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(has(list.out, "serial       state      template    line  bench  queued"))
        << list.out;
    // A cancelled job stays in the list, with '-' in the bench column.
    EXPECT_TRUE(has(list.out, "12340100483  cancelled  sample.dat  4     -")) << list.out;
    const auto waiting = qxr({"jobs", "list", "--state", "waiting", "--json"});
    ASSERT_EQ(waiting.status, 0) << waiting.err;
    EXPECT_TRUE(has(waiting.out, "\"state\": \"waiting\"")) << waiting.out;
    EXPECT_FALSE(has(waiting.out, "\"cancelled\"")) << waiting.out;
    // An unknown state is a usage error.
    EXPECT_EQ(qxr({"jobs", "list", "--state", "lost"}).status, cli::kExitUsage);
}

// A job a bench took and never ended (the bench is gone) cannot be
// cancelled until it is released; the release is recorded and listed.
TEST_F(QxrJobs, AJobLeftTakenIsReleasedThenCancelled) {
    ASSERT_EQ(add("serial,mch_text@0\n12340100483,BRAVO\n").status, 0);
    {
        auto store = openStore(ArchiveLocation::sqliteFile(archive));
        ASSERT_TRUE(store) << store.status.message;
        // Marks the job taken by bench-B. The block closes the store before qxr runs.
        ASSERT_TRUE(store.value->takeJob("12340100483", "bench-B").value.job);
    }
    const auto refused = qxr({"jobs", "cancel", "12340100483"});
    // A job a bench holds refuses cancel with kExitHeld, not kExitRefused.
    EXPECT_EQ(refused.status, cli::kExitHeld);
    EXPECT_TRUE(has(refused.err, "radio 12340100483's job is taken by bench bench-B at "))
        << refused.err;
    EXPECT_TRUE(has(refused.err,
                    "release it first with `qxr jobs release 12340100483` if that "
                    "bench is gone"))
        << refused.err;

    const auto released =
        qxr({"jobs", "release", "12340100483", "12340100777", "--why", "bench B burnt out"});
    // One radio released and one with nothing to release give kExitNoInput.
    EXPECT_EQ(released.status, cli::kExitNoInput);
    EXPECT_TRUE(has(released.out, "released          1\n")) << released.out;
    EXPECT_TRUE(has(released.err, "radio 12340100777 has no job a bench holds")) << released.err;
    const auto list = qxr({"jobs", "list"});
    EXPECT_TRUE(has(list.out, "waiting")) << list.out;
    // The release records who and where, from the program's own userName and benchName.
    EXPECT_TRUE(has(list.out, "released by " + userName() + " on " + benchName() + " at "))
        << list.out;
    EXPECT_TRUE(has(list.out, ": bench B burnt out; waiting to be written again")) << list.out;
    const auto json = qxr({"jobs", "list", "--json"});
    EXPECT_TRUE(has(json.out, "\"why\": \"bench B burnt out\"")) << json.out;

    // After the release the job is waiting again, so cancel succeeds with status 0.
    const auto cancelled = qxr({"jobs", "cancel", "12340100483"});
    EXPECT_EQ(cancelled.status, 0) << cancelled.err;
    EXPECT_TRUE(has(cancelled.out, "cancelled         1\n")) << cancelled.out;
}

// A template that is one radio's own programming, as the archive keeps it,
// is queued by that radio's name: the job list says whose it is.
TEST_F(QxrJobs, ATemplateThatIsOneRadiosProgrammingIsNamedSo) {
    cmcEeprom memory;
    ASSERT_EQ(openCloneFile(test::kSample, memory, false), kFileOk);
    {
        // Opened with OpenFor::Setup so the seeded read version can be recorded.
        auto store = openStore(ArchiveLocation::sqliteFile(archive), OpenFor::Setup);
        ASSERT_TRUE(store) << store.status.message;
        Version read = test::seededVersion("12340100111", VersionKind::Read, 1, 0);
        // The recorded read's image is the sample's memory, so the sample template matches that
        // radio's kept programming.
        read.image = keptMemory(memory);
        ASSERT_TRUE(store.value->record(read));
    }
    ASSERT_EQ(add("serial,mch_text@0\n12340100482,ALPHA\n").status, 0);
    const std::vector<Job> jobs = stored();
    ASSERT_EQ(jobs.size(), 1u);
    // The name pairs the radio with the file name it was given as.
    EXPECT_EQ(jobs[0].templateName, "radio 12340100111's programming (sample.dat)");
}

}  // namespace
}  // namespace qx
