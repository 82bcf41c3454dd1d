// qxr export and qxr import as a script sees them: files, messages, exit
// statuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/Document.h"
#include "support/Run.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

using test::readFile;
using test::runProgram;
using test::TempDir;
using test::writeFile;

using test::has;

// True when stat succeeds. Used to show that a failed import created no output file.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Permission bits, including setuid/setgid/sticky. The stat result is ignored, and st starts
// zeroed, so a missing file reads as mode 0.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Counts every entry in the folder, subfolders included, so a temporary file left behind raises
// the count.
long filesIn(const std::string& folder) {
    return std::distance(std::filesystem::directory_iterator(folder), {});
}

// qxr import is the desktop's Import followed by Save: the same file, byte
// for byte, from the same plan.
TEST(QxrExchange, ImportIsTheDesktopsImport) {
    TempDir dir;
    // The plan has a malformed frequency row, so import must exit 65 even though it still writes
    // the good rows. It also has two rows at Location 1 and a Bank column.
    const std::string sample = QX_TEST_BIN_DIR "/sample.dat", plan = dir.file("plan.csv");
    writeFile(plan,
              "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,Power,Bank\r\n"
              "1,RPT,146.94,-,0.6,Tone,100.0,5W,3\r\n"
              "2,BAD,146.5x,,,,,,3\r\n"
              "1,SIMPLEX,146.52,,,,,1W,9\r\n");
    // Two runs: no options, and --bank 7 --replace. The desktop call uses bank 6 for the second
    // run, so the command line counts banks from 1 and the document from 0; -1 stands for no bank
    // given.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--bank", "7", "--replace"}}) {
        std::vector<std::string> args = {"import", sample, plan, "-o", dir.file("qxr.dat")};
        args.insert(args.end(), options.begin(), options.end());
        // 65 comes from the refused BAD row; the output file is still written and compared below.
        EXPECT_EQ(runProgram("qxr", args).status, 65);

        test::TestDocument t;
        ASSERT_TRUE(t.doc.open(sample));
        const bool bank = !options.empty();
        EXPECT_TRUE(t.doc.importChannelPlanFile(plan, {.bank = bank ? 6 : -1, .replace = bank}));
        ASSERT_TRUE(t.doc.save(dir.file("desktop.dat")));
        // The saved images must match byte for byte, not just setting by setting.
        EXPECT_EQ(readFile(dir.file("qxr.dat")), readFile(dir.file("desktop.dat")));
    }
}

TEST(QxrExchange, ImportSavesTheGoodRowsAndNamesTheRefusedOnes) {
    TempDir dir;
    const std::string image = dir.file("new.dat"), plan = dir.file("plan.csv"),
                      out = dir.file("out.dat"), back = dir.file("back.csv");
    ASSERT_EQ(runProgram("qxr", {"new", "--model", "Lmr_Mob", "-o", image}).status, 0);
    writeFile(plan,
              "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,Power\r\n"
              "1,RPT,146.94,-,0.6,Tone,100.0,50W\r\n"
              "2,BAD,146.5x,,,,,\r\n"
              "3,SIMPLEX,146.52,,,,,10W\r\n");
    // --bank 5 puts every imported channel in bank 5, which the export's BankNo column shows
    // below.
    auto r = runProgram("qxr", {"import", image, plan, "-o", out, "--bank", "5"});
    EXPECT_EQ(r.status, 65) << r.err;
    EXPECT_TRUE(
        has(r.err, "plan.csv: line 3: Frequency: refused \"146.5x\": the unit is MHz, not 'x'"))
        << r.err;
    EXPECT_TRUE(has(r.out, "2 channels imported, 1 row refused")) << r.out;

    // Mode and Skip the plan leaves out come from the factory's blank channel.
    r = runProgram("qxr", {"export", out, "-o", back, "--bank", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The refused row leaves no gap: SIMPLEX, planned at Location 3, comes back at Location 2. A
    // row with no Duplex exports Offset 0.000000.
    EXPECT_EQ(readFile(back),
              "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,"
              "DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,"
              "RPT2CALL,DVCODE,BankNo\r\n"
              "1,RPT,146.940000,-,0.600000,Tone,100.0,88.5,023,NN,023,Tone->Tone,NFM,10.00,S,50W,,"
              ",,,,5\r\n"
              "2,SIMPLEX,146.520000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,NFM,10.00,S,10W,,,,,"
              ",5\r\n");
}

TEST(QxrExchange, NothingIsWrittenWhenThePlanCannotGoIn) {
    TempDir dir;
    const std::string image = dir.file("new.dat"), out = dir.file("out.dat");
    // A Pmr image, whose capacity the 600-row plan exceeds.
    ASSERT_EQ(runProgram("qxr", {"new", "--model", "Pmr", "-o", image}).status, 0);
    std::string big = "Location,Frequency\n";
    for (int i = 1; i <= 600; ++i)
        big += std::to_string(i) + ",446.00625\n";
    // Each case gives the plan text (empty means no file at all), extra arguments, the expected
    // exit status, and text the error must contain.
    struct Case {
        std::string plan;
        std::vector<std::string> extra;
        int status;
        const char* says;
    } cases[] = {
        {big, {}, 65, "the plan has 600 channels; the radio has room for"},
        {"Location,Name\n1,A\n", {}, 65, "the header (line 1) has no Frequency column"},
        {"Location,Frequency\n1,446\n", {"--bank", "129"}, 64, "--bank '129' is no bank 1-128"},
        {"Location,Frequency\n1,446\n", {"--bank", "0"}, 64, "--bank '0' is no bank 1-128"},
        {"", {}, 66, "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const std::string plan = dir.file("plan.csv");
        // Removed first, so the empty-plan case really finds no file and ends with 66.
        std::remove(plan.c_str());
        if (!c.plan.empty()) writeFile(plan, c.plan);
        std::vector<std::string> args = {"import", image, plan, "-o", out};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto r = runProgram("qxr", args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(has(r.err, c.says)) << r.err;
        // out is never deleted between cases, so output left by any case would also fail every
        // case after it.
        EXPECT_FALSE(exists(out));
    }
}

// A plan exported from the sample and imported with --replace into a new Lmr image must export to
// the identical text.
TEST(QxrExchange, ExportThenImportWithReplaceGivesTheSamePlan) {
    TempDir dir;
    const std::string plan = dir.file("plan.csv"), again = dir.file("again.csv"),
                      image = dir.file("new.dat"), out = dir.file("out.dat");
    ASSERT_EQ(runProgram("qxr", {"export", QX_TEST_BIN_DIR "/sample.dat", "-o", plan}).status, 0);
    ASSERT_EQ(runProgram("qxr", {"new", "--model", "Lmr", "-o", image}).status, 0);
    const auto r = runProgram("qxr", {"import", image, plan, "-o", out, "--replace"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(runProgram("qxr", {"export", out, "-o", again}).status, 0);
    EXPECT_EQ(readFile(again), readFile(plan));
}

// The plan is replaced whole or not at all, keeps its permissions, and no
// other file is touched: not the user's own file of any name beside it.
TEST(QxrExchange, ExportReplacesThePlanAloneOrSaysWhyNot) {
    TempDir dir;
    // mine has a name a temporary file for the plan could take. It is read-only so that
    // overwriting or replacing it would show.
    const std::string plan = dir.file("PLAN.csv"), mine = plan + ".part";
    const std::string sample = QX_TEST_BIN_DIR "/sample.dat";
    writeFile(plan, "old plan\r\n");
    ::chmod(plan.c_str(), 0640);
    writeFile(mine, "the user's own\r\n");
    ::chmod(mine.c_str(), 0444);
    auto r = runProgram("qxr", {"export", sample, "-o", plan});
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind with position 0 tests that the file starts with the header.
    EXPECT_EQ(readFile(plan).rfind("Location,Name,Frequency", 0), 0u);
    // The replaced plan keeps 0640 rather than taking a default mode.
    EXPECT_EQ(modeOf(plan), 0640u);
    EXPECT_EQ(readFile(mine), "the user's own\r\n");
    EXPECT_EQ(modeOf(mine), 0444u);
    // Only the plan and mine remain: no temporary file is left.
    EXPECT_EQ(filesIn(dir.path()), 2);

    // What stops a write is named in the system's words, and nothing changes.
    writeFile(plan, "old plan\r\n");
    // One path under a folder that does not exist, and one under a regular file. Both must fail
    // with the system's error text.
    for (const auto& [output, cause] : {std::pair{dir.file("gone/PLAN.csv"), "No such file"},
                                        std::pair{mine + "/PLAN.csv", "Not a directory"}}) {
        r = runProgram("qxr", {"export", sample, "-o", output});
        // 73 is the status for an output that cannot be written.
        EXPECT_EQ(r.status, 73);
        EXPECT_TRUE(has(r.err, "qxr: cannot write " + output + ": " + cause)) << r.err;
    }
    EXPECT_EQ(readFile(plan), "old plan\r\n");
    EXPECT_EQ(filesIn(dir.path()), 2);
}

TEST(QxrExchange, ExportIntoAReadOnlyFolderKeepsTheOldPlan) {
    // Root writes into a 0555 folder anyway, so the test would prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root";
    TempDir dir;
    const std::string plan = dir.file("PLAN.csv");
    writeFile(plan, "old plan\r\n");
    ::chmod(dir.path().c_str(), 0555);
    const auto r = runProgram("qxr", {"export", QX_TEST_BIN_DIR "/sample.dat", "-o", plan});
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(r.status, 73);
    EXPECT_TRUE(has(r.err, "qxr: cannot write " + plan + ": Permission denied")) << r.err;
    EXPECT_EQ(readFile(plan), "old plan\r\n");
    // The single file is the old plan: the failed write left nothing beside it.
    EXPECT_EQ(filesIn(dir.path()), 1) << "no temporary file is left";
}

}  // namespace
}  // namespace qx
