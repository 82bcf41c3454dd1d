#pragma once

#include <map>
#include <memory>
#include <string>

#include "archive/SqlStore.h"

namespace qx {

// The archive in one SQLite file (WAL journal), made with its folder at
// first use. A radio being written is held by a row naming the bench, its
// host and its process, taken in the file's write transaction, so that two
// programs on one file never write one radio at once; a row left by a
// process of this host that is gone is taken over.
class SqliteStore : public SqlStore {
public:
    static Archived<std::unique_ptr<SqliteStore>> open(const std::string& path,
                                                       OpenFor purpose = OpenFor::Recording,
                                                       std::shared_ptr<StopSignal> stop = {});
    ~SqliteStore() override;

    Archived<RadioLock> lockRadio(const std::string& serial, const std::string& bench) override;

private:
    SqliteStore(std::unique_ptr<SqlConnection> connection, std::string path);

    // The locks this store holds, by their rows' holder ids: released with
    // the store when they outlive it.
    struct Held {
        SqlConnection* connection = nullptr;
        std::map<std::string, std::string> serialOf;
        void release(const std::string& holder);
    };
    std::shared_ptr<Held> held_ = std::make_shared<Held>();
};

}  // namespace qx
