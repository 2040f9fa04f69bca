#pragma once

#include <map>
#include <memory>
#include <string>

#include "portal/database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quenby::portal {

// One SQLite connection: the file in WAL mode (readers never wait for the
// writer), foreign keys on, a busy timeout instead of failing at once when
// another connection or process writes.
class SqliteDatabase : public Database {
public:
    static std::unique_ptr<Database> open(const std::string& path, std::string& error);
    // Takes over an open connection.
    explicit SqliteDatabase(sqlite3* db) : db_(db) {}
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    Dialect dialect() const override { return Dialect::SQLite; }
    SqlResult run(std::string_view sql, const std::vector<SqlValue>& parameters) override;
    SqlResult execute(std::string_view sql) override;
    bool begin() override;
    bool commit() override;
    void rollback() override;

private:
    sqlite3_stmt* prepared(std::string_view sql, std::string& error);

    sqlite3* db_;
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

}  // namespace quenby::portal
