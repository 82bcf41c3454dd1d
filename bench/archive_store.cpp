// The radio archive: recording a version as every clone does, and the queries
// a shop runs over years of them (one radio's history, the radios list and
// its search among 100 000 versions of 10 000 radios), plus what a fleet of
// forty radios written from one template costs in stored bytes. The server's
// cases run when QX_BENCH_POSTGRES names a database (a libpq connection
// string) and are skipped otherwise.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/FileCommands.h"
#include "archive/ArchiveLocation.h"
#include "archive/SqlStore.h"
#include "archive/Store.h"
#include "common/Paths.h"
#include "image/Eeprom.h"

namespace qx {
namespace {

constexpr int kRadios = 10000;
constexpr int kVersionsEach = 10;
constexpr int kFleet = 40;

const std::vector<std::uint8_t>& factoryImage() {
    static const std::vector<std::uint8_t> bytes = [] {
        cmcEeprom image;
        if (openCloneFile(dataFilePath("Initial_Lmr.dat"), image, true) != 0) {
            std::fprintf(stderr, "no factory image of Lmr\n");
            std::exit(1);
        }
        return std::vector<std::uint8_t>(image.bytes(), image.bytes() + image.size());
    }();
    return bytes;
}

std::string serialOf(int radio) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "1234%07d", radio);
    return buf;
}

std::string tempFolder() {
    char folder[] = "/tmp/qxbench.XXXXXX";
    if (!::mkdtemp(folder)) std::exit(1);
    return folder;
}

struct Folder {
    std::string path = tempFolder();
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::unique_ptr<Store> openOrDie(const ArchiveLocation& location) {
    auto opened = openStore(location);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.status.message.c_str());
        std::exit(1);
    }
    return std::move(opened.value);
}

// A database of the server for the benchmarks, emptied first; nothing when
// none is named.
std::unique_ptr<Store> serverStore(benchmark::State& state) {
    const char* conninfo = std::getenv("QX_BENCH_POSTGRES");
    if (!conninfo || !*conninfo) {
        state.SkipWithError("set QX_BENCH_POSTGRES to a libpq connection string to run");
        return nullptr;
    }
    auto store = openOrDie(ArchiveLocation::parse(conninfo));
    SqlConnection& db = dynamic_cast<SqlStore&>(*store).connection();
    db.script("TRUNCATE notes, versions, fleet_runs, images, radio_locks");
    return store;
}

Version versionOf(const std::string& serial, std::vector<std::uint8_t> image) {
    Version v;
    v.serial = serial;
    v.model = "LMR";
    v.kind = VersionKind::Read;
    v.image = std::move(image);
    v.port = "usb-FTDI_FT232R_A1-if00-port0";
    stampHere(v);
    return v;
}

// One clone read of a radio not seen before: new content every time.
void recordVersions(benchmark::State& state, Store& store) {
    std::vector<std::uint8_t> image = factoryImage();
    std::uint32_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++n;
        std::memcpy(image.data() + 0x100, &n, sizeof n);
        Version v = versionOf(serialOf(int(n % 100000)), image);
        state.ResumeTiming();
        if (!store.record(v).value) state.SkipWithError("not recorded");
    }
    state.counters["image_bytes"] = double(image.size());
}

void BM_RecordVersion_Sqlite(benchmark::State& state) {
    Folder folder;
    auto store = openOrDie(ArchiveLocation::sqliteFile(folder.path + "/archive.sqlite"));
    recordVersions(state, *store);
}
BENCHMARK(BM_RecordVersion_Sqlite)->Unit(benchmark::kMillisecond);

void BM_RecordVersion_Postgres(benchmark::State& state) {
    if (auto store = serverStore(state)) recordVersions(state, *store);
}
BENCHMARK(BM_RecordVersion_Postgres)->Unit(benchmark::kMillisecond);

// 100 000 versions of 10 000 radios, each with its channel names to search;
// the images are small and few, as the queries never read them.
struct BigArchive {
    Folder folder;
    std::unique_ptr<Store> store;

    explicit BigArchive(std::unique_ptr<Store> s = nullptr) : store(std::move(s)) {
        if (!store) store = openOrDie(ArchiveLocation::sqliteFile(folder.path + "/archive.sqlite"));
        std::vector<std::vector<std::uint8_t>> images;
        for (int i = 0; i < 16; ++i)
            images.push_back(std::vector<std::uint8_t>(1024, std::uint8_t(i)));
        for (int k = 0; k < kVersionsEach; ++k)
            for (int r = 0; r < kRadios; ++r) {
                Version v = versionOf(serialOf(r), images[std::size_t((r + k) % 16)]);
                v.kind = k % 3 == 0 ? VersionKind::Read : VersionKind::Written;
                v.bench = "bench-" + std::to_string(r % 7);
                v.time = ArchiveTime(std::chrono::milliseconds(1700000000000LL)) +
                         std::chrono::minutes(k * kRadios + r);
                for (int c = 0; c < 16; ++c)
                    v.channelNames += "SITE " + std::to_string((r * 16 + c) % 50000) + "\n";
                store->record(v);
            }
    }
};

BigArchive& bigSqlite() {
    static BigArchive archive;
    return archive;
}

void BM_HistoryOfOneRadio_Sqlite(benchmark::State& state) {
    Store& store = *bigSqlite().store;
    int r = 0;
    for (auto _ : state) {
        auto h = store.history(serialOf(r = (r + 7919) % kRadios));
        if (h.value.size() != kVersionsEach) state.SkipWithError("wrong history");
    }
}
BENCHMARK(BM_HistoryOfOneRadio_Sqlite)->Unit(benchmark::kMicrosecond);

void BM_RadiosSearch_Sqlite(benchmark::State& state) {
    Store& store = *bigSqlite().store;
    RadioFilter filter;
    filter.search = "site 4242";  // a channel name of a few radios
    std::size_t found = 0;
    for (auto _ : state)
        found = store.radios(filter).value.size();
    state.counters["radios_found"] = double(found);
}
BENCHMARK(BM_RadiosSearch_Sqlite)->Unit(benchmark::kMillisecond);

void BM_RadiosList_Sqlite(benchmark::State& state) {
    Store& store = *bigSqlite().store;
    std::size_t found = 0;
    for (auto _ : state)
        found = store.radios({}).value.size();
    state.counters["radios"] = double(found);
}
BENCHMARK(BM_RadiosList_Sqlite)->Unit(benchmark::kMillisecond);

// Forty radios written from one template: one stored image, forty rows.
void BM_FleetFromOneTemplate_Sqlite(benchmark::State& state) {
    double perVersion = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Folder folder;
        const std::string file = folder.path + "/archive.sqlite";
        auto store = openOrDie(ArchiveLocation::sqliteFile(file));
        SqlConnection& db = dynamic_cast<SqlStore&>(*store).connection();
        const auto used = [&] {
            db.script("PRAGMA wal_checkpoint(TRUNCATE)");
            const SqlRows rows = db.query(
                "SELECT page_count * page_size - freelist_count * page_size FROM "
                "pragma_page_count(), pragma_page_size(), pragma_freelist_count()");
            return std::stod(rows.at(0).at(0).value_or("0"));
        };
        const double before = used();
        state.ResumeTiming();
        for (int i = 0; i < kFleet; ++i) {
            Version v = versionOf(serialOf(i), factoryImage());
            v.kind = VersionKind::Written;
            store->record(v);
        }
        state.PauseTiming();
        perVersion = (used() - before) / kFleet;
        state.ResumeTiming();
    }
    state.counters["stored_bytes_per_version"] = perVersion;
    state.counters["image_bytes"] = double(factoryImage().size());
}
BENCHMARK(BM_FleetFromOneTemplate_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qx

BENCHMARK_MAIN();
