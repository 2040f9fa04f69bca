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
// parameters in text form.
class PostgresDatabase : public Database {
public:
    static std::unique_ptr<Database> open(const std::string& url, std::string& error);
    explicit PostgresDatabase(pg_conn* connection) : connection_(connection) {}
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

    SqlResult runOnce(std::string_view sql, const std::vector<SqlValue>& parameters);
    // The statement's server-side name; empty, with error filled, when it
    // does not prepare.
    std::string prepared(std::string_view sql, std::string& error);

    pg_conn* connection_;
    std::map<std::string, std::string, std::less<>> statements_;
    bool inTransaction_ = false;
};

}  // namespace quenby::portal
