#include "portal/postgres_database.h"

#include <libpq-fe.h>

#include <cstring>

namespace quenby::portal {

namespace {

using Owned = std::unique_ptr<PGresult, decltype(&PQclear)>;

constexpr const char* kUniqueViolation = "23505";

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
        result.duplicate = state != nullptr && std::strcmp(state, kUniqueViolation) == 0;
        return result;
    }
    int rows = PQntuples(raw);
    int columns = PQnfields(raw);
    for (int r = 0; r < rows; ++r) {
        SqlRow row;
        for (int c = 0; c < columns; ++c) {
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
    if (changed != nullptr && changed[0] != '\0') result.changed = std::atoll(changed);
    result.ok = true;
    return result;
}

// Notices (such as "relation already exists, skipping") are not errors and
// must not reach standard error.
void ignoreNotice(void*, const char*) {}

}  // namespace

std::unique_ptr<Database> PostgresDatabase::open(const std::string& url, std::string& error) {
    PGconn* connection = PQconnectdb(url.c_str());
    if (connection == nullptr || PQstatus(connection) != CONNECTION_OK) {
        error = "cannot connect to " + redactedUrl(url) + ": " +
                (connection ? PQerrorMessage(connection) : "out of memory");
        PQfinish(connection);
        return nullptr;
    }
    PQsetNoticeProcessor(connection, ignoreNotice, nullptr);
    return std::make_unique<PostgresDatabase>(connection);
}

PostgresDatabase::~PostgresDatabase() {
    PQfinish(connection_);
}

std::string PostgresDatabase::prepared(std::string_view sql, std::string& error) {
    if (auto found = statements_.find(sql); found != statements_.end()) return found->second;
    std::string name = "q" + std::to_string(statements_.size() + 1);
    std::string text(sql);
    SqlResult result =
        collect(PQprepare(connection_, name.c_str(), text.c_str(), 0, nullptr), connection_);
    if (!result.ok) {
        error = result.error;
        return {};
    }
    statements_.emplace(std::move(text), name);
    return name;
}

SqlResult PostgresDatabase::attempt(const std::function<SqlResult()>& statement) {
    SqlResult result = statement();
    if (result.ok || inTransaction_ || PQstatus(connection_) != CONNECTION_BAD) return result;
    PQreset(connection_);
    statements_.clear();
    if (PQstatus(connection_) != CONNECTION_OK) return result;
    return statement();
}

SqlResult PostgresDatabase::run(std::string_view sql, const std::vector<SqlValue>& parameters) {
    return attempt([&] { return runOnce(sql, parameters); });
}

SqlResult PostgresDatabase::runOnce(std::string_view sql, const std::vector<SqlValue>& parameters) {
    SqlResult result;
    std::string name = prepared(sql, result.error);
    if (name.empty()) return result;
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
    return collect(PQexecPrepared(connection_, name.c_str(), int(values.size()), values.data(),
                                  nullptr, nullptr, 0),
                   connection_);
}

SqlResult PostgresDatabase::execute(std::string_view sql) {
    std::string text(sql);
    return attempt([&] { return collect(PQexec(connection_, text.c_str()), connection_); });
}

bool PostgresDatabase::begin() {
    inTransaction_ = execute("BEGIN").ok;
    return inTransaction_;
}

bool PostgresDatabase::commit() {
    bool done = execute("COMMIT").ok;
    inTransaction_ = false;
    return done;
}

void PostgresDatabase::rollback() {
    execute("ROLLBACK");
    inTransaction_ = false;
}

}  // namespace quenby::portal
