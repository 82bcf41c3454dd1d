#include "archive/SqliteStore.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

#include "archive/SqliteConnection.h"

namespace qx {
namespace {

// Radios being written through any SQLite store of this program: file, then
// serial, to the bench.
std::mutex heldMutex;
std::map<std::pair<std::string, std::string>, std::string> held;

}  // namespace

Archived<std::unique_ptr<SqliteStore>> SqliteStore::open(const std::string& path, OpenFor purpose,
                                                         std::shared_ptr<StopSignal> stop) {
    Archived<std::unique_ptr<SqliteStore>> out;
    std::string why;
    // A reading command names a missing file rather than making an empty one.
    auto connection = connectSqlite(path, purpose != OpenFor::Reading, std::move(stop), &why);
    if (!connection) {
        out.status = {ArchiveFailure::Unreachable,
                      "cannot open the archive (SQLite file " + path + "): " + why,
                      {}};
        return out;
    }
    // One file by whatever path it was named, for the radio lock.
    char* real = ::realpath(path.c_str(), nullptr);
    const std::string file = real ? real : path;
    std::free(real);
    std::unique_ptr<SqliteStore> store(new SqliteStore(std::move(connection), file));
    if (!store->opened()) {
        out.status = store->opened();
        return out;
    }
    out.value = std::move(store);
    return out;
}

SqliteStore::SqliteStore(std::unique_ptr<SqlConnection> connection, std::string path)
    : SqlStore(std::move(connection), "SQLite file " + path), path_(std::move(path)) {}

Archived<RadioLock> SqliteStore::lockRadio(const std::string& serial, const std::string& bench) {
    std::lock_guard guard(heldMutex);
    const auto key = std::make_pair(path_, serial);
    if (auto it = held.find(key); it != held.end())
        return {RadioLock(), radioHeld(serial, it->second)};
    held[key] = bench;
    return {RadioLock([key] {
                std::lock_guard g(heldMutex);
                held.erase(key);
            }),
            {}};
}

}  // namespace qx
