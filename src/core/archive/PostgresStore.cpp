#include "archive/PostgresStore.h"

#include "archive/PostgresConnection.h"

namespace qx {
namespace {

// The advisory lock's key for a serial.
#define QX_RADIO_LOCK_KEY "hashtextextended('qx-radio:' || $1, 0)"
constexpr const char* kTryLock = "SELECT pg_try_advisory_lock(" QX_RADIO_LOCK_KEY ")";
constexpr const char* kUnlock = "SELECT pg_advisory_unlock(" QX_RADIO_LOCK_KEY ")";
#undef QX_RADIO_LOCK_KEY

}  // namespace

Archived<std::unique_ptr<PostgresStore>> PostgresStore::open(const std::string& conninfo,
                                                             const std::string& description,
                                                             OpenFor purpose,
                                                             std::shared_ptr<StopSignal> stop) {
    (void)purpose;
    Archived<std::unique_ptr<PostgresStore>> out;
    std::string why;
    auto connection = connectPostgres(conninfo, description, std::move(stop), &why);
    if (!connection) {
        out.status = {ArchiveFailure::Unreachable, why, {}};
        return out;
    }
    std::unique_ptr<PostgresStore> store(new PostgresStore(std::move(connection), description));
    if (!store->opened()) {
        out.status = store->opened();
        return out;
    }
    out.value = std::move(store);
    return out;
}

Archived<RadioLock> PostgresStore::lockRadio(const std::string& serial, const std::string& bench) {
    return guarded<RadioLock>("cannot hold the radio", [&] {
        SqlConnection& db = connection();
        const SqlRows got = db.query(kTryLock, {serial});
        if (got.empty() || got[0][0] != "t") {
            const SqlRows holder =
                db.query("SELECT bench FROM radio_locks WHERE serial = $1", {serial});
            const std::string who =
                holder.empty() ? std::string("(unknown)") : holder[0][0].value_or("(unknown)");
            throw radioHeld(serial, who);
        }
        // The row only names the holder; the lock is the server's, so a row
        // left by a bench that ended without releasing is simply taken over.
        db.execute(
            "INSERT INTO radio_locks (serial, bench, since) VALUES ($1, $2, $3) "
            "ON CONFLICT (serial) DO UPDATE SET bench = excluded.bench, since = excluded.since",
            {serial, bench, archiveTimeText(archiveNow())});
        return RadioLock([this, alive = std::weak_ptr<int>(alive_), serial, bench] {
            if (alive.expired()) return;
            try {
                SqlConnection& c = connection();
                c.execute("DELETE FROM radio_locks WHERE serial = $1 AND bench = $2",
                          {serial, bench});
                c.query(kUnlock, {serial});
            } catch (const SqlError&) {
                // A connection gone has released the lock with it.
            }
        });
    });
}

}  // namespace qx
