// The radio archive: recording a version as every clone does, and the queries
// a shop runs over years of them (one radio's history, the radios list and
// its search among 100 000 versions of 10 000 radios), plus what a fleet of
// forty radios written from one template costs in stored bytes; each on an
// SQLite file and on a PostgreSQL server. The server is the database that
// QX_BENCH_POSTGRES names (a libpq connection string), or else a throwaway
// one started as the tests start theirs.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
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
#include "image/FixedPlaces.h"
#include "support/PostgresServer.h"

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
    auto opened = openStore(location, OpenFor::Setup);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.status.message.c_str());
        std::exit(1);
    }
    return std::move(opened.value);
}

// An empty database of the server for the benchmarks; nothing, the case
// skipped, when no server can be had.
std::unique_ptr<Store> serverStore(benchmark::State& state) {
    const char* named = std::getenv("QX_BENCH_POSTGRES");
    if (named && *named) {
        auto store = openOrDie(ArchiveLocation::parse(named));
        SqlConnection& db = dynamic_cast<SqlStore&>(*store).connection();
        db.script(
            "TRUNCATE qx_archive.notes, qx_archive.versions, qx_archive.fleet_runs, "
            "qx_archive.images, qx_archive.image_copies, qx_archive.radio_locks, "
            "qx_archive.radios, qx_archive.radio_texts, qx_archive.job_ends, "
            "qx_archive.job_claims, qx_archive.jobs");
        return store;
    }
    std::string why;
    test::PostgresServer* server = test::PostgresServer::shared(&why);
    if (!server) {
        state.SkipWithError(("no PostgreSQL server: " + why).c_str());
        return nullptr;
    }
    return openOrDie(ArchiveLocation::parse(server->newDatabase()));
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

enum class Backend { Sqlite, Postgres };

// An empty store; nothing, the case skipped, when there is no server. The
// folder holds the SQLite file.
std::unique_ptr<Store> emptyStore(benchmark::State& state, Backend backend, const Folder& folder) {
    if (backend == Backend::Postgres) return serverStore(state);
    return openOrDie(ArchiveLocation::sqliteFile(folder.path + "/archive.sqlite"));
}

// What the store's tables and indexes take on disk, in bytes.
double storedBytes(Store& store) {
    SqlConnection& db = dynamic_cast<SqlStore&>(store).connection();
    if (db.dialect() == SqlDialect::Sqlite) db.script("PRAGMA wal_checkpoint(TRUNCATE)");
    const char* sql =
        db.dialect() == SqlDialect::Sqlite
            ? "SELECT page_count * page_size - freelist_count * page_size FROM "
              "pragma_page_count(), pragma_page_size(), pragma_freelist_count()"
            : "SELECT SUM(pg_total_relation_size(c.oid)) FROM pg_class c JOIN pg_namespace n "
              "ON n.oid = c.relnamespace WHERE n.nspname = 'qx_archive' AND c.relkind = 'r'";
    return std::stod(db.query(sql).at(0).at(0).value_or("0"));
}

// One clone read of a radio not seen before: new content every time.
void recordVersions(benchmark::State& state, Backend backend) {
    Folder folder;
    const auto store = emptyStore(state, backend, folder);
    if (!store) return;
    std::vector<std::uint8_t> image = factoryImage();
    std::uint32_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++n;
        std::memcpy(image.data() + 0x100, &n, sizeof n);
        Version v = versionOf(serialOf(int(n % 100000)), image);
        state.ResumeTiming();
        if (!store->record(v).value) state.SkipWithError("not recorded");
    }
    state.counters["image_bytes"] = double(image.size());
}
BENCHMARK_CAPTURE(recordVersions, Sqlite, Backend::Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recordVersions, Postgres, Backend::Postgres)->Unit(benchmark::kMillisecond);

// 100 000 versions of 10 000 radios, each with its channel names to search,
// recorded as the program records them; the images are small and few, as the
// queries never read them.
void fill(Store& store) {
    const auto began = std::chrono::steady_clock::now();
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
            store.record(v);
        }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    std::fprintf(stderr, "%s: %d versions recorded in %.1f s\n", store.describe().c_str(),
                 kRadios * kVersionsEach, took.count());
}

Store* bigArchive(benchmark::State& state, Backend backend) {
    struct Big {
        Folder folder;
        std::unique_ptr<Store> store;
        bool tried = false;
    };
    static Big archives[2];
    Big& big = archives[backend == Backend::Sqlite ? 0 : 1];
    if (!big.tried) {
        big.tried = true;
        big.store = emptyStore(state, backend, big.folder);
        if (big.store) fill(*big.store);
    } else if (!big.store) {
        state.SkipWithError("no store");
    }
    return big.store.get();
}

void historyOfOneRadio(benchmark::State& state, Backend backend) {
    Store* store = bigArchive(state, backend);
    if (!store) return;
    int r = 0;
    for (auto _ : state) {
        auto h = store->history(serialOf(r = (r + 7919) % kRadios));
        if (h.value.size() != kVersionsEach) state.SkipWithError("wrong history");
    }
}
BENCHMARK_CAPTURE(historyOfOneRadio, Sqlite, Backend::Sqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(historyOfOneRadio, Postgres, Backend::Postgres)->Unit(benchmark::kMicrosecond);

void radiosSearch(benchmark::State& state, Backend backend) {
    Store* store = bigArchive(state, backend);
    if (!store) return;
    RadioFilter filter;
    filter.search = "site 4242";  // a channel name of a few radios
    std::size_t found = 0;
    for (auto _ : state)
        found = store->radios(filter).value.size();
    state.counters["radios_found"] = double(found);
}
BENCHMARK_CAPTURE(radiosSearch, Sqlite, Backend::Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(radiosSearch, Postgres, Backend::Postgres)->Unit(benchmark::kMillisecond);

void radiosList(benchmark::State& state, Backend backend) {
    Store* store = bigArchive(state, backend);
    if (!store) return;
    std::size_t found = 0;
    for (auto _ : state)
        found = store->radios({}).value.size();
    state.counters["radios"] = double(found);
}
BENCHMARK_CAPTURE(radiosList, Sqlite, Backend::Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(radiosList, Postgres, Backend::Postgres)->Unit(benchmark::kMillisecond);

// Records `versions` into an empty store at each iteration; what the
// store's tables grew by, per version, is the figure.
void storedPerVersion(benchmark::State& state, Backend backend,
                      const std::vector<Version>& versions, double imageBytes) {
    double perVersion = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Folder folder;
        const auto store = emptyStore(state, backend, folder);
        if (!store) return;
        const double before = storedBytes(*store);
        state.ResumeTiming();
        for (const Version& v : versions)
            store->record(v);
        state.PauseTiming();
        perVersion = (storedBytes(*store) - before) / double(versions.size());
        state.ResumeTiming();
    }
    state.counters["stored_bytes_per_version"] = perVersion;
    state.counters["image_bytes"] = imageBytes;
}

// Forty radios written from one template: one stored image, forty rows.
void fleetFromOneTemplate(benchmark::State& state, Backend backend) {
    std::vector<Version> fleet;
    for (int i = 0; i < kFleet; ++i) {
        fleet.push_back(versionOf(serialOf(i), factoryImage()));
        fleet.back().kind = VersionKind::Written;
    }
    storedPerVersion(state, backend, fleet, double(factoryImage().size()));
}

// Each image the program ships, read from a radio once: every one stored
// anew, so the figure is what one distinct memory costs.
void shippedImages(benchmark::State& state, Backend backend) {
    std::vector<Version> reads;
    for (const char* name :
         {"Initial_Lmr.dat", "Initial_Lmr_Mob.dat", "Initial_LmrLtr.dat", "Initial_LmrLtr_Mob.dat",
          "Initial_LmrP25.dat", "Initial_LmrP25_Mob.dat", "Initial_Pmr.dat", "Initial_Pmr_Mob.dat",
          "Initial_PmrZ.dat", "Initial_PmrZ_Mob.dat", "sample.dat"}) {
        cmcEeprom image;
        if (openCloneFile(dataFilePath(name), image, true) != 0) {
            state.SkipWithError(name);
            return;
        }
        // What a clone data file keeps: the memory exchanged with the radio.
        reads.push_back(versionOf(serialOf(int(reads.size())),
                                  {image.bytes(), image.bytes() + place::kEepromSize}));
    }
    storedPerVersion(state, backend, reads, double(place::kEepromSize));
}
BENCHMARK_CAPTURE(shippedImages, Sqlite, Backend::Sqlite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(shippedImages, Postgres, Backend::Postgres)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_CAPTURE(fleetFromOneTemplate, Sqlite, Backend::Sqlite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(fleetFromOneTemplate, Postgres, Backend::Postgres)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace qx

BENCHMARK_MAIN();
