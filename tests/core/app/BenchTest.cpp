// A bench against virtual radios whose devices appear in and go from a
// watched folder while it runs, as cables are plugged in and pulled out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/Bench.h"
#include "app/FleetTable.h"
#include "app/JobQueue.h"
#include "archive/ArchiveLocation.h"
#include "archive/Recorder.h"
#include "comm/EventLoop.h"
#include "comm/IdentityBlock.h"
#include "image/CloneFile.h"
#include "image/FileResult.h"
#include "sim/VirtualRadio.h"
#include "support/OneChannelRadio.h"
#include "support/PostgresServer.h"
#include "support/Run.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

using test::firstChannelName;
using test::has;
using test::oneChannelRadio;

// Five radios with rows (the fourth's cable drops mid-write) and one
// without: each is carried out once, as its device appears; plugged in
// again, a radio done is not written twice and the partly written one is red
// until it has been written again.
TEST(BenchRadios, EachRadioIsCarriedOutOnceAsItIsPluggedIn) {
    test::TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    test::TestDocument t;
    const std::string folder = dir.file("by-id");
    std::filesystem::create_directory(folder);
    const std::string tmpl = dir.file("template.dat");
    cmcEeprom memory = oneChannelRadio("DISPATCH");
    ASSERT_EQ(saveCloneFile(tmpl, memory), 0);
    const std::vector<std::string> names = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"};
    std::string csv = "serial,mch_text@0\n";
    for (std::size_t i = 0; i < names.size(); ++i)
        csv += "1234010048" + std::to_string(i) + "," + names[i] + "\n";
    csv += "*,ANY\n";  // no job on a bench
    std::vector<FleetProblem> problems;
    FleetTable table = parseFleetTable(csv, problems);
    ASSERT_TRUE(problems.empty());

    const std::size_t failing = 3, rowless = 5;
    std::vector<std::string> serials;
    for (std::size_t i = 0; i <= rowless; ++i)
        serials.push_back("1234010048" + std::to_string(i));
    const auto radios = test::oneChannelRadios("OLD", serials);
    ASSERT_EQ(radios.size(), serials.size());
    const auto link = [&](std::size_t i, const std::string& name) {
        const std::string path = folder + "/" + name;
        EXPECT_EQ(::symlink(radios[i]->devicePath().c_str(), path.c_str()), 0);
        return path;
    };

    EventLoop loop;
    TimerHostScope host(loop);
    TableBenchJobs jobs(tmpl, std::move(table));
    const ArchiveLocation location = ArchiveLocation::sqliteFile(dir.file("archive.sqlite"));
    Recorder recorder(location, dir.file("spool.sqlite"));
    recorder.waitLonger(std::chrono::seconds(60));
    FleetOptions options;
    options.archive = &recorder;
    Bench bench(t.texts, t.screen, t.settings, jobs, options, {folder}, 20);
    bool pulled = false;
    std::vector<bool> redWhileWriting;  // of the radios plugged in again
    bench.onChange = [&](int i) {
        const BenchRadio& b = bench.radios()[size_t(i)];
        const FleetRadio& r = b.radio;
        if (!pulled && r.serial == "12340100483" && r.phase == FleetPhase::Writing) {
            pulled = true;
            radios[failing]->setFault(sim::Fault::LineDropped);
        }
        if (size_t(i) >= radios.size() && r.phase == FleetPhase::Writing)
            redWhileWriting.push_back(benchAlarm(b));
    };
    ASSERT_TRUE(bench.start());
    const auto ended = [&](std::size_t count) {
        return [&bench, count] {
            const auto& all = bench.radios();
            if (all.size() < count) return false;
            for (const BenchRadio& b : all)
                if (b.outcome == BenchOutcome::Working) return false;
            return true;
        };
    };
    // Plugged in one after the other while the first are still at work.
    std::vector<std::string> devices;
    for (std::size_t i = 0; i <= rowless; ++i) {
        devices.push_back(link(i, "usb-radio-" + std::to_string(i)));
        loop.runUntil(nullptr, 150);
    }
    ASSERT_TRUE(loop.runUntil(ended(radios.size()), 120000));
    std::vector<BenchRadio> seen = bench.radios();
    ASSERT_EQ(seen.size(), radios.size());
    for (std::size_t i = 0; i < radios.size(); ++i) {
        SCOPED_TRACE(i);
        const FleetRadio& r = seen[i].radio;
        EXPECT_EQ(r.port, devices[i]);
        EXPECT_EQ(r.serial, "1234010048" + std::to_string(i));
        if (i == failing || i == rowless) continue;
        EXPECT_EQ(seen[i].outcome, BenchOutcome::Done) << r.message;
        EXPECT_EQ(r.message, "written and verified");
        EXPECT_EQ(r.row, int(i) + 2);
        EXPECT_EQ(benchAdvice(seen[i]), "done, unplug");
        EXPECT_EQ(firstChannelName(radios[i]->memory()),
                  names[i] + std::string(12 - names[i].size(), ' '));
        EXPECT_EQ(radios[i]->activity().writesStarted, 1);
        EXPECT_GE(seen[i].secondsToWrite, 0);
    }
    const BenchRadio& dropped = seen[failing];
    EXPECT_EQ(dropped.outcome, BenchOutcome::Failed);
    EXPECT_EQ(dropped.radio.state, FleetState::PartlyWritten) << dropped.radio.message;
    EXPECT_TRUE(dropped.radio.code == kCloneErrTimeout || dropped.radio.code == kCloneErrLine)
        << dropped.radio.code;
    EXPECT_EQ(benchAdvice(dropped), "partly written: write again");
    EXPECT_TRUE(benchAlarm(dropped));
    cmcEeprom backup;
    ASSERT_EQ(openCloneFile(dropped.radio.backup, backup, true), 0);
    EXPECT_EQ(firstChannelName(backup), "OLD         ") << "the memory before the write";
    const BenchRadio& none = seen[rowless];
    EXPECT_EQ(none.outcome, BenchOutcome::NoJob);
    EXPECT_TRUE(has(none.radio.message, "no row for serial 12340100485")) << none.radio.message;
    EXPECT_EQ(radios[rowless]->activity().readsStarted, 0);
    EXPECT_EQ(radios[rowless]->activity().writesStarted, 0);
    EXPECT_EQ(firstChannelName(radios[rowless]->memory()), "OLD         ");

    // Unplugged, a radio's line ends; plugged in again (into another
    // socket), one done is not written again, the failed one is written.
    std::filesystem::remove(devices[0]);
    std::filesystem::remove(devices[failing]);
    ASSERT_TRUE(loop.runUntil([&] { return !bench.radios()[0].plugged; }, 3000));
    radios[failing]->setFault(sim::Fault::None);
    link(0, "usb-again-0");
    link(failing, "usb-again-3");
    ASSERT_TRUE(loop.runUntil(ended(radios.size() + 2), 120000));
    seen = bench.radios();
    EXPECT_FALSE(seen[failing].plugged);
    EXPECT_EQ(seen[radios.size()].outcome, BenchOutcome::DoneBefore);
    EXPECT_EQ(radios[0]->activity().writesStarted, 1);
    const BenchRadio& again = seen[radios.size() + 1];
    EXPECT_EQ(again.outcome, BenchOutcome::Done) << again.radio.message;
    EXPECT_FALSE(again.leftPartly);
    EXPECT_FALSE(benchAlarm(again));
    EXPECT_FALSE(redWhileWriting.empty());
    EXPECT_EQ(std::count(redWhileWriting.begin(), redWhileWriting.end(), false), 0)
        << "red until written again";
    EXPECT_EQ(firstChannelName(radios[failing]->memory()), "DELTA       ");
    bench.stop();

    // Each radio's backup, write and verification are kept, as a fleet keeps
    // them, and the bench's run with them; a radio without a job has none.
    bench.recordRun();
    EXPECT_EQ(recorder.finish(), 0) << "all kept";
    auto store = openStore(location);
    ASSERT_TRUE(store) << store.status.message;
    const auto kinds = [&](const std::string& serial) {
        std::vector<VersionKind> out;
        for (const HistoryEntry& e : store.value->history(serial).value)
            out.push_back(e.kind);
        return out;
    };
    const std::vector<VersionKind> once = {VersionKind::Backup, VersionKind::Written,
                                           VersionKind::Verified};
    EXPECT_EQ(kinds("12340100480"), once) << "not again when plugged in again";
    EXPECT_EQ(kinds("12340100483").size(), 5u) << "the failed write, then the one that took";
    EXPECT_TRUE(kinds("12340100485").empty());
    EXPECT_EQ(store.value->fleetRuns().value.size(), 1u);
    ::unsetenv("XDG_DATA_HOME");
}

// The lines the messages hold of a radio.
std::vector<std::string> linesOf(const test::FakeScreen& screen, const std::string& serial) {
    std::vector<std::string> lines;
    for (const LoggedMessage& m : screen.messages.entries())
        if (has(m.text, serial)) lines.push_back(m.text);
    return lines;
}

// Stopped while two radios are being written, the bench takes on no radio
// and finishes both, written and verified, before it says it is no longer
// busy; told twice, it stops them at once and says they are partly written.
// Either way each radio leaves one line in the messages.
TEST(BenchRadios, StoppingFinishesTheRadiosBeingWritten) {
    struct Case {
        const char* name;
        bool atOnce;
    };
    for (const Case c : {Case{"stop", false}, Case{"stop, then at once", true}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
        test::TestDocument t;
        const std::string folder = dir.file("by-id");
        std::filesystem::create_directory(folder);
        const std::string tmpl = dir.file("template.dat");
        cmcEeprom memory = oneChannelRadio("DISPATCH");
        ASSERT_EQ(saveCloneFile(tmpl, memory), 0);
        const std::vector<std::string> serials = {"12340100460", "12340100461", "12340100462"};
        std::vector<FleetProblem> problems;
        FleetTable table = parseFleetTable("serial,mch_text@0\n" + serials[0] + ",ALPHA\n" +
                                               serials[1] + ",BRAVO\n" + serials[2] + ",CHARLIE\n",
                                           problems);
        ASSERT_TRUE(problems.empty());
        const auto radios = test::oneChannelRadios("OLD", serials);
        ASSERT_EQ(radios.size(), serials.size());
        for (const auto& radio : radios)
            radio->setPace(76800);

        EventLoop loop;
        TimerHostScope host(loop);
        TableBenchJobs jobs(tmpl, std::move(table));
        Recorder recorder(ArchiveLocation::sqliteFile(dir.file("archive.sqlite")),
                          dir.file("spool.sqlite"));
        recorder.waitLonger(std::chrono::seconds(60));
        FleetOptions options;
        options.archive = &recorder;
        Bench bench(t.texts, t.screen, t.settings, jobs, options, {folder}, 20);
        ASSERT_TRUE(bench.start());
        for (std::size_t i = 0; i < 2; ++i) {
            const std::string link = folder + "/usb-radio-" + std::to_string(i);
            ASSERT_EQ(::symlink(radios[i]->devicePath().c_str(), link.c_str()), 0);
        }
        ASSERT_TRUE(loop.runUntil(
            [&] {
                const auto& all = bench.radios();
                return all.size() == 2 &&
                       std::all_of(all.begin(), all.end(), [](const BenchRadio& b) {
                           return b.radio.phase == FleetPhase::Writing && b.radio.done > 0;
                       });
            },
            120000));
        bench.stop();
        EXPECT_TRUE(bench.busy());
        if (c.atOnce) bench.cancel();
        // Plugged in after the stop: never taken on.
        const std::string late = folder + "/usb-radio-2";
        ASSERT_EQ(::symlink(radios[2]->devicePath().c_str(), late.c_str()), 0);
        ASSERT_TRUE(loop.runUntil([&] { return !bench.busy(); }, 120000));
        const std::vector<BenchRadio> seen = bench.radios();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(radios[2]->activity().readsStarted, 0);
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(serials[i]);
            const BenchRadio& b = seen[i];
            const std::vector<std::string> lines = linesOf(t.screen, serials[i]);
            ASSERT_EQ(lines.size(), 1u) << "one line a radio";
            if (!c.atOnce) {
                EXPECT_EQ(b.outcome, BenchOutcome::Done) << b.radio.message;
                EXPECT_EQ(b.radio.message, "written and verified");
                EXPECT_EQ(firstChannelName(radios[i]->memory()),
                          i ? "BRAVO       " : "ALPHA       ");
                EXPECT_EQ(lines[0], "Wrote and verified " + serials[i] + " (Lmr) on " +
                                        b.radio.port + ": archive version 3");
            } else {
                EXPECT_EQ(b.outcome, BenchOutcome::Failed);
                EXPECT_EQ(b.radio.state, FleetState::PartlyWritten) << b.radio.message;
                EXPECT_TRUE(benchAlarm(b));
                EXPECT_TRUE(lines[0].starts_with("Write of " + serials[i] + " (Lmr) on " +
                                                 b.radio.port + " failed: "))
                    << lines[0];
                EXPECT_TRUE(lines[0].ends_with(" Partly written: write again.")) << lines[0];
            }
        }
        EXPECT_EQ(recorder.finish(), 0);
        ::unsetenv("XDG_DATA_HOME");
    }
}

// One bench taking the jobs queued in a SQLite archive of its own, with one
// radio of `serial` to plug into its one cable.
struct ArchiveBench {
    explicit ArchiveBench(const std::string& serial)
        : radios(test::oneChannelRadios("OLD", {serial})) {
        std::filesystem::create_directory(folder);
        cmcEeprom memory = oneChannelRadio("DISPATCH");
        EXPECT_EQ(saveCloneFile(tmpl, memory), 0);
        auto opened = openStore(location);
        EXPECT_TRUE(opened) << opened.status.message;
        store = std::move(opened.value);
        recorder.waitLonger(std::chrono::seconds(60));
    }
    ~ArchiveBench() { ::unsetenv("XDG_DATA_HOME"); }

    void queue(const std::string& table) {
        const JobsFromTable queued = jobsFromTable(t.texts, t.screen, t.settings, tmpl, table);
        ASSERT_TRUE(queued.problems.empty());
        const auto added = store->addJobs(queued.templateImage, queued.jobs);
        ASSERT_TRUE(added) << added.status.message;
    }
    // Plugged in, carried through to its end, then unplugged.
    BenchRadio plugIn() {
        const std::size_t before = bench.radios().size();
        EXPECT_EQ(::symlink(radios[0]->devicePath().c_str(), link.c_str()), 0);
        EXPECT_TRUE(loop.runUntil(
            [&] {
                return bench.radios().size() > before &&
                       bench.radios().back().outcome != BenchOutcome::Working;
            },
            120000));
        std::filesystem::remove(link);
        EXPECT_TRUE(loop.runUntil([&] { return !bench.radios().back().plugged; }, 10000));
        return bench.radios().back();
    }

    test::TempDir dir;
    // Before anything that may look for the data folder.
    const bool dataHere = ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1) == 0;
    test::TestDocument t;
    const std::string folder = dir.file("by-id");
    const std::string link = folder + "/usb-radio";
    const std::string tmpl = dir.file("template.dat");
    const ArchiveLocation location = ArchiveLocation::sqliteFile(dir.file("archive.sqlite"));
    std::unique_ptr<Store> store;
    std::vector<std::unique_ptr<sim::VirtualRadio>> radios;
    EventLoop loop;
    TimerHostScope host{loop};
    Recorder recorder{location, dir.file("spool.sqlite")};
    ArchiveBenchJobs jobs{recorder, "bench-east"};
    // The bench keeps its own copy: the archive is in it before.
    FleetOptions options = [this] {
        FleetOptions o;
        o.archive = &recorder;
        return o;
    }();
    Bench bench{t.texts, t.screen, t.settings, jobs, options, {folder}, 20};
};

// Jobs queued in the archive: a radio done in this run is written again when
// a new job is queued for it since, and only then; its tile names the line
// of the table its job was queued from.
TEST(BenchRadios, ANewJobForARadioDoneEarlierIsCarriedOut) {
    const std::string serial = "12340100471";
    ArchiveBench b(serial);
    b.queue("serial,mch_text@0\n12340100470,OTHER\n" + serial + ",ALPHA\n");
    ASSERT_EQ(b.radios.size(), 1u);
    ASSERT_TRUE(b.bench.start());
    const BenchRadio first = b.plugIn();
    EXPECT_EQ(first.outcome, BenchOutcome::Done) << first.radio.message;
    EXPECT_EQ(first.radio.row, 3) << "the line of the table it was queued from";
    EXPECT_EQ(firstChannelName(b.radios[0]->memory()), "ALPHA       ");

    b.queue("serial,mch_text@0\n" + serial + ",BRAVO\n");
    const BenchRadio second = b.plugIn();
    EXPECT_EQ(second.outcome, BenchOutcome::Done) << second.radio.message;
    EXPECT_EQ(second.radio.row, 2);
    EXPECT_EQ(firstChannelName(b.radios[0]->memory()), "BRAVO       ");

    const BenchRadio third = b.plugIn();
    EXPECT_EQ(third.outcome, BenchOutcome::DoneBefore) << third.radio.message;
    EXPECT_EQ(benchAdvice(third), "done already, not written again; unplug");
    EXPECT_EQ(b.radios[0]->activity().writesStarted, 2);
    b.bench.stop();
    EXPECT_EQ(b.recorder.finish(), 0);
}

// A bench killed while writing a radio leaves its job taken: another bench
// shows that radio red, names the bench holding its job, and writes nothing;
// once the lease runs out, or the job is released, it writes it.
TEST(BenchRadios, ARadioWhoseBenchWasKilledIsRedUntilItsJobIsFreed) {
    for (const bool release : {true, false}) {
        SCOPED_TRACE(release ? "released" : "lease ran out");
        const std::string serial = "12340100475";
        ArchiveBench b(serial);
        b.queue("serial,mch_text@0\n" + serial + ",ALPHA\n");
        // The bench that took it is gone without a word.
        const auto lease = release ? kJobLease : std::chrono::milliseconds(1500);
        const auto taken = b.store->takeJob(serial, "bench-west", lease);
        ASSERT_TRUE(taken && taken.value.job) << taken.status.message;
        ASSERT_TRUE(b.bench.start());

        const BenchRadio refused = b.plugIn();
        EXPECT_EQ(refused.outcome, BenchOutcome::NoJob);
        EXPECT_TRUE(benchAlarm(refused));
        EXPECT_EQ(benchAdvice(refused), "partly written: write again");
        EXPECT_TRUE(has(refused.radio.message, "taken by bench bench-west at "))
            << refused.radio.message;
        EXPECT_EQ(b.radios[0]->activity().writesStarted, 0);

        if (release) {
            ASSERT_TRUE(b.store->releaseJobs(serial, "bench-west was switched off"));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1600));
        }
        const BenchRadio written = b.plugIn();
        EXPECT_EQ(written.outcome, BenchOutcome::Done) << written.radio.message;
        EXPECT_FALSE(benchAlarm(written));
        EXPECT_EQ(firstChannelName(b.radios[0]->memory()), "ALPHA       ");
        b.bench.stop();
        EXPECT_EQ(b.recorder.finish(), 0);
    }
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

const auto* const kBenchServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::PostgresEnvironment);

// Two benches share one server; each of three queued radios shows up at both
// (a radio of the same serial on each bench's cable): every job is carried
// out by exactly one bench, the other leaves its radio alone, and the jobs
// list says which bench did what. A radio with no job is written by none.
TEST(BenchRadiosOnAServer, TwoBenchesCarryOutEachQueuedJobOnce) {
    test::PostgresServer* server = nullptr;
    QX_NEED_POSTGRES(server);
    test::TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    test::TestDocument t;
    const ArchiveLocation location = ArchiveLocation::parse(server->newArchive());

    const std::string tmpl = dir.file("template.dat");
    cmcEeprom memory = oneChannelRadio("DISPATCH");
    ASSERT_EQ(saveCloneFile(tmpl, memory), 0);
    const std::vector<std::string> serials = {"12340100490", "12340100491", "12340100492"};
    const std::string unqueued = "12340100493";
    const JobsFromTable queued =
        jobsFromTable(t.texts, t.screen, t.settings, tmpl,
                      "serial,mch_text@0\n" + serials[0] + ",ALPHA\n" + serials[1] + ",BRAVO\n" +
                          serials[2] + ",CHARLIE\n");
    ASSERT_TRUE(queued.problems.empty());
    {
        auto store = openStore(location);
        ASSERT_TRUE(store) << store.status.message;
        const auto added = store.value->addJobs(queued.templateImage, queued.jobs);
        ASSERT_TRUE(added) << added.status.message;
    }

    struct BenchSide {
        std::string name, folder;
        std::unique_ptr<Recorder> recorder;
        std::unique_ptr<ArchiveBenchJobs> jobs;
        std::unique_ptr<Bench> bench;
        std::vector<std::unique_ptr<sim::VirtualRadio>> radios;
    };
    EventLoop loop;
    TimerHostScope host(loop);
    BenchSide sides[2];
    for (int b = 0; b < 2; ++b) {
        BenchSide& side = sides[b];
        side.name = b == 0 ? "bench-north" : "bench-south";
        side.folder = dir.file(side.name);
        std::filesystem::create_directory(side.folder);
        // Each bench its own connection, as two programs have.
        side.recorder = std::make_unique<Recorder>(location, dir.file(side.name + ".spool"));
        side.recorder->waitLonger(std::chrono::seconds(60));
        side.jobs = std::make_unique<ArchiveBenchJobs>(*side.recorder, side.name);
        FleetOptions options;
        options.archive = side.recorder.get();
        side.bench = std::make_unique<Bench>(t.texts, t.screen, t.settings, *side.jobs, options,
                                             std::vector<std::string>{side.folder}, 20);
        ASSERT_TRUE(side.bench->start());
    }
    // Every radio at both benches, plugged in at nearly the same moment.
    std::vector<std::string> all = serials;
    all.push_back(unqueued);
    for (BenchSide& side : sides) {
        side.radios = test::oneChannelRadios("OLD", all);
        ASSERT_EQ(side.radios.size(), all.size());
    }
    for (std::size_t i = 0; i < all.size(); ++i)
        for (BenchSide& side : sides) {
            const std::string link = side.folder + "/usb-" + all[i];
            ASSERT_EQ(::symlink(side.radios[i]->devicePath().c_str(), link.c_str()), 0);
        }
    const auto settled = [&] {
        for (const BenchSide& side : sides) {
            if (side.bench->radios().size() < all.size()) return false;
            for (const BenchRadio& r : side.bench->radios())
                if (r.outcome == BenchOutcome::Working) return false;
        }
        return true;
    };
    ASSERT_TRUE(loop.runUntil(settled, 120000));
    // Each bench's records and ends, kept as a command's end keeps them.
    for (BenchSide& side : sides)
        EXPECT_EQ(side.recorder->finish(), 0) << side.name;

    auto store = openStore(location);
    ASSERT_TRUE(store) << store.status.message;
    const auto jobs = store.value->jobs(std::nullopt);
    ASSERT_TRUE(jobs) << jobs.status.message;
    ASSERT_EQ(jobs.value.size(), serials.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i]);
        int written = 0;
        std::string by;
        for (const BenchSide& side : sides) {
            const sim::VirtualRadio& radio = *side.radios[i];
            if (radio.activity().writesStarted == 0) {
                EXPECT_EQ(firstChannelName(radio.memory()), "OLD         ");
                continue;
            }
            ++written;
            by = side.name;
            EXPECT_EQ(radio.activity().writesStarted, 1);
        }
        if (all[i] == unqueued) {
            EXPECT_EQ(written, 0) << "no job, never written";
            continue;
        }
        EXPECT_EQ(written, 1) << "once, by one bench";
        const auto job = std::find_if(jobs.value.begin(), jobs.value.end(),
                                      [&](const Job& j) { return j.serial == all[i]; });
        ASSERT_NE(job, jobs.value.end());
        EXPECT_EQ(job->state, JobState::Done) << job->resultMessage;
        EXPECT_EQ(job->bench, by);
    }
    ::unsetenv("XDG_DATA_HOME");
}

// While the archive cannot be reached a bench takes none of its jobs and
// says why; the jobs of its own table go on. Back, the archive's job is
// taken once, and its end is kept with the bench that did it.
TEST(BenchJobs, AnArchiveAwayGivesNoJobWhileTheTablesGoOn) {
    test::TempDir dir;
    test::TestDocument t;
    const std::string tmpl = dir.file("template.dat");
    cmcEeprom memory = oneChannelRadio("DISPATCH");
    ASSERT_EQ(saveCloneFile(tmpl, memory), 0);
    const ArchiveLocation location = ArchiveLocation::sqliteFile(dir.file("archive.sqlite"));
    {
        const JobsFromTable queued = jobsFromTable(t.texts, t.screen, t.settings, tmpl,
                                                   "serial,mch_text@0\n12340100482,A\n");
        ASSERT_TRUE(queued.problems.empty());
        auto store = openStore(location);
        ASSERT_TRUE(store) << store.status.message;
        ASSERT_TRUE(store.value->addJobs(queued.templateImage, queued.jobs));
    }
    std::vector<FleetProblem> problems;
    TableBenchJobs table(tmpl, parseFleetTable("serial,mch_text@0\n12340100777,B\n", problems));
    ASSERT_TRUE(problems.empty());

    test::writeFile(dir.file("a-file"), "");
    EventLoop loop;
    TimerHostScope host(loop);
    // A source's answer, waited for as a bench's loop waits.
    const auto take = [&loop](BenchJobs& jobs, const std::string& serial) {
        std::optional<BenchLookup> answer;
        jobs.take(serial, [&answer](BenchLookup lookup) { answer = std::move(lookup); });
        EXPECT_TRUE(loop.runUntil([&] { return answer.has_value(); }, 60000));
        return answer.value_or(BenchLookup{});
    };
    Recorder away(ArchiveLocation::sqliteFile(dir.file("a-file") + "/archive.sqlite"),
                  dir.file("away.spool"));
    ArchiveBenchJobs fromAway(away, "bench-north");
    BenchJobsInTurn both(table, fromAway);
    const BenchLookup queuedThere = take(both, "12340100482");
    EXPECT_EQ(queuedThere.kind, BenchLookup::Kind::Away);
    EXPECT_TRUE(has(queuedThere.message, "cannot be reached")) << queuedThere.message;
    EXPECT_EQ(take(both, "12340100777").kind, BenchLookup::Kind::Work) << "the table's goes on";

    Recorder here(location, dir.file("here.spool"));
    here.waitLonger(std::chrono::seconds(60));
    ArchiveBenchJobs jobs(here, "bench-north");
    const BenchLookup taken = take(jobs, "12340100482");
    ASSERT_EQ(taken.kind, BenchLookup::Kind::Work) << taken.message;
    EXPECT_FALSE(taken.work.templateMemory.empty());
    ASSERT_TRUE(taken.work.table);
    EXPECT_EQ(taken.work.table->rows.size(), 1u);
    EXPECT_EQ(take(jobs, "12340100482").kind, BenchLookup::Kind::None) << "taken once";
    // A job ends done only after its write is kept.
    Version written;
    written.serial = "12340100482";
    written.kind = VersionKind::Written;
    written.image = taken.work.templateMemory;
    stampHere(written);
    here.record(written);
    jobs.end(taken.jobId, true, 0, "written and verified");
    EXPECT_EQ(here.finish(), 0) << "its end told";
    auto store = openStore(location);
    ASSERT_TRUE(store) << store.status.message;
    const auto listed = store.value->jobs(JobState::Done);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed.value.size(), 1u);
    EXPECT_EQ(listed.value[0].bench, "bench-north");
}

}  // namespace
}  // namespace qx
