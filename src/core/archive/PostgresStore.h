#pragma once

#include <memory>
#include <string>

#include "archive/SqlStore.h"

namespace qx {

// The archive on a PostgreSQL server, shared by the benches of a shop. A
// radio being written is held by an advisory lock of the bench's connection
// (gone with the connection, however the bench ends) and a row naming the
// bench, so that another bench is told whose it is.
class PostgresStore : public SqlStore {
public:
    static Archived<std::unique_ptr<PostgresStore>> open(const std::string& conninfo,
                                                         const std::string& description,
                                                         OpenFor purpose = OpenFor::Recording,
                                                         std::shared_ptr<StopSignal> stop = {});

    Archived<RadioLock> lockRadio(const std::string& serial, const std::string& bench) override;

private:
    using SqlStore::SqlStore;

    // A lock may outlive its store (a recorder drops a store whose server
    // went away); its release then has nothing left to do, since the closed
    // connection released the server's lock.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace qx
