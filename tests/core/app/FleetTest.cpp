// A fleet write against virtual radios on pseudo-terminals, and the checks of
// a fleet table before any radio is touched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/CloneCommands.h"
#include "app/FileCommands.h"
#include "app/Fleet.h"
#include "app/FleetTable.h"
#include "app/JobQueue.h"
#include "comm/EventLoop.h"
#include "comm/IdentityBlock.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "sim/RadioMemory.h"
#include "sim/VirtualRadio.h"
#include "support/OneChannelRadio.h"
#include "support/Run.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

using test::has;

using test::firstChannelName;
using test::oneChannelRadio;

std::string templateFile(const test::TempDir& dir) {
    const std::string path = dir.file("template.dat");
    cmcEeprom memory = oneChannelRadio("DISPATCH");
    EXPECT_EQ(saveCloneFile(path, memory), 0);
    return path;
}

// Unknown item, refused value, a second row for one serial, a row without a
// key, a brace that is no count: each named by line and column, before any
// radio is touched.
TEST(FleetTable, ProblemsAreNamedByLineAndColumn) {
    test::TempDir dir;
    test::TestDocument t;
    const std::string csv =
        "serial,mch_text@0,comm_tot_beep,no_such_item\n"  // line 1
        "12340100483,ALPHA,on,\n"                         // 2: the unknown column is empty
        "12340100484,BRAVO,perhaps,\n"                    // 3
        "12340100483,AGAIN,,\n"                           // 4
        ",NOKEY,,\n"                                      // 5
        "*,UNIT {x},,\n"                                  // 6
        "12340100486,,,1\n";                              // 7
    std::vector<FleetProblem> problems;
    const FleetTable table = parseFleetTable(csv, problems);
    planFleet(t.texts, t.screen, t.settings, templateFile(dir), table, problems);
    std::vector<std::string> texts;
    for (const FleetProblem& p : problems)
        texts.push_back(p.text(table));
    auto named = [&](const std::string& part) {
        for (const std::string& s : texts)
            if (has(s, part)) return true;
        return false;
    };
    ASSERT_EQ(texts.size(), 5u) << ::testing::PrintToString(texts);
    EXPECT_TRUE(
        named("line 4, column 1 (serial): serial 12340100483 is already the key of line 2"));
    EXPECT_TRUE(named("line 5, column 1 (serial): no serial number"));
    EXPECT_TRUE(named("line 3, column 3 (comm_tot_beep): ")) << "refused value";
    EXPECT_TRUE(named("\"perhaps\""));
    EXPECT_TRUE(named("line 6, column 2 (mch_text@0): \"UNIT {x}\""));
    EXPECT_TRUE(named("line 7, column 4 (no_such_item): 'no_such_item' names no item"));

    std::string error;
    EXPECT_EQ(expandCounter("UNIT {n:03}-{n}", 7, error), "UNIT 007-7");
    EXPECT_FALSE(expandCounter("{n", 1, error));
    EXPECT_EQ(serialNumberStoredForm("12340100483"), "04D2010001E3");
}

TEST(FleetTable, PlanShowsWhatEachRowChanges) {
    test::TempDir dir;
    test::TestDocument t;
    std::vector<FleetProblem> problems;
    const FleetTable table =
        parseFleetTable("serial,mch_text@0\n12340100483,ALPHA\n*,UNIT {n:02}\n", problems);
    const auto plans = planFleet(t.texts, t.screen, t.settings, templateFile(dir), table, problems);
    ASSERT_TRUE(problems.empty());
    ASSERT_EQ(plans.size(), 2u);
    ASSERT_EQ(plans[1].changes.size(), 1u);
    EXPECT_EQ(plans[1].changes[0].cell, "mch_text@0");
    EXPECT_TRUE(has(plans[1].changes[0].before, "DISPATCH"));
    EXPECT_EQ(plans[1].changes[0].after, "UNIT 01");
}

// A running count wider than any radio's, or a number beyond any cell's, is
// a refused row named by its line and why, wherever a table is read: the
// plan, the queue of jobs. Nothing throws.
TEST(FleetTable, ValuesOutOfRangeAreRefusedRowsWithTheirLine) {
    test::TempDir dir;
    test::TestDocument t;
    const std::string tmpl = templateFile(dir);
    const struct {
        const char* value;
        const char* why;
    } cases[] = {
        {"UNIT {n:09999999999}", "at most 9 digits"},
        {"UNIT {n:0999999999999999999999}", "at most 9 digits"},
        {"UNIT {n:010}", "at most 9 digits"},
        {"{n:0-1}", "a brace stands for the running count"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string csv =
            std::string("serial,mch_text@0\n12340100483,ALPHA\n12340100484,\"") + c.value + "\"\n";
        const FleetCheck check = checkFleetTable(t.texts, t.screen, t.settings, tmpl, csv);
        ASSERT_EQ(check.problems.size(), 1u);
        const std::string text = check.problems[0].text(check.table);
        EXPECT_EQ(text.rfind("line 3, column 2 (mch_text@0): ", 0), 0u) << text;
        EXPECT_TRUE(has(text, c.why)) << text;
        const JobsFromTable queued = jobsFromTable(t.texts, t.screen, t.settings, tmpl, csv);
        ASSERT_EQ(queued.problems.size(), 1u);
        EXPECT_EQ(queued.problems[0].line, 3);
        EXPECT_TRUE(queued.jobs.empty());
    }
    // A number past any range is the cell's to refuse, as qxr set refuses it.
    const FleetCheck check =
        checkFleetTable(t.texts, t.screen, t.settings, tmpl,
                        "serial,mch_freqr@0\n12340100483,99999999999999999999\n"
                        "12340100484,-99999999999999999999\n");
    ASSERT_EQ(check.problems.size(), 2u);
    EXPECT_EQ(check.problems[0].line, 2);
    EXPECT_EQ(check.problems[1].line, 3);
}

// A report's counter is a running count or the report is refused, by line
// and whole: never taken for another number.
TEST(FleetReport, ACounterOutOfRangeIsRefusedWithItsLine) {
    const std::string head = "port,serial,variant,row,counter,state,code,message\r\n";
    const std::string good = "/dev/pts/1,12340100483,Lmr,2,7,failed,5,no answer\r\n";
    for (const char* counter : {"3000000000", "2147483648", "-1", "7x", "99999999999999999999"}) {
        SCOPED_TRACE(counter);
        const std::string csv =
            head + good + "/dev/pts/2,12340100484,Lmr,3," + counter + ",failed,5,no answer\r\n";
        const std::string json =
            std::string("[\n  {\"serial\": \"12340100483\", \"counter\": 7, ") +
            "\"state\": \"failed\"},\n  {\"serial\": \"12340100484\", " +
            "\"counter\": " + counter + ", \"state\": \"failed\"}\n]\n";
        const bool integer = std::string(counter) != "7x";
        for (const std::string& text : integer ? std::vector{csv, json} : std::vector{csv}) {
            std::map<std::string, int> failed;
            std::string problem;
            EXPECT_FALSE(failedInReport(text, failed, &problem)) << text;
            EXPECT_TRUE(failed.empty()) << "nothing of a report refused is taken";
            EXPECT_EQ(problem.rfind("line 3: the counter ", 0), 0u) << problem;
            // JSON holds a number past 64 bits as a fraction: told as such.
            if (text == csv) {
                EXPECT_TRUE(has(problem, counter)) << problem;
            }
            EXPECT_TRUE(has(problem, "12340100484")) << problem;
        }
    }
    std::map<std::string, int> failed;
    ASSERT_TRUE(failedInReport(
        head + "/dev/pts/2,12340100484,Lmr,3,2147483647,failed,5,no answer\r\n", failed));
    EXPECT_EQ(failed, (std::map<std::string, int>{{"12340100484", 2147483647}}));
}

// Reports written before they counted the changes still name their radios
// that were not written, with their running count.
TEST(FleetReport, OlderReportsWithoutTheChangesStillReadBack) {
    const std::string csv =
        "port,serial,variant,row,counter,state,code,message,backup,sha256,start,seconds\r\n"
        "/dev/pts/1,12340100483,Lmr,2,1,written,0,written,,,,1.0\r\n"
        "/dev/pts/2,12340100484,Lmr,3,7,failed,5,no answer in time,,,,1.0\r\n";
    const std::string json =
        "[\n"
        "  {\"port\": \"/dev/pts/1\", \"serial\": \"12340100483\", \"counter\": 1, \"state\": "
        "\"written\", \"seconds\": 1.0},\n"
        "  {\"port\": \"/dev/pts/2\", \"serial\": \"12340100484\", \"counter\": 7, \"state\": "
        "\"failed\", \"seconds\": 1.0}\n"
        "]\n";
    for (const std::string& text : {csv, json}) {
        std::map<std::string, int> failed;
        ASSERT_TRUE(failedInReport(text, failed)) << text;
        EXPECT_EQ(failed, (std::map<std::string, int>{{"12340100484", 7}})) << text;
    }
}

// A report that is not one whole JSON array is refused, never half read; in
// a whole one, a radio whose fields are not what a report holds is passed over.
TEST(FleetReport, AMalformedReportIsRefused) {
    for (const char* bad : {"[\n  {\"serial\": \"12340100484\", \"state\": \"failed\"},\n",
                            "[{\"serial\": \"12340100484\", \"state\": \"failed\"}] trailing",
                            "[\"\xFF\"]", "{\"serial\": \"12340100484\"}"}) {
        std::map<std::string, int> failed;
        EXPECT_FALSE(failedInReport(bad, failed)) << bad;
        EXPECT_TRUE(failed.empty()) << bad;
    }
    std::map<std::string, int> failed;
    ASSERT_TRUE(
        failedInReport("[3, {\"serial\": 5, \"state\": \"failed\"},\n"
                       " {\"serial\": \"12340100484\", \"state\": \"failed\", "
                       "\"counter\": \"7\"}]",
                       failed));
    EXPECT_EQ(failed, (std::map<std::string, int>{{"12340100484", 0}}));
}

// Four radios at once: two written and verified with their own values, one
// whose cable is pulled during the write (failed, its backup kept), one
// without a row (skipped, never touched). A re-run of the failed ones writes
// that one alone.
TEST(FleetRadios, OneRadiosFaultStopsNoOther) {
    test::TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    test::TestDocument t;
    const char* serials[] = {"12340100483", "12340100484", "12340100485", "12340100486"};
    std::vector<std::unique_ptr<sim::VirtualRadio>> radios;
    std::vector<std::string> ports;
    for (const char* serial : serials) {
        radios.push_back(std::make_unique<sim::VirtualRadio>(oneChannelRadio("OLD")));
        sim::RadioIdentity id;
        id.serial = *serialNumberStoredForm(serial);
        radios.back()->setIdentity(id);
        std::string error;
        ASSERT_TRUE(radios.back()->start(&error)) << error;
        ports.push_back(radios.back()->devicePath());
    }
    std::vector<FleetProblem> problems;
    const FleetTable table = parseFleetTable(
        "serial,mch_text@0\n12340100483,ALPHA\n12340100484,BRAVO\n12340100485,CHARLIE\n", problems);
    ASSERT_TRUE(problems.empty());
    const std::string tmpl = templateFile(dir);

    EventLoop loop;
    TimerHostScope host(loop);
    FleetOptions options;
    options.verify = true;
    std::vector<FleetRadio> report;
    {
        FleetRun run(t.texts, t.screen, t.settings, tmpl, table, options);
        // The third radio's cable comes out once its backup is read.
        run.onChange = [&](int i) {
            if (i == 2 && run.radios()[2].phase == FleetPhase::Writing)
                radios[2]->setFault(sim::Fault::LineDropped);
        };
        ASSERT_TRUE(run.start(ports));
        ASSERT_TRUE(loop.runUntil([&] { return run.finished(); }, 120000));
        report = run.radios();
        EXPECT_FALSE(run.allWritten());
    }
    ASSERT_EQ(report.size(), 4u);
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(report[size_t(i)].state, FleetState::Written) << report[size_t(i)].message;
        EXPECT_EQ(report[size_t(i)].message, "written and verified");
        EXPECT_EQ(report[size_t(i)].serial, serials[i]);
        EXPECT_EQ(report[size_t(i)].sha256.size(), 64u);
        EXPECT_TRUE(std::filesystem::exists(report[size_t(i)].backup));
        EXPECT_EQ(report[size_t(i)].changes, 1) << "the channel's name, against its backup";
    }
    EXPECT_NE(report[0].sha256, report[1].sha256) << "each radio has its own values";
    EXPECT_EQ(firstChannelName(radios[0]->memory()), "ALPHA       ");
    EXPECT_EQ(firstChannelName(radios[1]->memory()), "BRAVO       ");

    const FleetRadio& pulled = report[2];
    EXPECT_EQ(pulled.state, FleetState::PartlyWritten) << pulled.message;
    EXPECT_TRUE(pulled.code == kCloneErrTimeout || pulled.code == kCloneErrLine) << pulled.code;
    EXPECT_TRUE(has(pulled.message, "must be written again")) << pulled.message;
    EXPECT_TRUE(has(pulled.message, t.texts.text("GI_Mess_Clone_PartlyWritten", 1)))
        << "what a cancelled write says: " << pulled.message;
    ASSERT_TRUE(std::filesystem::exists(pulled.backup));
    cmcEeprom backup;
    ASSERT_EQ(openCloneFile(pulled.backup, backup, true), 0);
    EXPECT_EQ(firstChannelName(backup), "OLD         ") << "the memory before the write";

    EXPECT_EQ(report[3].state, FleetState::Skipped);
    EXPECT_EQ(report[3].code, kFleetSkipped) << "not the code of a radio written";
    EXPECT_TRUE(has(report[3].message, "no row for serial 12340100486"));
    EXPECT_EQ(radios[3]->activity().readsStarted, 0);
    EXPECT_EQ(radios[3]->activity().writesStarted, 0);

    // The report in both forms names the failed one alone.
    for (const std::string& text : {fleetReportCsv(report), fleetReportJson(report)}) {
        std::map<std::string, int> failed;
        ASSERT_TRUE(failedInReport(text, failed)) << text;
        EXPECT_EQ(failed.size(), 1u) << text;
        EXPECT_TRUE(failed.count(serials[2])) << text;
    }
    EXPECT_TRUE(has(fleetReportJson(report), "\"state\": \"partly written\""));
    EXPECT_TRUE(has(fleetReportJson(report), "\"changes\": 1}")) << fleetReportJson(report);
    EXPECT_TRUE(has(fleetReportJson(report), "\"changes\": null}")) << "no backup, no count";
    EXPECT_TRUE(has(fleetReportCsv(report), ",changes\r\n")) << fleetReportCsv(report);

    radios[2]->setFault(sim::Fault::None);
    const int writesBefore = radios[0]->activity().writesStarted;
    failedInReport(fleetReportCsv(report), options.only);
    FleetRun again(t.texts, t.screen, t.settings, tmpl, table, options);
    ASSERT_TRUE(again.start(ports));
    ASSERT_TRUE(loop.runUntil([&] { return again.finished(); }, 120000));
    EXPECT_EQ(again.radios()[2].state, FleetState::Written) << again.radios()[2].message;
    EXPECT_EQ(firstChannelName(radios[2]->memory()), "CHARLIE     ");
    EXPECT_EQ(again.radios()[0].state, FleetState::Skipped);
    EXPECT_EQ(again.radios()[0].code, kFleetSkipped);
    EXPECT_EQ(radios[0]->activity().writesStarted, writesBefore);
    ::unsetenv("XDG_DATA_HOME");
}

// A radio whose backup shows another variant than the template's is refused
// with a code of its own and never written; each backup is named by the
// radio's own variant and its serial number as the clone information shows
// it. Without a backup, the read kept of it tells the same.
TEST(FleetRadios, ARadioOfAnotherVariantIsNotWritten) {
    test::TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    test::TestDocument t;
    cmcEeprom pmrZ;
    ASSERT_EQ(sim::loadFactoryMemory(ModelKind::PmrZ, pmrZ), 0);
    std::vector<std::unique_ptr<sim::VirtualRadio>> radios;
    radios.push_back(std::make_unique<sim::VirtualRadio>(oneChannelRadio("OLD")));
    radios.push_back(std::make_unique<sim::VirtualRadio>(pmrZ));
    std::vector<std::string> ports;
    const char* serials[] = {"12340100483", "12340100484"};
    for (std::size_t i = 0; i < radios.size(); ++i) {
        sim::RadioIdentity id;
        id.serial = *serialNumberStoredForm(serials[i]);
        radios[i]->setIdentity(id);
        std::string error;
        ASSERT_TRUE(radios[i]->start(&error)) << error;
        ports.push_back(radios[i]->devicePath());
    }
    std::vector<FleetProblem> problems;
    const FleetTable table = parseFleetTable("serial,mch_text@0\n*,UNIT {n}\n", problems);
    const std::string tmpl = templateFile(dir);
    EventLoop loop;
    TimerHostScope host(loop);
    FleetOptions options;
    for (bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "backup" : "no backup");
        options.backup = backup;
        FleetRun run(t.texts, t.screen, t.settings, tmpl, table, options);
        ASSERT_TRUE(run.start(ports));
        ASSERT_TRUE(loop.runUntil([&] { return run.finished(); }, 120000));
        const FleetRadio& lmr = run.radios()[0];
        EXPECT_EQ(lmr.state, FleetState::Written) << lmr.message;
        const FleetRadio& other = run.radios()[1];
        EXPECT_EQ(other.state, FleetState::Failed) << other.message;
        EXPECT_EQ(other.code, kFleetOtherVariant);
        EXPECT_EQ(other.variant, "PmrZ");
        EXPECT_TRUE(has(other.message, "the radio holds a PmrZ image")) << other.message;
        EXPECT_TRUE(has(other.message, "the template a Lmr one; not written")) << other.message;
        EXPECT_EQ(radios[1]->activity().writesStarted, 0);
        if (backup) {
            EXPECT_TRUE(lmr.backup.ends_with("_Lmr_12340100483.dat")) << lmr.backup;
            EXPECT_TRUE(other.backup.ends_with("_PmrZ_12340100484.dat")) << other.backup;
            EXPECT_EQ(CloneCommands::keptReadOf(serials[1]), other.backup);
        } else {
            EXPECT_TRUE(has(other.message, "its read kept in")) << other.message;
        }
    }
    ::unsetenv("XDG_DATA_HOME");
}

// The question before a run counts the radios it can write: one a port with
// a row for any radio, else at most those the table, or the earlier report,
// names.
TEST(FleetReport, TheQuestionCountsTheRadiosThatCanBeWritten) {
    std::vector<FleetProblem> problems;
    const FleetTable any = parseFleetTable("serial,mch_text@0\n*,UNIT {n}\n", problems);
    const FleetTable two =
        parseFleetTable("serial,mch_text@0\n12340100483,A\n12340100484,B\n", problems);
    ASSERT_TRUE(problems.empty());
    FleetOptions all, rerun;
    rerun.only = {{"12340100484", 2}, {"12340100999", 0}};
    struct Case {
        const FleetTable& table;
        const FleetOptions& options;
        std::size_t ports;
        int radios;
        bool every;
        const char* says;
    } cases[] = {
        {any, all, 4, 4, true, "Write T into 4 radios, one on each of the 4 ports?"},
        {two, all, 4, 2, false,
         "Write T into at most 2 radios: those the table names by serial number, on whichever "
         "of the 4 ports they are?"},
        {two, all, 1, 1, false, "at most 1 radio: the one the table names"},
        {two, rerun, 4, 1, false,
         "Write T into at most 1 radio: the one not written last time (serial 12340100484), on "
         "whichever of the 4 ports it is? Its memory is overwritten"},
        {any, rerun, 4, 2, false, "(serials 12340100484, 12340100999)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const FleetReach reach = fleetReach(c.table, c.options, c.ports);
        EXPECT_EQ(reach.radios, c.radios);
        EXPECT_EQ(reach.every, c.every);
        const std::string question = fleetWriteQuestion("T", c.table, c.options, c.ports);
        EXPECT_TRUE(has(question, c.says)) << question;
    }
    // A template that is one radio's programming is named so, whether the
    // caller knows it or a kept read's name tells it.
    EXPECT_TRUE(has(fleetWriteQuestion("T", two, all, 2, "12340100483"),
                    "Write radio 12340100483's programming (T) into at most 2 radios"));
    EXPECT_TRUE(
        has(fleetWriteQuestion("2026-12-14_100200_Lmr_12340100484.dat", any, all, 1),
            "Write radio 12340100484's programming (2026-12-14_100200_Lmr_12340100484.dat)"));
}

// Stopped, a radio half-way through its write is finished, and one still
// being read for its backup is left untouched; cancelled, the first is
// stopped at once, partly written, and says so. Each radio leaves one line
// in the messages.
TEST(FleetRadios, StopFinishesTheWriteCancelSaysWhatEachRadioHolds) {
    for (const bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "cancel" : "stop");
        test::TempDir dir;
        ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
        test::TestDocument t;
        std::vector<std::unique_ptr<sim::VirtualRadio>> radios;
        std::vector<std::string> ports;
        for (int pace : {200000, 2400}) {
            radios.push_back(std::make_unique<sim::VirtualRadio>(oneChannelRadio("OLD")));
            radios.back()->setPace(pace);
            std::string error;
            ASSERT_TRUE(radios.back()->start(&error)) << error;
            ports.push_back(radios.back()->devicePath());
        }
        std::vector<FleetProblem> problems;
        const FleetTable table = parseFleetTable("serial,mch_text@0\n*,UNIT {n}\n", problems);
        EventLoop loop;
        TimerHostScope host(loop);
        FleetRun run(t.texts, t.screen, t.settings, templateFile(dir), table, {});
        ASSERT_TRUE(run.start(ports));
        ASSERT_TRUE(loop.runUntil(
            [&] {
                return run.radios()[0].phase == FleetPhase::Writing && run.radios()[0].done > 0;
            },
            60000));
        if (atOnce)
            run.cancel();
        else
            run.stop();
        ASSERT_TRUE(loop.runUntil([&] { return run.finished(); }, 60000));
        const FleetRadio& halfWay = run.radios()[0];
        if (atOnce) {
            EXPECT_EQ(halfWay.state, FleetState::PartlyWritten) << halfWay.message;
            EXPECT_EQ(halfWay.code, kCloneErrCancelled);
            EXPECT_TRUE(has(halfWay.message, halfWay.backup)) << halfWay.message;
        } else {
            EXPECT_EQ(halfWay.state, FleetState::Written) << halfWay.message;
            EXPECT_EQ(firstChannelName(radios[0]->memory()), "UNIT 1      ");
        }
        const FleetRadio& reading = run.radios()[1];
        EXPECT_EQ(reading.state, FleetState::Untouched) << reading.message;
        EXPECT_EQ(radios[1]->activity().writesStarted, 0);
        EXPECT_EQ(firstChannelName(radios[1]->memory()), "OLD         ");
        const auto lineOf = [&](const std::string& device) {
            // A line names the port without "/dev/".
            const std::string port = device.substr(device.starts_with("/dev/") ? 5 : 0);
            std::vector<std::string> lines;
            for (const LoggedMessage& m : t.screen.messages.entries())
                if (m.text.ends_with(" on " + port) || has(m.text, " on " + port + " failed: "))
                    lines.push_back(m.text);
            EXPECT_EQ(lines.size(), 1u) << port;
            return lines.empty() ? std::string() : lines[0];
        };
        const std::string first = lineOf(ports[0]);
        EXPECT_TRUE(first.starts_with(atOnce ? "Write of " : "Wrote ")) << first;
        EXPECT_TRUE(lineOf(ports[1]).starts_with("Write of ")) << lineOf(ports[1]);
        ::unsetenv("XDG_DATA_HOME");
    }
}

// A row a bench or a fleet reads with a count out of range, and a backup
// read that fails, end their radios unwritten with their line and why, each
// message one text with no sentence run into a clause.
TEST(FleetRadios, ARowOutOfRangeOrAFailedBackupLeavesTheRadioUnwrittenAndSaysWhy) {
    test::TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    test::TestDocument t;
    const char* serials[] = {"12340100483", "12340100484"};
    std::vector<std::unique_ptr<sim::VirtualRadio>> radios;
    std::vector<std::string> ports;
    for (const char* serial : serials) {
        radios.push_back(std::make_unique<sim::VirtualRadio>(oneChannelRadio("OLD")));
        sim::RadioIdentity id;
        id.serial = *serialNumberStoredForm(serial);
        radios.back()->setIdentity(id);
        std::string error;
        ASSERT_TRUE(radios.back()->start(&error)) << error;
        ports.push_back(radios.back()->devicePath());
    }
    radios[1]->setFault(sim::Fault::LineDropped);
    std::vector<FleetProblem> problems;
    const FleetTable table = parseFleetTable(
        "serial,mch_text@0\n12340100483,UNIT {n:09999999999}\n12340100484,BRAVO\n", problems);
    ASSERT_TRUE(problems.empty()) << "the shape alone is checked";

    EventLoop loop;
    TimerHostScope host(loop);
    FleetRun run(t.texts, t.screen, t.settings, templateFile(dir), table, FleetOptions{});
    ASSERT_TRUE(run.start(ports));
    ASSERT_TRUE(loop.runUntil([&] { return run.finished(); }, 120000));
    const FleetRadio refused = run.radios()[0];
    EXPECT_EQ(refused.state, FleetState::Failed);
    EXPECT_EQ(refused.code, kFleetRowRefused);
    EXPECT_EQ(refused.message.rfind("line 2, column 2 (mch_text@0): ", 0), 0u) << refused.message;
    EXPECT_TRUE(has(refused.message, "at most 9 digits")) << refused.message;
    EXPECT_EQ(radios[0]->activity().writesStarted, 0);
    const FleetRadio dropped = run.radios()[1];
    EXPECT_EQ(dropped.state, FleetState::Failed) << dropped.message;
    EXPECT_EQ(dropped.message.rfind("backup read: ", 0), 0u) << dropped.message;
    EXPECT_EQ(radios[1]->activity().writesStarted, 0);
    for (const FleetRadio& r : {refused, dropped}) {
        EXPECT_FALSE(has(r.message, ".;")) << r.message;
        EXPECT_TRUE(r.message.ends_with("not written") || r.message.ends_with("Not written."))
            << r.message;
    }
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace qx
