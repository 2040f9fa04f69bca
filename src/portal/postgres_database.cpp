/*
 * Runs SQL over one libpq connection with a limit on each wait. Statements go through attempt(),
 * which connects when needed and may repeat a statement once on a new connection; answer() then
 * waits for the results and collect() turns the last one into a SqlResult. The connection and the
 * names of the statements prepared on it belong together, so drop() clears both. inTransaction_
 * keeps a statement from being repeated outside the transaction it was part of.
 */
#include "portal/postgres_database.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

namespace quenby::portal {

namespace {

using Owned = std::unique_ptr<PGresult, decltype(&PQclear)>;

constexpr const char* kUniqueViolation = "23505";

// Takes over raw and clears it on every way out. Null means there was no result, so the error text
// comes from the connection.
SqlResult collect(PGresult* raw, PGconn* connection) {
    Owned owned(raw, &PQclear);
    SqlResult result;
    if (raw == nullptr) {
        result.error = PQerrorMessage(connection);
        return result;
    }
    ExecStatusType status = PQresultStatus(raw);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        result.error = PQresultErrorMessage(raw);
        const char* state = PQresultErrorField(raw, PG_DIAG_SQLSTATE);
        // Lets the caller tell a broken unique constraint from other errors.
        result.duplicate = state != nullptr && std::strcmp(state, kUniqueViolation) == 0;
        return result;
    }
    int rows = PQntuples(raw);
    int columns = PQnfields(raw);
    for (int r = 0; r < rows; ++r) {
        SqlRow row;
        for (int c = 0; c < columns; ++c) {
            // PQgetvalue returns an empty string for NULL too, so NULL has to be asked for
            // separately.
            if (PQgetisnull(raw, r, c)) {
                row.cells.emplace_back();
            } else {
                row.cells.emplace_back(
                    std::string(PQgetvalue(raw, r, c), std::size_t(PQgetlength(raw, r, c))));
            }
        }
        result.rows.push_back(std::move(row));
    }
    const char* changed = PQcmdTuples(raw);
    // Statements without a row count, such as CREATE TABLE, give an empty string here and leave
    // changed at its default.
    if (changed != nullptr && changed[0] != '\0') result.changed = std::atoll(changed);
    result.ok = true;
    return result;
}

// Notices (such as "relation already exists, skipping") are not errors and
// must not reach standard error.
void ignoreNotice(void*, const char*) {}

// The client waits this much longer than the server's own statement
// timeout, so a slow statement ends with the server's error and only a
// server that does not answer at all runs into the client's limit.
constexpr std::chrono::milliseconds kAnswerMargin{1000};

// The URL's own settings override the waits given before it.
PGconn* connectWith(const std::string& url, const DatabaseWaits& waits) {
    // libpq reads these in order and, with the 1 passed below, unfolds the URL found in dbname.
    // dbname must stay last for the URL's settings to win.
    const std::pair<const char*, std::string> settings[] = {
        {"connect_timeout", std::to_string(waits.connect.count())},
        {"keepalives", "1"},
        {"keepalives_idle", std::to_string(waits.keepalive.count())},
        {"keepalives_interval", std::to_string(waits.keepalive.count())},
        {"keepalives_count", "3"},
        {"tcp_user_timeout", std::to_string(waits.unacknowledged.count())},
        {"dbname", url},
    };
    std::vector<const char*> keywords, values;
    // The reference matters: values keeps pointers into the strings of settings, and a copy would
    // be gone after each pass.
    for (const auto& [keyword, value] : settings) {
        keywords.push_back(keyword);
        values.push_back(value.c_str());
    }
    // libpq finds the end of both arrays by a null entry.
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    return PQconnectdbParams(keywords.data(), values.data(), 1);
}

enum class Wait { Ready, Broken, Late };

// Until the connection has a whole result to give, the connection broke or
// the deadline passed.
Wait awaitResult(PGconn* connection, std::chrono::steady_clock::time_point deadline) {
    // Once PQisBusy says no, PQgetResult returns without blocking, which is what keeps the
    // deadline.
    while (PQisBusy(connection)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Wait::Late;
        pollfd socket{PQsocket(connection), POLLIN, 0};
        // The cast above cut off the fraction, so 1 ms is added to avoid waking just before the
        // deadline: 4.6 ms left becomes 4 and waits 5. A signal or a timeout goes round the loop
        // and counts the time anew.
        int ready = ::poll(&socket, 1, int(left.count()) + 1);
        if (ready < 0 && errno != EINTR) return Wait::Broken;
        if (ready > 0 && !PQconsumeInput(connection)) return Wait::Broken;
    }
    return Wait::Ready;
}

}  // namespace

// Connects at once, so a wrong URL shows here as null with an error; a connection lost later is
// attempt()'s concern.
std::unique_ptr<Database> PostgresDatabase::open(const std::string& url, const DatabaseWaits& waits,
                                                 std::string& error) {
    auto database = std::make_unique<PostgresDatabase>(url, waits);
    if (!database->connect(error)) return nullptr;
    return database;
}

PostgresDatabase::~PostgresDatabase() {
    drop();
}

bool PostgresDatabase::connect(std::string& error) {
    connection_ = connectWith(url_, waits_);
    if (connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK) {
        error = "cannot connect to " + redactedUrl(url_) + ": " +
                (connection_ ? PQerrorMessage(connection_) : "out of memory");
        drop();
        return false;
    }
    PQsetNoticeProcessor(connection_, ignoreNotice, nullptr);
    // The timeout belongs to the session and must be set on each new connection. It goes through
    // send(), since execute() would lead back into attempt() and from there to connect().
    SqlResult set = send("SET statement_timeout = " + std::to_string(waits_.statement.count()));
    if (!set.ok) {
        error = "cannot connect to " + redactedUrl(url_) + ": " + set.error;
        drop();
        return false;
    }
    return true;
}

// May be called twice, as PQfinish ignores null. The names must go as well: a new session does not
// know them, and prepared() would hand them out.
void PostgresDatabase::drop() {
    PQfinish(connection_);
    connection_ = nullptr;
    statements_.clear();
}

// Reads until libpq returns null, which it requires before the next command. One deadline covers
// all the results: 6000 ms with a statement timeout of 5000.
SqlResult PostgresDatabase::answer(bool sent) {
    if (!sent) return collect(nullptr, connection_);
    const auto limit = waits_.statement + kAnswerMargin;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    PGresult* kept = nullptr;
    bool failed = false;
    Wait wait = Wait::Ready;
    while ((wait = awaitResult(connection_, deadline)) == Wait::Ready) {
        PGresult* next = PQgetResult(connection_);
        if (next == nullptr) return collect(kept, connection_);
        // Of several results the last counts, unless one before failed.
        if (failed) {
            PQclear(next);
            continue;
        }
        PQclear(kept);
        kept = next;
        ExecStatusType status = PQresultStatus(next);
        failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
    }
    PQclear(kept);
    SqlResult result;
    // Copied before drop(), which frees the connection and its message.
    result.error = PQerrorMessage(connection_);
    if (wait == Wait::Late) {
        result.error =
            "no answer from the database within " + std::to_string(limit.count()) + " ms";
    }
    // A lost connection is made anew by the caller; one still waiting on
    // an answer cannot take another statement.
    if (PQstatus(connection_) != CONNECTION_BAD) drop();
    return result;
}

// A plain query may hold several statements, which run() cannot send. The copy gives libpq the
// closing zero that a string_view lacks.
SqlResult PostgresDatabase::send(std::string_view sql) {
    std::string text(sql);
    return answer(PQsendQuery(connection_, text.c_str()) == 1);
}

// Prepares each SQL text once per connection and returns its name, or an empty string on failure.
// Names count up as q1, q2; entries leave the map only all together, so a name is not used twice
// in a session.
std::string PostgresDatabase::prepared(std::string_view sql, std::string& error) {
    if (auto found = statements_.find(sql); found != statements_.end()) return found->second;
    std::string name = "q" + std::to_string(statements_.size() + 1);
    std::string text(sql);
    SqlResult result =
        answer(PQsendPrepare(connection_, name.c_str(), text.c_str(), 0, nullptr) == 1);
    if (!result.ok) {
        error = result.error;
        return {};
    }
    statements_.emplace(std::move(text), name);
    return name;
}

// Repeats a statement only when the connection broke outside a transaction. An SQL error on a live
// connection is returned as it is.
SqlResult PostgresDatabase::attempt(const std::function<SqlResult()>& statement) {
    SqlResult result;
    if (connection_ == nullptr) {
        // A transaction whose connection was dropped is gone.
        if (inTransaction_) {
            result.error = "the connection to the database was lost in the transaction";
            return result;
        }
        if (!connect(result.error)) return result;
    }
    result = statement();
    // Not answered in time: the connection was dropped, the time is used up.
    if (result.ok || inTransaction_ || connection_ == nullptr) return result;
    if (PQstatus(connection_) != CONNECTION_BAD) return result;
    drop();
    if (!connect(result.error)) return result;
    return statement();
}

SqlResult PostgresDatabase::run(std::string_view sql, const std::vector<SqlValue>& parameters) {
    // A repeat runs the whole of runOnce, because the statement has to be prepared again in the
    // new session.
    return attempt([&] { return runOnce(sql, parameters); });
}

SqlResult PostgresDatabase::runOnce(std::string_view sql, const std::vector<SqlValue>& parameters) {
    SqlResult result;
    std::string name = prepared(sql, result.error);
    if (name.empty()) return result;
    // Sized in advance so that the strings do not move while values points into them. A parameter
    // that is neither a number nor text keeps its null pointer, which libpq sends as NULL.
    std::vector<std::string> texts(parameters.size());
    std::vector<const char*> values(parameters.size(), nullptr);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (const auto* number = std::get_if<std::int64_t>(&parameters[i])) {
            texts[i] = std::to_string(*number);
            values[i] = texts[i].c_str();
        } else if (const auto* text = std::get_if<std::string>(&parameters[i])) {
            values[i] = text->c_str();
        }
    }
    return answer(PQsendQueryPrepared(connection_, name.c_str(), int(values.size()), values.data(),
                                      nullptr, nullptr, 0) == 1);
}

SqlResult PostgresDatabase::execute(std::string_view sql) {
    return attempt([&] { return send(sql); });
}

bool PostgresDatabase::begin() {
    // The flag is still false while BEGIN runs, so a connection that broke while idle is replaced
    // here.
    inTransaction_ = execute("BEGIN").ok;
    return inTransaction_;
}

bool PostgresDatabase::commit() {
    // The flag is still set during COMMIT, so it is not repeated on a new connection, where there
    // would be nothing to commit.
    bool done = execute("COMMIT").ok;
    inTransaction_ = false;
    return done;
}

// The result is ignored: if the connection is gone, the server ends the transaction itself.
// Clearing the flag lets the next statement connect again.
void PostgresDatabase::rollback() {
    execute("ROLLBACK");
    inTransaction_ = false;
}

}  // namespace quenby::portal
