#pragma once

#include <memory>
#include <string>

#include "archive/SqlStore.h"

namespace qx {

// The archive in one SQLite file (WAL journal), made with its folder at
// first use. One bench writes it: the radio lock is held within the program.
class SqliteStore : public SqlStore {
public:
    static Archived<std::unique_ptr<SqliteStore>> open(const std::string& path,
                                                       OpenFor purpose = OpenFor::Recording,
                                                       std::shared_ptr<StopSignal> stop = {});

    Archived<RadioLock> lockRadio(const std::string& serial, const std::string& bench) override;

private:
    SqliteStore(std::unique_ptr<SqlConnection> connection, std::string path);
    std::string path_;
};

}  // namespace qx
