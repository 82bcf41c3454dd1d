// The radio archive of a big shop after years: a million versions of
// 100 000 radios, and what a user waits for on it: a page of the radios
// list, a search, one radio's history and one version handed out; each on
// an SQLite file and on a throwaway PostgreSQL server started as the tests
// start theirs. The archive is made by bulk SQL (recording a million
// versions one by one would take hours), with a few distinct images, since
// the queries read at most one.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "archive/ArchiveLocation.h"
#include "archive/Schema.h"
#include "archive/SqlStore.h"
#include "archive/Store.h"
#include "archive/StoredImage.h"
#include "support/PostgresServer.h"

namespace qx {
namespace {

constexpr int kRadios = 100000;
constexpr int kVersions = 1000000;
constexpr int kImages = 4;
// One radio on the bench every day for years: what a user asks of it must
// not cost its whole history.
constexpr int kBusyVersions = 20000;
const char* const kBusyRadio = "12349999999";

std::string serialOf(int radio) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "1234%07d", radio);
    return buf;
}

struct Folder {
    std::string path;
    Folder() {
        char folder[] = "/tmp/qxbench.XXXXXX";
        if (!::mkdtemp(folder)) std::exit(1);
        path = folder;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

enum class Backend { Sqlite, Postgres };

// Version i is of radio i % kRadios, so that each radio has its versions
// spread over the years; its channel names are the radio's own, and a
// search for one finds a handful of radios.
const char* const kFillSqlite =
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
    "INSERT INTO {S}versions (id, radio, serial, model, kind, image_sha256, recorded_at, "
    "bench, user_name, port, program_version, result_code, result_message, replaces, fleet_run, "
    "channel_names, arrived_at) SELECT printf('v%07d', i), printf('1234%07d', i % 100000), "
    "printf('1234%07d', i % 100000), 'LMR', "
    "CASE WHEN (i / 100000) % 3 = 0 THEN 'read' ELSE 'written' END, "
    "CASE i % 4 WHEN 0 THEN $1 WHEN 1 THEN $2 WHEN 2 THEN $3 ELSE $4 END, "
    "strftime('%Y-%m-%dT%H:%M:%fZ', 1700000000 + i * 60, 'unixepoch'), 'bench-' || (i % 7), "
    "'tech', 'usb-FTDI_A1-if00', 'bench', 0, '', '', '', "
    "'SITE ' || ((i % 100000) * 3 % 50000) || char(10) || 'DEPOT ' || (i % 100000 % 977) || "
    "char(10) || 'UNIT ' || (i % 100000), "
    "strftime('%Y-%m-%dT%H:%M:%fZ', 1700000000 + i * 60, 'unixepoch') FROM n";

const char* const kFillPostgres =
    "INSERT INTO {S}versions (id, radio, serial, model, kind, image_sha256, recorded_at, "
    "bench, user_name, port, program_version, result_code, result_message, replaces, fleet_run, "
    "channel_names, arrived_at) SELECT 'v' || lpad(i::text, 7, '0'), '1234' || lpad((i % "
    "100000)::text, 7, "
    "'0'), '1234' || lpad((i % 100000)::text, 7, '0'), 'LMR', "
    "CASE WHEN (i / 100000) % 3 = 0 THEN 'read' ELSE 'written' END, "
    "CASE i % 4 WHEN 0 THEN $1 WHEN 1 THEN $2 WHEN 2 THEN $3 ELSE $4 END, "
    "to_char(to_timestamp(1700000000 + i * 60) AT TIME ZONE 'UTC', "
    "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), 'bench-' || (i % 7), "
    "'tech', 'usb-FTDI_A1-if00', 'bench', 0, '', '', '', "
    "'SITE ' || ((i % 100000) * 3 % 50000) || chr(10) || 'DEPOT ' || (i % 100000 % 977) || "
    "chr(10) || 'UNIT ' || (i % 100000), to_char(to_timestamp(1700000000 + i * 60) AT TIME ZONE "
    "'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') FROM generate_series(0, 999999) AS i";

const char* const kBusySqlite =
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999) "
    "INSERT INTO {S}versions (id, radio, serial, model, kind, image_sha256, recorded_at, "
    "bench, user_name, port, program_version, result_code, result_message, replaces, fleet_run, "
    "channel_names, arrived_at) SELECT printf('b%07d', i), '12349999999', '12349999999', 'LMR', "
    "'read', "
    "CASE i % 4 WHEN 0 THEN $1 WHEN 1 THEN $2 WHEN 2 THEN $3 ELSE $4 END, "
    "strftime('%Y-%m-%dT%H:%M:%fZ', 1700000000 + i * 3000, 'unixepoch'), 'bench-1', 'tech', "
    "'usb-FTDI_A1-if00', 'bench', 0, '', '', '', 'TEST BENCH', "
    "strftime('%Y-%m-%dT%H:%M:%fZ', 1700000000 + i * 3000, 'unixepoch') FROM n";

const char* const kBusyPostgres =
    "INSERT INTO {S}versions (id, radio, serial, model, kind, image_sha256, recorded_at, "
    "bench, user_name, port, program_version, result_code, result_message, replaces, fleet_run, "
    "channel_names, arrived_at) SELECT 'b' || lpad(i::text, 7, '0'), '12349999999', '12349999999', "
    "'LMR', "
    "'read', CASE i % 4 WHEN 0 THEN $1 WHEN 1 THEN $2 WHEN 2 THEN $3 ELSE $4 END, "
    "to_char(to_timestamp(1700000000 + i * 3000) AT TIME ZONE 'UTC', "
    "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), 'bench-1', 'tech', 'usb-FTDI_A1-if00', 'bench', 0, "
    "'', '', '', 'TEST BENCH', to_char(to_timestamp(1700000000 + i * 3000) AT TIME ZONE 'UTC', "
    "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') FROM generate_series(0, 19999) AS i";

// What each record adds beside its version, for all of them at once: the
// search's texts and each radio's row of the list.
const char* const kDerived[] = {
    "INSERT INTO {S}radio_texts (radio, text) SELECT DISTINCT radio, LOWER(text) FROM ("
    "SELECT radio, serial AS text FROM {S}versions UNION ALL SELECT radio, bench FROM "
    "{S}versions UNION ALL SELECT radio, channel_names FROM {S}versions) AS texts "
    "WHERE text <> '' ON CONFLICT DO NOTHING",
    "INSERT INTO {S}radios (radio, serial, model, port, newest_at, newest_seq, last_read, "
    "last_write, versions) SELECT v.radio, v.serial, v.model, v.port, s.newest_at, s.newest_seq, "
    "s.last_read, s.last_write, s.versions FROM (SELECT radio, MAX(recorded_at) AS newest_at, "
    "MAX(seq) AS newest_seq, MAX(CASE WHEN kind IN ('read', 'backup') THEN recorded_at END) AS "
    "last_read, MAX(CASE WHEN kind IN ('written', 'verified') THEN recorded_at END) AS "
    "last_write, COUNT(*) AS versions FROM {S}versions GROUP BY radio) AS s "
    "JOIN {S}versions v ON v.seq = s.newest_seq",
};

void fill(Store& store) {
    const auto began = std::chrono::steady_clock::now();
    SqlConnection& db = dynamic_cast<SqlStore&>(store).connection();
    std::vector<SqlParam> shas;
    std::vector<StoredImage> images;
    for (int i = 0; i < kImages; ++i)
        images.push_back(storeImage(std::vector<std::uint8_t>(32768, std::uint8_t(i))));
    SqlTransaction transaction(db);
    for (const StoredImage& image : images) {
        db.execute(
            archiveSql("INSERT INTO {S}images (sha256, size, zstd) VALUES ($1, $2, $3)",
                       db.dialect()),
            {image.sha256, image.size, SqlBytes{image.compressed.data(), image.compressed.size()}});
        shas.emplace_back(image.sha256);
    }
    const bool lite = db.dialect() == SqlDialect::Sqlite;
    db.execute(archiveSql(lite ? kFillSqlite : kFillPostgres, db.dialect()), shas);
    db.execute(archiveSql(lite ? kBusySqlite : kBusyPostgres, db.dialect()), shas);
    for (const char* derived : kDerived)
        db.execute(archiveSql(derived, db.dialect()));
    transaction.commit();
    db.script(lite ? "ANALYZE" : "VACUUM ANALYZE");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    std::fprintf(stderr, "%s: %d versions of %d radios made in %.1f s\n", store.describe().c_str(),
                 kVersions + kBusyVersions, kRadios + 1, took.count());
}

std::unique_ptr<Store> emptyStore(Backend backend, const std::string& folder, std::string* why) {
    ArchiveLocation location;
    if (backend == Backend::Sqlite) {
        location = ArchiveLocation::sqliteFile(folder + "/archive.sqlite");
    } else {
        test::PostgresServer* server = test::PostgresServer::shared(why);
        if (!server) return nullptr;
        location = ArchiveLocation::parse(server->newDatabase());
    }
    auto opened = openStore(location, OpenFor::Setup);
    if (!opened) *why = opened.status.message;
    return std::move(opened.value);
}

// The big archive of a backend, made at first use; nothing, the case
// skipped, when it cannot be had.
Store* bigArchive(benchmark::State& state, Backend backend) {
    struct Big {
        Folder folder;
        std::unique_ptr<Store> store;
        std::string why;
        bool tried = false;
    };
    static Big archives[2];
    Big& big = archives[backend == Backend::Sqlite ? 0 : 1];
    if (!big.tried) {
        big.tried = true;
        big.store = emptyStore(backend, big.folder.path, &big.why);
        if (big.store) fill(*big.store);
    }
    if (!big.store) state.SkipWithError(("no store: " + big.why).c_str());
    return big.store.get();
}

// The first page of the radios list, as a window shows it.
void radiosPage(benchmark::State& state, Backend backend) {
    Store* store = bigArchive(state, backend);
    if (!store) return;
    RadioFilter filter;
    filter.limit = 50;
    std::size_t shown = 0;
    for (auto _ : state) {
        const auto page = store->radios(filter);
        if (!page) state.SkipWithError(page.status.message.c_str());
        shown = page.value.size();
    }
    state.counters["radios_shown"] = double(shown);
}
BENCHMARK_CAPTURE(radiosPage, Sqlite, Backend::Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(radiosPage, Postgres, Backend::Postgres)->Unit(benchmark::kMillisecond);

// A channel name carried by a few radios; a bench's name, which every radio
// has; two digits, shorter than the trigrams an index holds.
void radiosSearch(benchmark::State& state, Backend backend, const char* search) {
    Store* store = bigArchive(state, backend);
    if (!store) return;
    RadioFilter filter;
    filter.search = search;
    filter.limit = 50;
    std::size_t found = 0;
    for (auto _ : state) {
        const auto page = store->radios(filter);
        if (!page) state.SkipWithError(page.status.message.c_str());
        found = page.value.size();
    }
    state.counters["radios_found"] = double(found);
}
BENCHMARK_CAPTURE(radiosSearch, Sqlite, Backend::Sqlite, "site 4242")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(radiosSearch, Postgres, Backend::Postgres, "site 4242")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(radiosSearch, SqliteEveryRadio, Backend::Sqlite, "bench-")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(radiosSearch, PostgresEveryRadio, Backend::Postgres, "bench-")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(radiosSearch, SqliteShort, Backend::Sqlite, "42")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(radiosSearch, PostgresShort, Backend::Postgres, "42")
    ->Unit(benchmark::kMillisecond);
// The worst of them: shorter than a trigram, and on no radio.
BENCHMARK_CAPTURE(radiosSearch, SqliteShortNowhere, Backend::Sqlite, "zq")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(radiosSearch, PostgresShortNowhere, Backend::Postgres, "zq")
    ->Unit(benchmark::kMillisecond);

void historyOfOneRadio(benchmark::State& state, Backend backend) {
    Store* store = bigArchive(state, backend);
    if (!store) return;
    int r = 0;
    for (auto _ : state) {
        const auto history = store->history(serialOf(r = (r + 7919) % kRadios));
        if (history.value.size() != kVersions / kRadios) state.SkipWithError("wrong history");
    }
}
BENCHMARK_CAPTURE(historyOfOneRadio, Sqlite, Backend::Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(historyOfOneRadio, Postgres, Backend::Postgres)->Unit(benchmark::kMillisecond);

// The newest version of a radio, image and all, as `qxr archive get` hands
// it out.
void getNewest(benchmark::State& state, Backend backend) {
    Store* store = bigArchive(state, backend);
    if (!store) return;
    int r = 0;
    for (auto _ : state) {
        const auto got = store->get({serialOf(r = (r + 7919) % kRadios), 0, {}});
        if (!got) state.SkipWithError(got.status.message.c_str());
    }
}
BENCHMARK_CAPTURE(getNewest, Sqlite, Backend::Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(getNewest, Postgres, Backend::Postgres)->Unit(benchmark::kMillisecond);

// The busy radio's versions by number, and its newest, and how many it has.
void getOfABusyRadio(benchmark::State& state, Backend backend) {
    Store* store = bigArchive(state, backend);
    if (!store) return;
    int n = 0;
    for (auto _ : state) {
        const auto got = store->get({kBusyRadio, n = n % kBusyVersions + 1, {}});
        if (!got) state.SkipWithError(got.status.message.c_str());
        const auto newest = store->newestVersion(kBusyRadio);
        const auto count = store->versionCount(kBusyRadio);
        if (!newest.value || count.value != kBusyVersions) state.SkipWithError("wrong newest");
    }
}
BENCHMARK_CAPTURE(getOfABusyRadio, Sqlite, Backend::Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(getOfABusyRadio, Postgres, Backend::Postgres)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qx

BENCHMARK_MAIN();
