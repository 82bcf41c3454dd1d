// A bench against virtual radios whose devices appear in and go from a
// watched folder while it runs, as cables are plugged in and pulled out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/Bench.h"
#include "app/FleetTable.h"
#include "archive/ArchiveLocation.h"
#include "archive/Recorder.h"
#include "comm/EventLoop.h"
#include "comm/IdentityBlock.h"
#include "image/CloneFile.h"
#include "image/FileResult.h"
#include "sim/VirtualRadio.h"
#include "support/OneChannelRadio.h"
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
// again, a radio done is not written twice and the failed one is.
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
    std::vector<std::unique_ptr<sim::VirtualRadio>> radios;
    for (std::size_t i = 0; i <= rowless; ++i) {
        radios.push_back(std::make_unique<sim::VirtualRadio>(oneChannelRadio("OLD")));
        sim::RadioIdentity id;
        id.serial = *serialNumberStoredForm("1234010048" + std::to_string(i));
        radios.back()->setIdentity(id);
        std::string error;
        ASSERT_TRUE(radios.back()->start(&error)) << error;
    }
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
    FleetOptions options;
    options.archive = &recorder;
    Bench bench(t.texts, t.screen, t.settings, jobs, options, {folder}, 20);
    bool pulled = false;
    bench.onChange = [&](int i) {
        const FleetRadio& r = bench.radios()[size_t(i)].radio;
        if (!pulled && r.serial == "12340100483" && r.phase == FleetPhase::Writing) {
            pulled = true;
            radios[failing]->setFault(sim::Fault::LineDropped);
        }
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
    EXPECT_TRUE(has(benchAdvice(dropped), "written again")) << benchAdvice(dropped);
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
    EXPECT_EQ(seen[radios.size() + 1].outcome, BenchOutcome::Done)
        << seen[radios.size() + 1].radio.message;
    EXPECT_EQ(firstChannelName(radios[failing]->memory()), "DELTA       ");
    bench.stop();

    // Each radio's backup, write and verification are kept, as a fleet keeps
    // them, and the bench's run with them; a radio without a job has none.
    bench.recordRun();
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

}  // namespace
}  // namespace qx
