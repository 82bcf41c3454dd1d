// qxr against the virtual radio over a real pseudo-terminal: what a
// technician sees at the end of a cable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/CloneCommands.h"
#include "app/FileCommands.h"
#include "archive/ArchiveLocation.h"
#include "archive/Spool.h"
#include "archive/Store.h"
#include "common/Paths.h"
#include "image/CloneFile.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "sim/RadioMemory.h"
#include "sim/VirtualRadio.h"
#include "support/OneChannelRadio.h"
#include "support/PostgresServer.h"
#include "support/Run.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace qx {
namespace {

using test::has;

using test::firstChannelName;
using test::oneChannelRadio;

class QxrRadio : public ::testing::Test {
protected:
    void SetUp() override {
        // The reads kept of radios are the test's own.
        ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
        std::string error;
        ASSERT_TRUE(radio.start(&error)) << error;
        port = radio.devicePath();
    }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }
    test::RunResult qxr(std::vector<std::string> args) { return test::runProgram("qxr", args); }

    sim::VirtualRadio radio{oneChannelRadio("DISPATCH")};
    std::string port;
    test::TempDir dir;
};

// The clone data file's bytes, not as File Open prepares them.
cmcEeprom fileBytes(const std::string& path) {
    cmcEeprom bytes(place::kImageSize);
    FileImage file;
    configureAppFile(file);
    file.attach(bytes);
    EXPECT_EQ(file.read(path), 0);
    return bytes;
}

TEST_F(QxrRadio, IdentifyReadAndWrite) {
    auto id = qxr({"identify", "--port", port});
    ASSERT_EQ(id.status, 0) << id.err;
    EXPECT_TRUE(has(id.out, "model code        5513")) << id.out;
    EXPECT_TRUE(has(id.out, "data revision     5"));
    EXPECT_TRUE(has(id.out, "kind              hand-held"));
    EXPECT_TRUE(has(id.out, "serial number     12340100482"))
        << "as the information window shows it";

    // A read is a backup: the radio's memory byte for byte, also where the
    // program would tidy it up (a stray byte in a record's unused part). What
    // the radio does not send, beyond its used memory, is erased memory.
    cmcEeprom memory = radio.memory();
    memory.SetByte(0x0800, 0x5A);
    radio.setMemory(memory);
    const std::size_t sent = std::size_t(radio.withProtocol([](const sim::RadioProtocol& p) {
                                 return p.usedEnd();
                             }) | 0x000F) +
                             1;
    const std::string file = dir.file("radio.dat");
    auto read = qxr({"read", "--port", port, "-o", file});
    ASSERT_EQ(read.status, 0) << read.err;
    // The radio's line as the desktop's messages keep it.
    const std::string shownPort = port.substr(std::string("/dev/").size());
    EXPECT_EQ(read.out, file + ": Lmr radio read\nRead 12340100482 (Lmr) on " + shownPort +
                            ": archive version 1\n");
    const cmcEeprom stored = fileBytes(file);
    EXPECT_EQ(0, std::memcmp(stored.bytes(), memory.bytes(), sent));
    const std::vector<std::uint8_t> erased(place::kEepromSize - sent, 0xFF);
    EXPECT_EQ(0, std::memcmp(stored.bytes() + sent, erased.data(), erased.size()));
    cmcEeprom got;
    ASSERT_EQ(openCloneFile(file, got, true), 0);
    EXPECT_TRUE(has(qxr({"dump", file}).out, "DISPATCH"));

    // Rename the channel in the file and write it back.
    unpackImage(got, ModelKind::Lmr);
    FieldAccess ch(got.bytes());
    ch.load(RecordKind::LmrChannel, 0);
    ch.setText(FieldId::Mch_Text, "FIRE");
    ch.store();
    ASSERT_FALSE(packImage(got, ModelKind::Lmr, PackMode::File));
    ASSERT_EQ(saveCloneFile(file, got), 0);

    auto refused = qxr({"write", "--port", port, file});
    EXPECT_EQ(refused.status, 77) << "no terminal to ask on and no --yes";
    EXPECT_TRUE(has(refused.err, "--yes"));
    EXPECT_EQ(firstChannelName(radio.memory()), "DISPATCH    ");

    // Confirmed beforehand: no question printed, the result on standard output.
    auto write = qxr({"write", "--port", port, "--yes", file});
    ASSERT_EQ(write.status, 0) << write.err;
    EXPECT_FALSE(has(write.err, "Continue?")) << write.err;
    EXPECT_TRUE(has(write.err, "written"));
    EXPECT_EQ(write.out, file + ": written into the Lmr radio\nWrote 12340100482 (Lmr) on " +
                             shownPort + ": archive version 2\n");
    EXPECT_EQ(firstChannelName(radio.memory()), "FIRE        ");
}

// Progress goes to standard error, never to the results: without a terminal
// as plain lines (start, every quarter, end) rather than a redrawn bar, and
// not at all with --quiet.
TEST_F(QxrRadio, ProgressIsPlainLinesOnStandardErrorUnlessQuiet) {
    const std::string file = dir.file("radio.dat");
    auto read = qxr({"read", "--port", port, "-o", file});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out.rfind(file + ": Lmr radio read\nRead 12340100482 (Lmr) on ", 0), 0u)
        << read.out;
    EXPECT_FALSE(has(read.err, "\r")) << read.err;
    std::vector<std::string> percents;
    std::istringstream lines(read.err);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 4 && line[4] == ' ' && line[3] == '%')
            percents.push_back(line.substr(0, 4));
    EXPECT_EQ(percents, (std::vector<std::string>{"  0%", " 25%", " 50%", " 75%", "100%"}))
        << read.err;
    EXPECT_TRUE(has(read.err, "100% ")) << read.err;

    for (auto args :
         std::vector<std::vector<std::string>>{{"read", "--port", port, "-o", file, "--quiet"},
                                               {"write", "--port", port, "--yes", "-q", file}}) {
        SCOPED_TRACE(args[0]);
        auto r = qxr(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(has(r.err, "%")) << r.err;
        EXPECT_FALSE(r.out.empty());
    }
}

// Each failure that is not the radio's or the file's ends with a status of its
// own, and leaves the radio and the files as they were.
TEST_F(QxrRadio, FailuresBesideTheProtocolHaveTheirOwnStatus) {
    const std::string empty = dir.file("empty.dat");
    ASSERT_EQ(qxr({"new", "--model", "Lmr", "-o", empty}).status, 0);
    const std::string kept = dir.file("kept.dat");
    test::writeFile(kept, "yesterday's backup\n");
    ::chmod(kept.c_str(), 0444);
    const bool root = ::geteuid() == 0;

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{"read", "-o", dir.file("no/such/folder.dat")},
         73,
         "cannot write " + dir.file("no/such/folder.dat") + ": No such file or directory"},
        {{"read", "-o", dir.path()}, 73, ": Is a directory; the radio was not read"},
        {{"read", "-o", kept}, root ? 0 : 73, root ? "" : ": Permission denied"},
        {{"write", "--yes", dir.file("missing.dat")}, 66, "No such file or directory"},
        {{"write", "--yes", empty}, 65, "no memory channel in use"},
    };
    for (const Case& c : cases) {
        if (c.status == 0) continue;
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, {"--port", port});
        auto r = qxr(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(has(r.err, c.says)) << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    const sim::RadioActivity activity = radio.activity();
    EXPECT_EQ(activity.readsStarted, 0) << "the radio was asked for a read nobody could keep";
    EXPECT_EQ(activity.writesStarted, 0);
    EXPECT_EQ(test::readFile(kept), "yesterday's backup\n");
    EXPECT_FALSE(std::ifstream(dir.file("no/such/folder.dat")).good());
}

// The folder of FILE goes away during the read: the read is kept elsewhere,
// not lost.
TEST_F(QxrRadio, AReadThatCannotBeSavedIsKeptElsewhere) {
    const std::string folder = dir.file("usb-stick"), spare = dir.file("tmp");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(spare.c_str(), 0700), 0);
    bool readStarted = false;
    std::thread pullStick([&] {
        readStarted = test::waitFor([&] { return radio.activity().readsStarted > 0; });
        ::rmdir(folder.c_str());
    });
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string restore = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", spare.c_str(), 1);
    auto r = qxr({"read", "--port", port, "-o", folder + "/radio.dat"});
    oldTmp ? ::setenv("TMPDIR", restore.c_str(), 1) : ::unsetenv("TMPDIR");
    pullStick.join();

    EXPECT_TRUE(readStarted) << r.err;
    EXPECT_EQ(r.status, 73) << r.err;
    EXPECT_TRUE(has(r.err, "could not be written: No such file or directory")) << r.err;
    const std::string note = "the memory read is kept in ";
    const std::size_t at = r.err.find(note + spare + "/qxr-read-");
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::string kept =
        r.err.substr(at + note.size(), r.err.find('\n', at) - at - note.size());
    const cmcEeprom memory = radio.memory();
    const int sent = radio.withProtocol([](const sim::RadioProtocol& p) { return p.usedEnd(); });
    EXPECT_EQ(0, std::memcmp(fileBytes(kept).bytes(), memory.bytes(), std::size_t(sent))) << kept;
}

TEST_F(QxrRadio, FailuresEndWithTheirCodeAndSayWhy) {
    struct Case {
        sim::Fault fault;
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {sim::Fault::OtherModel, {"identify"}, 11, "Another model answered"},
        {sim::Fault::BadChecksum, {"read", "-o", "x.dat"}, 6, "could not be understood"},
        {sim::Fault::Silence, {"identify", "--low-speed"}, 5, "did not answer in time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(sim::faultName(c.fault)));
        radio.setFault(c.fault);
        std::vector<std::string> args = c.args;
        for (auto& a : args)
            if (a == "x.dat") a = dir.file("x.dat");
        args.insert(args.begin() + 1, {"--port", port});
        auto r = qxr(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(has(r.err, c.says)) << r.err;
        EXPECT_TRUE(has(r.err, "Check that the cloning cable"));
    }
    EXPECT_FALSE(std::ifstream(dir.file("x.dat")).good()) << "a failed read writes no file";
}

// A write whose line drops half-way says the radio is partly written and
// what to do, as a cancelled write does.
TEST_F(QxrRadio, AWriteCutShortSaysTheRadioIsPartlyWritten) {
    const std::string file = dir.file("radio.dat");
    cmcEeprom memory = oneChannelRadio("FIRE");
    ASSERT_EQ(saveCloneFile(file, memory), 0);
    radio.setFault(sim::Fault::LineDropped);
    auto r = qxr({"write", "--port", port, "--yes", file});
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_TRUE(has(r.err, "The radio did not answer in time.\nThe write stopped after ")) << r.err;
    EXPECT_TRUE(has(r.err,
                    "it now holds part of the new memory and part of its old one. Write it "
                    "again, in full, before the radio is used."))
        << r.err;
}

// A radio whose kept read holds another variant: identify names it, and
// --yes does not write another variant into it.
TEST_F(QxrRadio, ARadioOfAnotherVariantIsNamedAndNotWrittenOnYes) {
    cmcEeprom pmrZ;
    ASSERT_EQ(sim::loadFactoryMemory(ModelKind::PmrZ, pmrZ), 0);
    const std::string kept = readBackupPath(ModelKind::PmrZ, "12340100482");
    ASSERT_EQ(saveCloneFile(kept, pmrZ), 0);
    auto id = qxr({"identify", "--port", port});
    ASSERT_EQ(id.status, 0) << id.err;
    EXPECT_TRUE(has(id.out, "variant           PmrZ (its read kept in " + fileNameOf(kept) + ")"))
        << id.out;
    EXPECT_TRUE(has(id.out, "model             QX-R4410 PMR/Zeph hand-held")) << id.out;

    const std::string file = dir.file("radio.dat");
    cmcEeprom memory = oneChannelRadio("FIRE");
    ASSERT_EQ(saveCloneFile(file, memory), 0);
    auto write = qxr({"write", "--port", port, "--yes", file});
    EXPECT_EQ(write.status, 77) << write.err;
    EXPECT_TRUE(has(write.err, "the radio holds a PmrZ image, " + file + " a Lmr one"))
        << write.err;
    EXPECT_EQ(radio.activity().writesStarted, 0);
    EXPECT_EQ(firstChannelName(radio.memory()), "DISPATCH    ");

    // Without a read kept, the identity tells the kind of set alone.
    std::filesystem::remove(kept);
    id = qxr({"identify", "--port", port, "--json"});
    EXPECT_TRUE(has(id.out, "\"variant\": null")) << id.out;
}

TEST_F(QxrRadio, PortTroubleNamesTheDevice) {
    auto missing = qxr({"identify", "--port", dir.file("ttyUSB9")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(has(missing.err, "There is no serial device " + dir.file("ttyUSB9")))
        << missing.err;

    // Another program holds the device.
    const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    auto busy = qxr({"identify", "--port", port});
    ::close(fd);
    EXPECT_EQ(busy.status, 2);
    EXPECT_TRUE(has(busy.err, "in use by another program")) << busy.err;
}

TEST_F(QxrRadio, ARadioThatGoesAwayMidReadIsReported) {
    radio.setPace(9600);  // slow enough that the read is still under way
    bool dataFlowed = false;
    std::thread unplug([&] {
        // Pulled out once data flow, not during the speed changes before.
        dataFlowed = test::waitFor([&] { return radio.activity().dataFrames >= 4; });
        radio.stop();
    });
    auto r = qxr({"read", "--port", port, "-o", dir.file("y.dat")});
    unplug.join();
    EXPECT_TRUE(dataFlowed) << r.err;
    EXPECT_EQ(r.status, 17) << r.err;
    EXPECT_TRUE(has(r.err, "went away")) << r.err;
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

const auto* const kServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::PostgresEnvironment);

std::vector<VersionKind> kindsOf(const std::vector<HistoryEntry>& history) {
    std::vector<VersionKind> out;
    for (const HistoryEntry& e : history)
        out.push_back(e.kind);
    return out;
}

// A read and a write are kept, by default in the user's data folder, the
// write naming the read it replaced; the read comes back byte for byte as
// the file it was saved in. --no-archive keeps nothing.
TEST_F(QxrRadio, ReadsAndWritesAreKeptInTheArchive) {
    const std::string file = dir.file("radio.dat");
    auto read = qxr({"read", "--port", port, "-o", file, "--quiet"});
    ASSERT_EQ(read.status, 0) << read.err;
    auto write = qxr({"write", "--port", port, "--yes", "--quiet", file});
    ASSERT_EQ(write.status, 0) << write.err;
    ASSERT_EQ(qxr({"read", "--port", port, "-o", file, "--quiet", "--no-archive"}).status, 0);

    auto opened = openStore(ArchiveLocation::sqliteFile(dir.file("qx-r4410/archive.sqlite")));
    ASSERT_TRUE(opened) << opened.status.message;
    const auto history = opened.value->history("12340100482");
    ASSERT_TRUE(history) << history.status.message;
    ASSERT_EQ(kindsOf(history.value), (std::vector{VersionKind::Read, VersionKind::Written}));
    EXPECT_EQ(history.value[1].replaces, history.value[0].id);
    EXPECT_EQ(history.value[0].model, "Lmr");
    EXPECT_EQ(history.value[0].port, port);
    const auto got = opened.value->get({"12340100482", 1, {}});
    ASSERT_TRUE(got) << got.status.message;
    const cmcEeprom saved = fileBytes(file);
    ASSERT_EQ(got.value.image.size(), std::size_t(place::kEepromSize));
    EXPECT_EQ(0, std::memcmp(got.value.image.data(), saved.bytes(), place::kEepromSize));
}

// One radio's programming goes into another only when the user says so: a
// read saved under any name is that radio's where the archive holds it as
// such. Without a terminal, --yes alone refuses and says what to give.
TEST_F(QxrRadio, AnotherRadiosProgrammingNeedsOtherRadioBesidesYes) {
    const std::string file = dir.file("radio.dat");
    ASSERT_EQ(qxr({"read", "--port", port, "-o", file, "--quiet"}).status, 0);
    sim::RadioIdentity other = radio.identity();
    other.serial = "04D2010001E3";  // shown as 12340100483
    radio.setIdentity(other);
    cmcEeprom blank = radio.memory();
    blank.SetByte(0x0800, 0x5A);
    radio.setMemory(blank);

    auto refused = qxr({"write", "--port", port, "--yes", "--quiet", file});
    EXPECT_EQ(refused.status, 77) << refused.err;
    EXPECT_TRUE(has(refused.err, "is radio 12340100482's programming")) << refused.err;
    EXPECT_TRUE(has(refused.err, "the radio on the port is 12340100483")) << refused.err;
    EXPECT_TRUE(has(refused.err, "--other-radio")) << refused.err;
    EXPECT_TRUE(radio.memory().equals(blank)) << "the radio is untouched";

    auto written = qxr({"write", "--port", port, "--yes", "--other-radio", "--quiet", file});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(has(written.out, "Wrote 12340100483 (Lmr) on ")) << written.out;
    EXPECT_FALSE(radio.memory().equals(blank));
}

// While another bench writes a radio, a write of it is refused with that
// bench's name and its own exit status; the radio is not touched. An archive
// that cannot be reached holds nothing up: the read is kept in the spool and
// the command says how to send it.
TEST_F(QxrRadio, AnotherBenchsRadioIsNotWrittenAndAnArchiveAwayHoldsNothingUp) {
    test::PostgresServer* server = nullptr;
    QX_NEED_POSTGRES(server);
    const std::string archive = server->newArchive();
    auto otherBench = openStore(ArchiveLocation::parse(archive));
    ASSERT_TRUE(otherBench) << otherBench.status.message;
    auto held = otherBench.value->lockRadio("12340100482", "bench-south");
    ASSERT_TRUE(held) << held.status.message;

    const std::string file = dir.file("radio.dat");
    ASSERT_EQ(qxr({"read", "--port", port, "-o", file, "--quiet", "--archive", archive}).status, 0);
    const int writesBefore = radio.activity().writesStarted;
    auto write = qxr({"write", "--port", port, "--yes", "--quiet", "--archive", archive, file});
    EXPECT_EQ(write.status, 75) << write.err;
    EXPECT_TRUE(has(write.err, "bench-south")) << write.err;
    EXPECT_EQ(radio.activity().writesStarted, writesBefore);
    held.value.release();
    EXPECT_EQ(qxr({"write", "--port", port, "--yes", "--quiet", "--archive", archive, file}).status,
              0);
    EXPECT_EQ(kindsOf(otherBench.value->history("12340100482").value),
              (std::vector{VersionKind::Read, VersionKind::Written}))
        << "the refused write is no version";

    const std::string away = "host=" + dir.path() + " dbname=none";
    auto read = qxr({"read", "--port", port, "-o", file, "--quiet", "--archive", away});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_TRUE(has(read.err, "qxr archive sync")) << read.err;
    Spool spool(defaultSpoolPath(), ArchiveLocation::parse(away));
    EXPECT_EQ(spool.pending().value, 1) << "kept for the archive it was meant for";
}

// A server that stops answering (frozen, as behind a network gone) never
// holds up a command: the read is saved and kept in the spool, and qxr ends
// within a second of the read; Ctrl+C ends its wait for the archive at once.
TEST_F(QxrRadio, AServerThatStopsAnsweringNeverHoldsUpTheCommand) {
    test::PostgresServer* server = nullptr;
    QX_NEED_POSTGRES(server);
    const std::string archive = server->newDatabase();
    auto store = openStore(ArchiveLocation::parse(archive), OpenFor::Setup);
    ASSERT_TRUE(store) << store.status.message;
    using Clock = std::chrono::steady_clock;
    const std::string file = dir.file("radio.dat");
    Clock::time_point start = Clock::now();
    ASSERT_EQ(qxr({"read", "--port", port, "-o", file, "--quiet", "--no-archive"}).status, 0);
    const Clock::duration alone = Clock::now() - start;

    ASSERT_TRUE(server->freeze());
    start = Clock::now();
    auto read = qxr({"read", "--port", port, "-o", file, "--quiet", "--archive", archive});
    const Clock::duration archived = Clock::now() - start;
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_LT(archived - alone, std::chrono::seconds(1));
    EXPECT_TRUE(has(read.err, "qxr archive sync")) << read.err;

    // Ctrl+C as soon as the read is saved, while qxr waits for the archive.
    const std::string second = dir.file("second.dat");
    const int pid = test::startProgram(
        "qxr", {"read", "--port", port, "-o", second, "--quiet", "--archive", archive},
        dir.file("second.out"));
    ASSERT_GT(pid, 0);
    while (!std::filesystem::exists(second) && ::waitpid(pid, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    start = Clock::now();
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << test::readFile(dir.file("second.out"));

    ASSERT_TRUE(server->thaw());
    Spool spool(defaultSpoolPath(), ArchiveLocation::parse(archive));
    EXPECT_EQ(spool.pending().value, 2);
    EXPECT_EQ(store.value->sync(spool).value.sent, 2);
}

}  // namespace
}  // namespace qx
