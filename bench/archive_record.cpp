// What keeping a clone read in the archive costs: the record of the memory
// (its variant and channel names), computed on the loop, then the image's
// digest, compression and the insert on the archive's own thread, waited for
// here; on the embedded file and, when
// QX_BENCH_POSTGRES names a database, on a server. Every read differs from
// the one before, so each stores an image of its own: the dearer case. A
// read of the whole memory takes about 49 s on the wire.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/ArchiveRecords.h"
#include "archive/Recorder.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "sim/RadioMemory.h"

namespace qx {
namespace {

// A radio's memory with every channel in use and named.
cmcEeprom fullMemory() {
    cmcEeprom memory;
    sim::loadFactoryMemory(ModelKind::Lmr, memory);
    unpackImage(memory, ModelKind::Lmr);
    std::uint8_t* bytes = memory.bytes();
    for (int g = 0; g < 4; ++g)
        setBankCount(bytes, g, kChannelSlots / 4);
    std::mt19937 rng(3);
    FieldAccess fa(bytes);
    for (int slot = 0; slot < kChannelSlots; ++slot) {
        fa.load(RecordKind::LmrChannel, slot);
        const std::int64_t rx = 136000000 + std::int64_t(rng() % 60000) * 6250;
        fa.setValue(FieldId::Mch_FreqR, rx);
        fa.setValue(FieldId::Mch_FreqT, rx);
        fa.setText(FieldId::Mch_Text, "UNIT " + std::to_string(slot));
        fa.store();
    }
    packImage(memory, ModelKind::Lmr, PackMode::File);
    return memory;
}

void recordReads(benchmark::State& state, const ArchiveLocation& location,
                 const std::string& spool) {
    Recorder recorder(location, spool);
    // Here the store's time is measured: nothing goes to the spool.
    recorder.recordWait = std::chrono::seconds(60);
    std::string notTaken;
    recorder.notice = [&notTaken](const std::string& text) { notTaken = text; };
    cmcEeprom memory = fullMemory();
    int n = 0;
    for (auto _ : state) {
        // Another radio's read: one byte of a name differs.
        memory.SetByte(0x0100 + n % 64, std::uint8_t(n));
        Version v = cloneVersion(VersionKind::Read, std::to_string(12340100000LL + n % 100),
                                 "/dev/ttyUSB0", memory);
        // Posted to the archive's thread, then waited for until stored.
        recorder.record(v);
        recorder.finish();
        if (!notTaken.empty()) state.SkipWithError(notTaken.c_str());
        ++n;
    }
}

void BM_RecordARead_Sqlite(benchmark::State& state) {
    const std::string folder =
        std::filesystem::temp_directory_path() / ("qx-bench-record-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    recordReads(state, ArchiveLocation::sqliteFile(folder + "/archive.sqlite"),
                folder + "/spool.sqlite");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecordARead_Sqlite)->Unit(benchmark::kMillisecond);

void BM_RecordARead_Postgres(benchmark::State& state) {
    const char* server = std::getenv("QX_BENCH_POSTGRES");
    if (!server || !*server) {
        state.SkipWithError("QX_BENCH_POSTGRES names no database");
        for (auto _ : state) {
        }
        return;
    }
    const std::string spool = std::filesystem::temp_directory_path() /
                              ("qx-bench-record-spool-" + std::to_string(::getpid()));
    recordReads(state, ArchiveLocation::parse(server), spool);
    std::filesystem::remove(spool);
}
BENCHMARK(BM_RecordARead_Postgres)->Unit(benchmark::kMillisecond);

// The record alone, without the store: what the clone command computes.
void BM_RecordOfAMemory(benchmark::State& state) {
    const cmcEeprom memory = fullMemory();
    for (auto _ : state)
        benchmark::DoNotOptimize(versionOfMemory(VersionKind::Read, "12340100482", memory));
}
BENCHMARK(BM_RecordOfAMemory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qx

BENCHMARK_MAIN();
