/*
 * Opens the archive on a PostgreSQL server and holds radios in it. open connects through
 * connectPostgres, wraps the connection in a store and runs prepare for the given purpose, turning
 * any failure into the returned status. lockRadio asks the server's lock_radio function and
 * returns a RadioLock whose release calls release_radio, but only while the store still exists.
 */
#include "archive/PostgresStore.h"

#include "archive/PostgresConnection.h"

namespace qx {

Archived<std::unique_ptr<PostgresStore>> PostgresStore::open(const std::string& conninfo,
                                                             const std::string& description,
                                                             OpenFor purpose,
                                                             std::shared_ptr<StopSignal> stop) {
    Archived<std::unique_ptr<PostgresStore>> out;
    std::string why;
    auto connection = connectPostgres(conninfo, description, std::move(stop), &why);
    if (!connection) {
        // Every connection failure, a stop included, is reported as Unreachable.
        out.status = {ArchiveFailure::Unreachable, why};
        return out;
    }
    std::unique_ptr<PostgresStore> store(new PostgresStore(std::move(connection), description));
    // prepare's own status is passed on unchanged, and the store and its connection are dropped
    // here with `store`.
    if (ArchiveStatus s = store->prepare(purpose); !s) {
        out.status = std::move(s);
        return out;
    }
    out.value = std::move(store);
    return out;
}

Archived<RadioLock> PostgresStore::lockRadio(const std::string& serial, const std::string& bench) {
    return guarded<RadioLock>("cannot hold the radio", [&] {
        static constexpr SqlColumn kColumns[] = {
            {"held", "held"}, {"bench", "bench"}, {"since", "since"}};
        const SqlRows rows = connection().query(
            sql("SELECT " + selectList(kColumns) + " FROM {S}lock_radio($1, $2)"), {serial, bench});
        // A call that returns no row is taken as the radio held by an unknown bench.
        if (rows.empty()) throw radioHeld(serial, "(unknown)");
        const ArchiveRow r(kColumns, rows[0]);
        // The row only names the holder; the lock is the server's, so a row
        // left by a bench that ended without releasing is simply taken over.
        if (!r.flag("held"))
            throw radioHeld(serial, r.null("bench") ? std::string("(unknown)") : r.text("bench"),
                            r.null("since") ? std::nullopt : parseArchiveTime(r.text("since")));
        // The release keeps only a weak pointer to alive_, so a release that runs after the store
        // is destroyed does nothing rather than use a connection that is gone.
        return RadioLock([this, alive = std::weak_ptr<int>(alive_), serial, bench] {
            if (alive.expired()) return;
            try {
                connection().query(sql("SELECT * FROM {S}release_radio($1, $2)"), {serial, bench});
            } catch (const SqlError&) {
                // A connection gone has released the lock with it.
            }
        });
    });
}

}  // namespace qx
