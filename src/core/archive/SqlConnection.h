#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qx {

enum class SqlDialect { Sqlite, Postgres };

// A bound parameter: text, a whole number, or bytes.
struct SqlBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};
using SqlParam = std::variant<std::string, std::int64_t, SqlBytes>;

// A text as both stores keep it: UTF-8, which a server insists on. A byte
// that is no part of a UTF-8 character (a text in the radio's own character
// set) is taken as the character of that code, and NUL bytes (padding) are
// dropped, as a server's text cannot hold them.
std::string storableText(std::string_view text);

// A cell as text (bytes of a blob column as they are); nothing for NULL.
using SqlRow = std::vector<std::optional<std::string>>;
using SqlRows = std::vector<SqlRow>;

// A failed statement. `unreachable` when the connection itself is gone, so
// that a caller can keep the record elsewhere and try again later.
struct SqlError : std::runtime_error {
    SqlError(const std::string& message, bool lost)
        : std::runtime_error(message), unreachable(lost) {}
    bool unreachable;
};

// The failure of work a StopSignal ended: unreachable, as the archive did not
// answer before the program gave up on it.
SqlError stoppedError();

// One open connection. Every statement is prepared once and run with bound
// parameters, written with $1, $2, ... in both dialects.
class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual SqlDialect dialect() const = 0;

    // Rows of a statement; throws SqlError.
    virtual SqlRows query(const std::string& sql, const std::vector<SqlParam>& params = {}) = 0;
    // Rows changed by a statement; throws SqlError.
    virtual std::int64_t execute(const std::string& sql,
                                 const std::vector<SqlParam>& params = {}) = 0;
    // A statement without parameters (schema, transactions); throws SqlError.
    virtual void script(const std::string& sql) = 0;

    // A transaction that writes: on SQLite it takes the write lock at once,
    // so that two writers never meet halfway.
    virtual void beginWrite() = 0;
};

// Rolls back whatever the scope began unless it committed.
class SqlTransaction {
public:
    explicit SqlTransaction(SqlConnection& connection) : connection_(connection) {
        connection_.beginWrite();
    }
    ~SqlTransaction() {
        if (open_) try {
                connection_.script("ROLLBACK");
            } catch (const SqlError&) {
                // The connection is gone; its transaction went with it.
            }
    }
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    void commit() {
        connection_.script("COMMIT");
        open_ = false;
    }

private:
    SqlConnection& connection_;
    bool open_ = true;
};

}  // namespace qx
