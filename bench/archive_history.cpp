// A radio's history as `qxr archive history` shows it: 1000 versions of one
// radio in a SQLite archive, each compared with the one before it setting by
// setting (the goal is under 200 ms and 50 MB). The radio was read at every
// visit to the bench and reprogrammed at every third: backed up, written
// with a small edit (a setting, a channel's name, frequency or power), and
// verified; now and then it was written with one of a few fleet templates
// instead, which it may have held before. Most versions repeat an image;
// some are far from the one before.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "QuietShell.h"
#include "app/ArchiveCommands.h"
#include "app/ArchiveRecords.h"
#include "app/Document.h"
#include "app/FileCommands.h"
#include "app/ItemAddress.h"
#include "app/Settings.h"
#include "archive/ArchiveLocation.h"
#include "archive/SqlStore.h"
#include "archive/Store.h"
#include "archive/StoredImage.h"
#include "common/Paths.h"
#include "image/Eeprom.h"
#include "overlay/GTex.h"
#include "sheets/HeadlessSheet.h"

namespace qx {
namespace {

constexpr int kVersions = 1000;
constexpr int kTemplates = 4;
constexpr const char* kSerial = "12340100482";

void die(const std::string& why) {
    std::fprintf(stderr, "archive_history: %s\n", why.c_str());
    std::exit(1);
}

std::string madeFolder() {
    char folder[] = "/tmp/qxbench.XXXXXX";
    if (!::mkdtemp(folder)) die("no temporary folder");
    return folder;
}

struct Texts {
    Texts() { texts.setFileSource(dataFilePath("KT5513B.OVL")); }
    cmcGTex texts;
    bench::QuietShell shell;
    Settings settings;
};

Texts& shared() {
    static Texts t;
    return t;
}

// Types each ITEM[@RECORD]=TEXT into the document as qxr set does.
void type(Document& doc, const std::vector<std::string>& sets) {
    const ItemPlacements placed = itemPlacements(doc);
    for (const std::string& set : sets) {
        const std::size_t eq = set.find('=');
        std::string error;
        const auto cell = cellNamed(doc, placed, set.substr(0, eq), error);
        if (!cell) die(set + ": " + error);
        const TypedResult typed = typeIntoCell(doc.cells(), *cell, set.substr(eq + 1));
        if (!typed.taken) die(set + ": " + typed.reason);
    }
}

std::string frequency(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", 150.0 + 0.0125 * n);
    return text;
}

// The radio's memory as a clone data file keeps the document's image.
cmcEeprom kept(Document& doc, const std::string& folder) {
    const std::string path = folder + "/image.dat";
    if (!doc.saveSnapshot(path)) die("cannot save an image");
    cmcEeprom memory;
    if (openCloneFile(path, memory, false) != 0) die("cannot read an image back");
    return memory;
}

struct BenchArchive {
    std::string folder = madeFolder();
    std::string file = folder + "/archive.sqlite";
    int distinct = 0;
    ~BenchArchive() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// The archive, made once: templates of 40 channels in three banks, and the
// radio's visits.
const BenchArchive& archive() {
    static const BenchArchive made = [] {
        BenchArchive a;
        Texts& t = shared();
        auto opened = openStore(ArchiveLocation::sqliteFile(a.file));
        if (!opened) die(opened.status.message);
        Store& store = *opened.value;

        std::vector<cmcEeprom> templates;
        for (int k = 0; k < kTemplates; ++k) {
            Document doc(t.texts, t.shell, t.settings);
            if (!doc.open(dataFilePath("sample.dat"), Tell::Nobody)) die("no sample image");
            std::vector<std::string> sets = {"comm_tot_timer=" + std::to_string(60 + 30 * k)};
            for (int c = 0; c < 34; ++c) {
                const std::string bank = std::to_string(1 + c % 3);
                sets.push_back("mch_freqr@" + bank + "-new=" + frequency(100 * k + c));
            }
            type(doc, sets);
            std::vector<std::string> names;
            for (int c = 1; c <= 10; ++c)
                names.push_back("mch_text@3-" + std::to_string(c) + "=T" + std::to_string(k) +
                                " CH" + std::to_string(c));
            type(doc, names);
            templates.push_back(kept(doc, a.folder));
        }

        Document doc(t.texts, t.shell, t.settings);
        doc.openMemory(std::span(templates[0].bytes(), std::size_t(templates[0].size())), "radio");
        std::set<std::vector<std::uint8_t>> images;
        ArchiveTime time = *parseArchiveTime("2026-01-05T08:00:00.000Z");
        int versions = 0;
        const auto keep = [&](VersionKind kind, const cmcEeprom& memory) {
            ++versions;
            Version v = versionOfMemory(kind, kSerial, memory);
            v.time = time;
            time += std::chrono::minutes(7);
            v.bench = "bench 1";
            stampHere(v);
            images.insert(v.image);
            if (!store.record(v)) die("cannot record a version");
        };
        // Read at every visit; reprogrammed at every third (backed up,
        // written, verified), mostly with a small edit, now and then with a
        // template it held before.
        cmcEeprom now = templates[0];
        int reprogrammed = 0;
        for (int visit = 0; versions < kVersions; ++visit) {
            keep(VersionKind::Read, now);
            if (visit % 3 != 2 || versions + 3 > kVersions) continue;
            keep(VersionKind::Backup, now);
            const int n = reprogrammed++;
            if (n % 8 == 7) {
                now = templates[std::size_t(n / 8 % kTemplates)];
                doc.openMemory(std::span(now.bytes(), std::size_t(now.size())), "radio");
            } else {
                const std::string text = std::to_string(n);
                const std::string place = std::to_string(1 + n % 8);
                switch (n % 5) {
                    case 0:
                        type(doc, {"comm_tot_timer=" + std::to_string(30 + n % 20 * 15)});
                        break;
                    case 1:
                        type(doc, {"mch_text@1-" + place + "=V" + text});
                        break;
                    case 2:
                        type(doc, {"mch_freqr@2-" + place + "=" + frequency(n)});
                        break;
                    case 3:
                        type(doc, {"mch_text@2-" + place + "=W" + text,
                                   "comm_tot_timer=" + std::to_string(45 + n % 10 * 15)});
                        break;
                    case 4:
                        type(doc, {"mch_rfpo@1-" + place + (n % 2 ? "=Low" : "=High")});
                        break;
                }
                now = kept(doc, a.folder);
            }
            keep(VersionKind::Written, now);
            keep(VersionKind::Verified, now);
        }
        a.distinct = int(images.size());
        return a;
    }();
    return made;
}

void history(benchmark::State& state, Store& store) {
    const BenchArchive& a = archive();
    Texts& t = shared();
    std::size_t lines = 0;
    std::size_t peak = 0;
    const std::size_t allocationsBefore = gAllocations;
    for (auto _ : state) {
        gPeakBytes = gLiveBytes;
        const std::size_t base = gLiveBytes;
        const auto history = historyWithChanges(store, kSerial, [&] {
            return std::make_unique<Document>(t.texts, t.shell, t.settings);
        });
        if (!history) die(history.status.message);
        lines = history.value.size();
        peak = std::max(peak, gPeakBytes - base);
    }
    state.counters["versions"] = double(lines);
    state.counters["distinct_images"] = a.distinct;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["allocations"] = benchmark::Counter(double(gAllocations - allocationsBefore),
                                                       benchmark::Counter::kAvgIterations);
}

std::unique_ptr<Store> benchStore() {
    auto opened = openStore(ArchiveLocation::sqliteFile(archive().file), OpenFor::Reading);
    if (!opened) die(opened.status.message);
    return std::move(opened.value);
}

void BM_HistoryWithChanges_Sqlite(benchmark::State& state) {
    const auto store = benchStore();
    history(state, *store);
}
BENCHMARK(BM_HistoryWithChanges_Sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qx

BENCHMARK_MAIN();
