// Bringing a bench's kept reads into the archive: 1000 clone data files of
// 250 radios, each a read of its own, into a fresh SQLite archive (the goal is
// under 10 s), and the same files again, which adds nothing.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/ArchiveCommands.h"
#include "app/FileCommands.h"
#include "archive/ArchiveLocation.h"
#include "archive/Store.h"
#include "common/Paths.h"
#include "image/Eeprom.h"

namespace qx {
namespace {

constexpr int kFiles = 1000;
constexpr int kRadios = 250;

std::string madeFolder() {
    char folder[] = "/tmp/qxbench.XXXXXX";
    if (!::mkdtemp(folder)) std::exit(1);
    return folder;
}

struct BenchFolder {
    std::string path = madeFolder();
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void die(const std::string& why) {
    std::fprintf(stderr, "archive_import: %s\n", why.c_str());
    std::exit(1);
}

// The kept reads, made once: the factory image of Lmr with a byte of its own
// in every file, named as the programs name them.
const BenchFolder& keptReads() {
    static const BenchFolder reads = [] {
        BenchFolder folder;
        cmcEeprom image;
        if (openCloneFile(dataFilePath("Initial_Lmr.dat"), image, true) != 0)
            die("no factory image of Lmr");
        for (int n = 0; n < kFiles; ++n) {
            std::memcpy(image.bytes() + 0x100, &n, sizeof n);
            char name[96];
            std::snprintf(name, sizeof name, "/2026-%02d-%02d_%02d%02d00_Lmr_1234%07d.dat",
                          1 + n / 250, 1 + n % 28, n % 24, n % 60, n % kRadios);
            if (saveCloneFile(folder.path + name, image) != 0) die("cannot write the reads");
        }
        return folder;
    }();
    return reads;
}

std::unique_ptr<Store> freshStore(const std::string& folder) {
    auto opened = openStore(ArchiveLocation::sqliteFile(folder + "/archive.sqlite"));
    if (!opened) die(opened.status.message);
    return std::move(opened.value);
}

void BM_ImportKeptReads_Sqlite(benchmark::State& state) {
    const std::string reads = keptReads().path;
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder archive;
        auto store = freshStore(archive.path);
        state.ResumeTiming();
        const ImportCount count = importKeptReads(*store, {reads});
        if (count.imported != kFiles || !count.refused.empty())
            state.SkipWithError(("imported " + std::to_string(count.imported)).c_str());
    }
    state.counters["files"] = kFiles;
    state.counters["files_per_second"] =
        benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ImportKeptReads_Sqlite)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void BM_ImportKeptReadsAgain_Sqlite(benchmark::State& state) {
    const std::string reads = keptReads().path;
    BenchFolder archive;
    auto store = freshStore(archive.path);
    importKeptReads(*store, {reads});
    for (auto _ : state) {
        const ImportCount count = importKeptReads(*store, {reads});
        if (count.alreadyThere != kFiles) state.SkipWithError("a read was added twice");
    }
    state.counters["files"] = kFiles;
}
BENCHMARK(BM_ImportKeptReadsAgain_Sqlite)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace qx

BENCHMARK_MAIN();
