/*
 * Holds what the SQLite and PostgreSQL back ends share: reading cells, choosing the back end from
 * the URL, hiding passwords in URLs, pooling connections and running transactions. A pool is
 * filled by open(); lease() then hands out one connection at a time, and the lease's destructor
 * puts it back and wakes a waiter.
 */
#include "portal/database.h"

#include <charconv>

#include "portal/postgres_database.h"
#include "portal/sqlite_database.h"

namespace quenby::portal {

bool SqlRow::isNull(std::size_t column) const {
    return column >= cells.size() || !cells[column].has_value();
}

// NULL, a column past the end and text without a leading number all give 0; isNull tells the first
// two apart from a real 0.
std::int64_t SqlRow::integer(std::size_t column) const {
    if (isNull(column)) return 0;
    const std::string& text = *cells[column];
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string SqlRow::text(std::size_t column) const {
    return isNull(column) ? std::string() : *cells[column];
}

std::unique_ptr<Database> connectDatabase(const std::string& url, std::string& error,
                                          const DatabaseWaits& waits) {
    if (url.starts_with("sqlite:")) return SqliteDatabase::open(url.substr(7), error);
    if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
        return PostgresDatabase::open(url, waits, error);
    }
    error = "the database must be sqlite:PATH or postgresql://...";
    return nullptr;
}

std::string redactedUrl(std::string_view url) {
    std::size_t scheme = url.find("://");
    std::size_t at = url.find('@');
    if (scheme == std::string_view::npos || at == std::string_view::npos || at < scheme) {
        std::size_t password = url.find("password=");
        if (password == std::string_view::npos) return std::string(url);
        std::size_t end = url.find('&', password);
        return std::string(url.substr(0, password + 9)) + "***" +
               (end == std::string_view::npos ? std::string() : std::string(url.substr(end)));
    }
    std::size_t colon = url.find(':', scheme + 3);
    if (colon == std::string_view::npos || colon > at) return std::string(url);
    return std::string(url.substr(0, colon + 1)) + "***" + std::string(url.substr(at));
}

DatabasePool::Lease::~Lease() {
    // A lease without a connection has nothing to give back.
    if (pool_ == nullptr || !connection_) return;
    std::lock_guard lock(pool_->mutex_);
    pool_->free_.push_back(std::move(connection_));
    pool_->returned_.notify_one();
}

bool DatabasePool::open(const std::string& url, int size, std::string& error,
                        const DatabaseWaits& waits) {
    for (int i = 0; i < size; ++i) {
        auto connection = connectDatabase(url, error, waits);
        if (!connection) return false;
        dialect_ = connection->dialect();
        free_.push_back(std::move(connection));
    }
    return true;
}

DatabasePool::Lease DatabasePool::lease() {
    std::unique_lock lock(mutex_);
    // Waits without a time limit, so a thread that holds the only connection must not ask for
    // another.
    returned_.wait(lock, [this] { return !free_.empty(); });
    auto connection = std::move(free_.back());
    free_.pop_back();
    return Lease(*this, std::move(connection));
}

bool inTransaction(Database& db, const std::function<bool()>& work) {
    if (!db.begin()) return false;
    if (!work()) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        db.rollback();
        return false;
    }
    return true;
}

}  // namespace quenby::portal
