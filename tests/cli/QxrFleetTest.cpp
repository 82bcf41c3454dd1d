// qxr fleet against radios that qxr virtual-radio --count serves: what a
// technician sees with several cables plugged in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "support/Run.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace qx {
namespace {

using test::has;

// Three radios, serials ...483 to ...485; the table has rows for two, one of
// them by "*". The one without a row is skipped and the run ends with 22; the
// report names each; a re-run of the failed ones touches none.
TEST(QxrFleet, WritesEveryRadioWithItsRowAndReportsTheRest) {
    test::TempDir dir;
    const std::string out = dir.file("radios");
    // Three virtual radios are served from one process, their serials counting up from
    // 12340100483; their port lines are written to the out file.
    const int pid = test::startProgram(
        "qxr", {"virtual-radio", "--count", "3", "--serial", "12340100483"}, out);
    ASSERT_GT(pid, 0);
    std::vector<std::string> ports;
    // The port lines are only complete once "Serving" is printed; each "port: P serial S" match
    // adds P, in the order served.
    ASSERT_TRUE(test::waitFor([&] { return has(test::readFile(out), "Serving"); }))
        << test::readFile(out);
    const std::string served = test::readFile(out);
    const std::regex line("port: (\\S+) serial (\\d+)");
    for (auto m = std::sregex_iterator(served.begin(), served.end(), line);
         m != std::sregex_iterator(); ++m)
        ports.push_back((*m)[1]);
    ASSERT_EQ(ports.size(), 3u) << served;
    EXPECT_TRUE(has(served, "serial 12340100485")) << served;

    const std::string tmpl = dir.file("template.dat"), table = dir.file("fleet.csv"),
                      report = dir.file("report.json");
    ASSERT_EQ(test::runProgram("qxr", {"new", "--model", "Lmr", "-o", tmpl}).status, 0);
    test::writeFile(table, "serial,comm_tot_timer\n12340100483,60\n");
    auto empty = test::runProgram("qxr", {"fleet", "plan", tmpl, "--table", table});
    EXPECT_EQ(empty.status, 65) << "a write of no channel is refused, as a single write is";
    EXPECT_TRUE(has(empty.err, "line 2: The image holds no memory channel in use")) << empty.err;
    ASSERT_EQ(test::runProgram("qxr", {"set", tmpl, "mch_freqr@1-new=151.625"}).status, 0);
    test::writeFile(table,
                    "serial,comm_tot_timer\n12340100483,60\n12340100484,90\n12340100484,30\n");
    // The duplicate is caught before any radio is used: 65, with the second row's line and column,
    // and nothing touched.
    auto refused = test::runProgram(
        "qxr", {"fleet", "write", tmpl, "--table", table, "-p", ports[0], "--yes"});
    EXPECT_EQ(refused.status, 65);
    EXPECT_TRUE(has(refused.err, "line 4, column 1 (serial): serial 12340100484 is already"))
        << refused.err;
    EXPECT_TRUE(has(refused.err, "no radio was touched"));
    // The same port given twice is a usage error, 64.
    auto twice = test::runProgram(
        "qxr", {"fleet", "write", tmpl, "--table", table, "-p", ports[0], "-p", ports[0], "--yes"});
    EXPECT_EQ(twice.status, 64) << twice.err;

    // The "*" row stands for any serial without a row of its own; plan shows each field's value in
    // the template against the row's, here 180 to 60 for serial ...483.
    test::writeFile(table, "serial,comm_tot_timer\n12340100483,60\n*,90\n");
    auto plan = test::runProgram("qxr", {"fleet", "plan", tmpl, "--table", table});
    EXPECT_EQ(plan.status, 0) << plan.err;
    EXPECT_TRUE(has(plan.out, "comm_tot_timer: 180.000 ->  60.000")) << plan.out;

    // Only serials ...483 and ...485 have rows, leaving ...484 without one; XDG_DATA_HOME keeps
    // the data qxr stores for radios inside the test's folder.
    test::writeFile(table, "serial,comm_tot_timer\n12340100483,60\n12340100485,90\n");
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    std::vector<std::string> args = {"fleet",    "write", tmpl,       "--table", table,
                                     "--verify", "--yes", "--report", report};
    for (const std::string& p : ports)
        args.insert(args.end(), {"--port", p});
    auto write = test::runProgram("qxr", args);
    // The radio without a row makes the run end with 22, though the other two were written.
    EXPECT_EQ(write.status, 22) << write.out << write.err;
    EXPECT_TRUE(has(write.out, "2 of 3 radios written")) << write.out;
    const std::string json = test::readFile(report);
    // The rowless radio is reported with an empty variant, a null row and its own code, 30.
    EXPECT_TRUE(has(json, "\"serial\": \"12340100484\", \"variant\": \"\", \"row\": null")) << json;
    EXPECT_TRUE(has(json, "\"state\": \"skipped\", \"code\": 30")) << "a code of its own: " << json;
    // One '{' per radio: the report holds exactly three entries.
    EXPECT_EQ(std::count(json.begin(), json.end(), '{'), 3) << json;
    EXPECT_TRUE(has(json, "\"message\": \"written and verified\"")) << json;

    // Radio i is read back over its port into radioN.dat, and its comm_tot_timer is returned as
    // text.
    auto tot = [&](int i) {
        const std::string f = dir.file("radio" + std::to_string(i) + ".dat");
        test::runProgram("qxr", {"read", "--port", ports[size_t(i)], "-o", f});
        return test::runProgram("qxr", {"get", f, "comm_tot_timer"}).out;
    };
    EXPECT_TRUE(has(tot(0), "60")) << tot(0);
    EXPECT_TRUE(has(tot(2), "90")) << tot(2);

    // Re-running with --only-failed finds no failed radio in the report, the skipped one not
    // counting, so it writes none and ends with 0.
    args.insert(args.end(), {"--only-failed", report});
    auto again = test::runProgram("qxr", args);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(has(again.out, "no radio failed")) << again.out;
    ::unsetenv("XDG_DATA_HOME");

    ::kill(pid, SIGTERM);
    int status = -1;
    ::waitpid(pid, &status, 0);
}

// A running count wider than any radio's, in a table or in a report read
// again, is refused with its line: the program never aborts, and never
// reads the count as another number.
TEST(QxrFleetTable, CountsOutOfRangeAreRefusedWithTheirLine) {
    test::TempDir dir;
    const std::string tmpl = dir.file("template.dat"), table = dir.file("fleet.csv"),
                      report = dir.file("report.csv");
    // Setting one field on the sample gives a template that can be written, unlike a new image.
    ASSERT_EQ(
        test::runProgram("qxr", {"set", test::kSample, "comm_tot_timer=60", "-o", tmpl}).status, 0);
    test::writeFile(table, "serial,mch_text@0\n12340100483,A\n*,\"UNIT {n:09999999999}\"\n");
    auto plan = test::runProgram("qxr", {"fleet", "plan", tmpl, "--table", table});
    EXPECT_EQ(plan.status, 65) << plan.err;
    EXPECT_TRUE(has(plan.err, "line 3, column 2 (mch_text@0): ")) << plan.err;
    EXPECT_TRUE(has(plan.err, "at most 9 digits")) << plan.err;

    test::writeFile(table, "serial,mch_text@0\n12340100483,A\n");
    // A report counter of 3000000000 is above 2^31 − 1, too large for a 32-bit signed int; it must
    // be refused with its line rather than wrap or abort.
    test::writeFile(report,
                    "port,serial,variant,row,counter,state,code,message\n"
                    "/dev/pts/1,12340100483,Lmr,2,3000000000,failed,5,no answer\n");
    // The refusal comes before any radio is touched, so /dev/null is only named as a port.
    auto again = test::runProgram("qxr", {"fleet", "write", tmpl, "--table", table, "-p",
                                          "/dev/null", "--only-failed", report, "--yes"});
    EXPECT_EQ(again.status, 65) << again.err;
    EXPECT_TRUE(has(again.err, "line 2: the counter 3000000000 of serial 12340100483"))
        << again.err;
    EXPECT_TRUE(has(again.err, "no radio was touched")) << again.err;
}

}  // namespace
}  // namespace qx
