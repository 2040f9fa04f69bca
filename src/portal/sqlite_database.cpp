/*
 * Runs SQL on one SQLite connection, with cached statements and write transactions that queue per
 * file. run() takes parameters and returns rows; execute() takes plain SQL and drops any rows.
 * begin() takes the file's process-wide mutex, then SQLite's write lock; a successful commit() or
 * a rollback() frees the mutex, so each successful begin() must end in one of them. The connection
 * is opened with NOMUTEX, so two threads must not use it at once.
 */
#include "portal/sqlite_database.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace quenby::portal {

namespace {

constexpr int kBusyTimeoutMs = 10000;
constexpr int kRetryMs = 10;

SqlResult failure(sqlite3* db, int code) {
    SqlResult result;
    result.error = sqlite3_errmsg(db);
    int extended = sqlite3_extended_errcode(db);
    // Only a unique or primary key clash is a duplicate; other broken constraints, such as a
    // foreign key, are plain errors. The extended code tells them apart.
    result.duplicate = code == SQLITE_CONSTRAINT && (extended == SQLITE_CONSTRAINT_UNIQUE ||
                                                     extended == SQLITE_CONSTRAINT_PRIMARYKEY);
    return result;
}

bool bind(sqlite3_stmt* statement, int index, const SqlValue& value) {
    if (std::holds_alternative<std::int64_t>(value)) {
        return sqlite3_bind_int64(statement, index, std::get<std::int64_t>(value)) == SQLITE_OK;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the parameter need not outlive the call.
        // An empty string is bound as text, not as NULL.
        return sqlite3_bind_text(statement, index, text->data(), int(text->size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    return sqlite3_bind_null(statement, index) == SQLITE_OK;
}

// The process's lock of a file's write transactions.
std::mutex& writerOf(const std::string& path) {
    // guard protects only the map. The mutexes are held by pointer and never removed, so the
    // returned reference stays valid. The path text is the key, so only connections opened with
    // the same spelling share a mutex.
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<std::mutex>> writers;
    std::lock_guard lock(guard);
    auto& writer = writers[path];
    if (!writer) writer = std::make_unique<std::mutex>();
    return *writer;
}

}  // namespace

std::unique_ptr<Database> SqliteDatabase::open(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // From here on database owns db, so the error return below closes it.
    auto database = std::make_unique<SqliteDatabase>(db, writerOf(path));
    for (std::string_view setting :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
        // Switching a new file to WAL while another process does the same
        // answers "locked" at once, without the busy handler: try again.
        SqlResult result = database->execute(setting);
        // Counts only the sleeps: at most 10000 / 10 = 1000 retries.
        for (int waited = 0; !result.ok && waited < kBusyTimeoutMs; waited += kRetryMs) {
            int code = sqlite3_errcode(db);
            if (code != SQLITE_BUSY && code != SQLITE_LOCKED) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
            result = database->execute(setting);
        }
        if (!result.ok) {
            error = "cannot set up " + path + ": " + result.error;
            return nullptr;
        }
    }
    return database;
}

SqliteDatabase::~SqliteDatabase() {
    // Statements go first: sqlite3_close refuses a connection that still has some.
    for (auto& [text, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
}

// Each distinct SQL text is compiled once and kept until the connection closes, so values belong
// in parameters, not in the text.
sqlite3_stmt* SqliteDatabase::prepared(std::string_view sql, std::string& error) {
    if (auto found = statements_.find(sql); found != statements_.end()) return found->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return nullptr;
    }
    statements_.emplace(std::string(sql), statement);
    return statement;
}

SqlResult SqliteDatabase::run(std::string_view sql, const std::vector<SqlValue>& parameters) {
    SqlResult result;
    sqlite3_stmt* statement = prepared(sql, result.error);
    if (statement == nullptr) return result;
    // A reset keeps the old bindings; without clearing them, a placeholder that gets no parameter
    // would reuse the last call's value instead of NULL.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // The first parameter is named $1, the second $2. One that the SQL does not mention has
        // index 0 and fails the call.
        std::string name = "$" + std::to_string(i + 1);
        int index = sqlite3_bind_parameter_index(statement, name.c_str());
        if (index == 0 || !bind(statement, index, parameters[i])) {
            result.error = "cannot bind " + name;
            return result;
        }
    }
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        SqlRow row;
        int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                row.cells.emplace_back();
            } else {
                // Non-NULL cells come back as text, numbers too. The length is read after the
                // text, since the conversion can change it.
                const auto* text = sqlite3_column_text(statement, c);
                row.cells.emplace_back(
                    std::string(reinterpret_cast<const char*>(text),
                                std::size_t(sqlite3_column_bytes(statement, c))));
            }
        }
        result.rows.push_back(std::move(row));
    }
    if (code != SQLITE_DONE) {
        SqlResult failed = failure(db_, code);
        sqlite3_reset(statement);
        return failed;
    }
    // Means something only after an INSERT, UPDATE or DELETE; a SELECT leaves the earlier count in
    // place.
    result.changed = sqlite3_changes64(db_);
    sqlite3_reset(statement);
    result.ok = true;
    return result;
}

SqlResult SqliteDatabase::execute(std::string_view sql) {
    std::string text(sql);
    int code = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return failure(db_, code);
    SqlResult result;
    result.ok = true;
    return result;
}

bool SqliteDatabase::begin() {
    // Taken before BEGIN, so writers that share this mutex wait here rather than in SQLite's busy
    // timeout. begin() must not be called inside an open transaction, as it would lock the same
    // mutex again.
    writing_ = std::unique_lock(writer_);
    if (execute("BEGIN IMMEDIATE").ok) return true;
    writing_ = {};
    return false;
}

bool SqliteDatabase::commit() {
    bool done = execute("COMMIT").ok;
    // A failed commit leaves the transaction open for the rollback.
    if (done) writing_ = {};
    return done;
}

void SqliteDatabase::rollback() {
    execute("ROLLBACK");
    writing_ = {};
}

}  // namespace quenby::portal
