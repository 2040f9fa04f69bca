#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "portal/database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quenby::portal {

// One SQLite connection: the file in WAL mode (readers never wait for the
// writer), foreign keys on, a busy timeout instead of failing at once when
// another connection or process writes. The connections of one process take
// turns at write transactions on a lock of their own, so they queue instead
// of sleeping in the busy handler (which waits up to 100 ms at a time).
class SqliteDatabase : public Database {
public:
    static std::unique_ptr<Database> open(const std::string& path, std::string& error);
    // Takes over an open connection; writer is the process's lock of its file.
    SqliteDatabase(sqlite3* db, std::mutex& writer) : db_(db), writer_(writer) {}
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
    std::mutex& writer_;
    std::unique_lock<std::mutex> writing_;
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

}  // namespace quenby::portal
