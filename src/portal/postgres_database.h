#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "portal/database.h"

struct pg_conn;

namespace quenby::portal {

// One libpq connection. Statements are prepared on the server under names
// of their own the first time this connection runs them; values travel as
// parameters in text form. Every wait on the server is bounded by the
// waits; a connection whose server did not answer in time is dropped and
// made anew for the next statement.
class PostgresDatabase : public Database {
public:
    static std::unique_ptr<Database> open(const std::string& url, const DatabaseWaits& waits,
                                          std::string& error);
    PostgresDatabase(std::string url, const DatabaseWaits& waits)
        : url_(std::move(url)), waits_(waits) {}
    ~PostgresDatabase() override;
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    Dialect dialect() const override { return Dialect::PostgreSQL; }
    SqlResult run(std::string_view sql, const std::vector<SqlValue>& parameters) override;
    SqlResult execute(std::string_view sql) override;
    bool begin() override;
    bool commit() override;
    void rollback() override;

private:
    // Runs the statement; when it failed because the connection was lost,
    // outside a transaction, connects again and runs it once more (the
    // statements are prepared anew). Inside a transaction the failure
    // stands: what the transaction did is gone.
    SqlResult attempt(const std::function<SqlResult()>& statement);

    // A new connection, its statement timeout set; false, with error
    // filled, when it cannot be made in time.
    bool connect(std::string& error);
    void drop();
    // The answer to what was just sent (sent false: the sending failed),
    // waited for until the statement's time is up; then the connection is
    // dropped and the result is an error.
    SqlResult answer(bool sent);
    SqlResult send(std::string_view sql);

    SqlResult runOnce(std::string_view sql, const std::vector<SqlValue>& parameters);
    // The statement's server-side name; empty, with error filled, when it
    // does not prepare.
    std::string prepared(std::string_view sql, std::string& error);

    std::string url_;
    DatabaseWaits waits_;
    // None after a drop, until the next statement connects.
    pg_conn* connection_ = nullptr;
    std::map<std::string, std::string, std::less<>> statements_;
    bool inTransaction_ = false;
};

}  // namespace quenby::portal
