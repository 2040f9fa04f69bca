#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quenby::portal {

// A statement parameter: NULL, an integer or a text.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;

struct SqlRow {
    std::vector<std::optional<std::string>> cells;

    bool isNull(std::size_t column) const;
    std::int64_t integer(std::size_t column) const;
    std::string text(std::size_t column) const;
};

struct SqlResult {
    bool ok = false;
    // The statement broke a unique or primary key constraint.
    bool duplicate = false;
    std::string error;
    std::vector<SqlRow> rows;
    // Rows an INSERT, UPDATE or DELETE changed.
    std::int64_t changed = 0;
};

enum class Dialect { SQLite, PostgreSQL };

// How long a connection to a database server waits on it, so that a server
// that hangs fails a request like one that is down. Settings the URL names
// itself take precedence.
struct DatabaseWaits {
    // For a connection to be made (at least 2 s).
    std::chrono::seconds connect{5};
    // The server cancels a statement that runs longer; the client gives up
    // on an answer a second after that (the server itself hangs), drops the
    // connection and makes a new one for the next statement.
    std::chrono::milliseconds statement{5000};
    // An idle TCP connection is probed after this and at this interval;
    // three probes unanswered end it.
    std::chrono::seconds keepalive{10};
    // How long data sent on TCP may go unacknowledged before the connection
    // is ended.
    std::chrono::milliseconds unacknowledged{10000};
};

// One connection to the database. Every statement with values is prepared
// once per connection (its text is the cache key) and run with its
// parameters bound, never spliced into the text; parameters are written $1,
// $2, ... in both dialects.
class Database {
public:
    virtual ~Database() = default;

    virtual Dialect dialect() const = 0;
    virtual SqlResult run(std::string_view sql, const std::vector<SqlValue>& parameters) = 0;
    // A constant statement without parameters (schema changes).
    virtual SqlResult execute(std::string_view sql) = 0;
    // A transaction that will write (SQLite takes its write lock at once, so
    // two writers never deadlock upgrading).
    virtual bool begin() = 0;
    virtual bool commit() = 0;
    virtual void rollback() = 0;

    SqlResult run(std::string_view sql, std::initializer_list<SqlValue> parameters) {
        return run(sql, std::vector<SqlValue>(parameters));
    }
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."); none, with
// error filled, when the URL is of neither kind or the connection fails.
std::unique_ptr<Database> connectDatabase(const std::string& url, std::string& error,
                                          const DatabaseWaits& waits = {});

// The URL with any password replaced by "***", for messages.
std::string redactedUrl(std::string_view url);

// A fixed number of connections to one database, lent out one at a time.
class DatabasePool {
public:
    class Lease {
    public:
        Lease(DatabasePool& pool, std::unique_ptr<Database> connection)
            : pool_(&pool), connection_(std::move(connection)) {}
        ~Lease();
        Lease(Lease&& other) noexcept = default;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Database& operator*() { return *connection_; }
        Database* operator->() { return connection_.get(); }

    private:
        DatabasePool* pool_;
        std::unique_ptr<Database> connection_;
    };

    // Opens size connections; false, with error filled, when one fails.
    bool open(const std::string& url, int size, std::string& error,
              const DatabaseWaits& waits = {});
    // Waits until a connection is free.
    Lease lease();
    Dialect dialect() const { return dialect_; }

private:
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Database>> free_;
    Dialect dialect_ = Dialect::SQLite;
};

// Runs work inside a write transaction: committed when work returns true,
// rolled back otherwise. False when work or the commit failed.
bool inTransaction(Database& db, const std::function<bool()>& work);

}  // namespace quenby::portal
