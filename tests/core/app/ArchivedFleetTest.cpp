// What a fleet write keeps in the archive, on the embedded file and on a
// server: every radio's backup, write and verification, the run's report,
// and nothing lost when the server goes away halfway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/CloneCommands.h"
#include "app/FileCommands.h"
#include "app/Fleet.h"
#include "archive/Recorder.h"
#include "comm/EventLoop.h"
#include "comm/IdentityBlock.h"
#include "image/FixedPlaces.h"
#include "sim/VirtualRadio.h"
#include "support/LoopGap.h"
#include "support/OneChannelRadio.h"
#include "support/PostgresServer.h"
#include "support/Run.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

using test::has;
using test::oneChannelRadio;

const auto* const kServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::PostgresEnvironment);

enum class Backend { Sqlite, Postgres };

cmcEeprom memoryOf(const std::vector<std::uint8_t>& image) {
    cmcEeprom memory(place::kImageSize);
    memory.fill(0xFF);
    memory.writeBlock(0, image.data(), std::int64_t(image.size()));
    return memory;
}

std::vector<VersionKind> kindsOf(const std::vector<HistoryEntry>& history) {
    std::vector<VersionKind> out;
    for (const HistoryEntry& e : history)
        out.push_back(e.kind);
    return out;
}

class ArchivedRadios : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
        if (GetParam() == Backend::Sqlite) {
            location = ArchiveLocation::sqliteFile(dir.file("archive.sqlite"));
        } else {
            QX_NEED_POSTGRES(server);
            location = ArchiveLocation::parse(server->newArchive());
        }
        recorder = std::make_unique<Recorder>(location, dir.file("spool.sqlite"));
        // A loaded machine may take longer to open the archive than a
        // clone would wait; this test is about what is kept, not when.
        recorder->waitLonger(std::chrono::seconds(60));
        recorder->notice = [this](const std::string& text) { t.screen.notice(text); };
        radios = test::oneChannelRadios("OLD", {std::begin(kSerials), std::end(kSerials)});
        ASSERT_EQ(radios.size(), std::size(kSerials));
        for (const auto& radio : radios)
            ports.push_back(radio->devicePath());
        const std::string path = dir.file("template.dat");
        cmcEeprom memory = oneChannelRadio("DISPATCH");
        ASSERT_EQ(saveCloneFile(path, memory), 0);
        templatePath = path;
    }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    std::unique_ptr<Store> openArchive() {
        auto opened = openStore(location);
        EXPECT_TRUE(opened) << opened.status.message;
        return std::move(opened.value);
    }

    // Runs the fleet on every radio; `onChange` sees each change.
    std::vector<FleetRadio> runFleet(std::function<void(FleetRun&, int)> onChange = {}) {
        std::vector<FleetProblem> problems;
        const FleetTable table = parseFleetTable("serial\n*\n", problems);
        EXPECT_TRUE(problems.empty());
        FleetOptions options;
        options.verify = true;
        options.archive = recorder.get();
        EventLoop loop;
        TimerHostScope host(loop);
        FleetRun run(t.texts, t.screen, t.settings, templatePath, table, options);
        if (onChange) run.onChange = [&](int i) { onChange(run, i); };
        EXPECT_TRUE(run.start(ports));
        EXPECT_TRUE(loop.runUntil([&] { return run.finished(); }, 120000));
        // As a command ends: what is on its way to the archive is kept.
        recorder->finish();
        return run.radios();
    }

    static constexpr const char* kSerials[] = {"12340100483", "12340100484", "12340100485"};
    test::TempDir dir;
    test::PostgresServer* server = nullptr;
    ArchiveLocation location;
    std::unique_ptr<Recorder> recorder;
    std::vector<std::unique_ptr<sim::VirtualRadio>> radios;
    std::vector<std::string> ports;
    std::string templatePath;
    test::TestDocument t;
};

// Each radio's history holds its backup, the image written (naming the
// backup it replaced) and its verification, all of the one run, whose
// report is kept too; the image written comes back byte for byte. A radio
// another bench is writing is left alone, and the refusal names that bench.
TEST_P(ArchivedRadios, AFleetRunKeepsEachRadiosVersionsAndAnotherBenchsRadioIsLeftAlone) {
    const std::unique_ptr<Store> otherBench = openArchive();
    ASSERT_TRUE(otherBench);
    Archived<RadioLock> held = otherBench->lockRadio(kSerials[2], "bench-south");
    ASSERT_TRUE(held) << held.status.message;

    const std::vector<FleetRadio> report = runFleet();
    ASSERT_EQ(report.size(), 3u);
    const std::unique_ptr<Store> store = openArchive();
    const auto runs = store->fleetRuns();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs.value.size(), 1u);
    EXPECT_TRUE(has(runs.value[0].report, kSerials[0])) << runs.value[0].report;

    for (int i : {0, 1}) {
        SCOPED_TRACE(kSerials[i]);
        EXPECT_EQ(report[size_t(i)].state, FleetState::Written) << report[size_t(i)].message;
        const auto history = store->history(kSerials[i]);
        ASSERT_TRUE(history) << history.status.message;
        ASSERT_EQ(kindsOf(history.value),
                  (std::vector{VersionKind::Backup, VersionKind::Written, VersionKind::Verified}));
        const HistoryEntry& written = history.value[1];
        EXPECT_EQ(written.replaces, history.value[0].id);
        EXPECT_EQ(written.replacedNumber, 1);
        for (const HistoryEntry& e : history.value) {
            EXPECT_EQ(e.fleetRun, runs.value[0].id);
            EXPECT_EQ(e.resultCode, kCloneOk) << e.resultMessage;
            EXPECT_EQ(e.port, ports[size_t(i)]) << "a terminal has no stable name of its own";
        }
        const auto image = store->get({kSerials[i], 2, {}});
        ASSERT_TRUE(image) << image.status.message;
        EXPECT_EQ(test::firstChannelName(memoryOf(image.value.image)), "DISPATCH    ");
        const auto verified = store->get({kSerials[i], 3, {}});
        ASSERT_TRUE(verified) << verified.status.message;
        EXPECT_EQ(
            0, std::memcmp(verified.value.image.data(), radios[size_t(i)]->memory().bytes(), 0x400))
            << "the read back is what the radio holds";
    }
    // Found by the name the template gave it.
    const auto named = store->radios({.model = {}, .since = {}, .search = "dispatch"});
    ASSERT_TRUE(named);
    EXPECT_EQ(named.value.size(), 2u);

    EXPECT_EQ(report[2].state, FleetState::Failed);
    EXPECT_EQ(report[2].code, kCloneHeld);
    EXPECT_TRUE(has(report[2].message, "bench-south")) << report[2].message;
    EXPECT_EQ(radios[2]->activity().writesStarted, 0);
    EXPECT_EQ(kindsOf(store->history(kSerials[2]).value), std::vector{VersionKind::Backup});
}

// The server stops while radios are being written: the radios are written
// all the same, what the archive could not take waits in the bench's spool,
// and once the server is back a sync stores each record once.
class ArchivedRadiosOnAServer : public ArchivedRadios {};

TEST_P(ArchivedRadiosOnAServer, AServerGoneMidRunLosesNothing) {
    std::thread stopping;
    const std::vector<FleetRadio> report = runFleet([&](FleetRun& run, int i) {
        if (i == 0 && run.radios()[0].phase == FleetPhase::Writing && !stopping.joinable())
            stopping = std::thread([this] { EXPECT_TRUE(server->pause()); });
    });
    ASSERT_TRUE(stopping.joinable());
    stopping.join();
    for (const FleetRadio& r : report)
        EXPECT_EQ(r.state, FleetState::Written) << r.serial << ": " << r.message;
    EXPECT_GT(recorder->pending().value, 0);
    EXPECT_TRUE(
        std::any_of(t.screen.messages.entries().begin(), t.screen.messages.entries().end(),
                    [](const LoggedMessage& m) { return has(m.text, "kept in the spool"); }))
        << "the bench is told";

    ASSERT_TRUE(server->resume());
    const std::unique_ptr<Store> store = openArchive();
    ASSERT_TRUE(store);
    Spool spool(dir.file("spool.sqlite"), location);
    const auto sent = store->sync(spool);
    ASSERT_TRUE(sent) << sent.status.message;
    EXPECT_GT(sent.value.sent, 0);
    EXPECT_EQ(store->sync(spool).value.sent, 0) << "sent once";
    for (const char* serial : kSerials) {
        SCOPED_TRACE(serial);
        EXPECT_EQ(kindsOf(store->history(serial).value),
                  (std::vector{VersionKind::Backup, VersionKind::Written, VersionKind::Verified}));
    }
    EXPECT_EQ(store->fleetRuns().value.size(), 1u);
}

// The server stops answering (frozen, as behind a network gone, its
// connections left open) while four radios on paced lines are being
// written: every radio is written and verified all the same, the loop that
// drives them never waits on the server, and what the archive could not take
// waits in the spool until it answers again, then goes there once.
TEST_P(ArchivedRadiosOnAServer, AFrozenServerHoldsNoRadioUp) {
    const std::vector<std::string> serials = {"12340100491", "12340100492", "12340100493",
                                              "12340100494"};
    auto paced = test::oneChannelRadios("OLD", serials);
    ASSERT_EQ(paced.size(), serials.size());
    std::vector<std::string> lines;
    for (auto& radio : paced) {
        radio->setPace(115200);
        lines.push_back(radio->devicePath());
    }
    // The deadlines a bench works with: this is about the radios' time.
    recorder = std::make_unique<Recorder>(location, dir.file("spool.sqlite"));
    recorder->notice = [this](const std::string& text) { t.screen.notice(text); };
    std::vector<FleetProblem> problems;
    const FleetTable table = parseFleetTable("serial\n*\n", problems);
    ASSERT_TRUE(problems.empty());
    FleetOptions options;
    options.verify = true;
    options.archive = recorder.get();
    EventLoop loop;
    TimerHostScope host(loop);
    test::LoopGap gap;
    bool frozen = false;
    FleetRun run(t.texts, t.screen, t.settings, templatePath, table, options);
    run.onChange = [&](int i) {
        if (!frozen && run.radios()[std::size_t(i)].phase == FleetPhase::Backup) {
            frozen = true;
            EXPECT_TRUE(server->freeze());
        }
    };
    ASSERT_TRUE(run.start(lines));
    ASSERT_TRUE(loop.runUntil([&] { return run.finished(); }, 120000));
    EXPECT_TRUE(frozen);
#ifndef __SANITIZE_ADDRESS__
    // A sanitized build's own work on the loop (opening each radio's copy
    // of the template, comparing it with its backup) takes longer than this.
    EXPECT_LT(gap.longest(), std::chrono::milliseconds(200)) << "the loop waited on the server";
#endif
    for (const FleetRadio& r : run.radios()) {
        EXPECT_EQ(r.state, FleetState::Written) << r.serial << ": " << r.message;
        EXPECT_EQ(r.message, "written and verified") << r.serial;
    }
    loop.runUntil(nullptr, 300);
    EXPECT_EQ(recorder->outstanding(), 0u);
    EXPECT_GT(recorder->pending().value, 0) << "the records wait in the spool";

    ASSERT_TRUE(server->thaw());
    EXPECT_EQ(recorder->finish(), 0) << "sent once the server answers";
    const std::unique_ptr<Store> store = openArchive();
    ASSERT_TRUE(store);
    for (const std::string& serial : serials) {
        SCOPED_TRACE(serial);
        EXPECT_EQ(kindsOf(store->history(serial).value),
                  (std::vector{VersionKind::Backup, VersionKind::Written, VersionKind::Verified}));
    }
    EXPECT_EQ(store->fleetRuns().value.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Stores, ArchivedRadios,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) {
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });
// A file does not go away.
INSTANTIATE_TEST_SUITE_P(Server, ArchivedRadiosOnAServer, ::testing::Values(Backend::Postgres),
                         [](const auto&) { return "Postgres"; });

}  // namespace
}  // namespace qx
