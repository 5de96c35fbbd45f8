#include "platform/store/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <optional>
#include <system_error>

namespace th {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "progress.sqlite";
// A second game instance holding the write lock should not fail a commit outright.
constexpr int kBusyTimeoutMs = 500;

// One step per version: step i takes a file from version `from` to `from + 1` in one transaction.
struct Migration {
    int from;
    const char* sql;
};
constexpr Migration kMigrations[] = {
    // Version 0 is a fresh file, or one written before versions were recorded (table present).
    {0,
     "CREATE TABLE IF NOT EXISTS settings("
     "key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID"},
};
static_assert(std::size(kMigrations) == SettingsStore::kSchemaVersion);

struct Finalize {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, Finalize>;

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

std::string text(sqlite3_stmt* stmt, int column) {
    const auto* t = sqlite3_column_text(stmt, column);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
             : std::string();
}

// Runs `sql`, calling onRow for each result row. Returns the error message, empty on success.
template <class OnRow>
std::string query(sqlite3* db, const char* sql, OnRow&& onRow) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return sqlite3_errmsg(db);
    Stmt stmt(raw);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) onRow(raw);
    return rc == SQLITE_DONE ? std::string() : std::string(sqlite3_errmsg(db));
}

std::string exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return {};
    std::string message = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    return message;
}

struct Inspection {
    enum Kind { Valid, Newer, Invalid } kind = Valid;
    int version = 0;
    std::string fault;
    std::vector<std::pair<std::string, int>> rows;
};

// Reads the file without writing to it, so that a file we reject keeps its bytes.
Inspection inspect(sqlite3* db) {
    Inspection r;
    auto invalid = [&](std::string fault) {
        r.kind = Inspection::Invalid;
        r.fault = std::move(fault);
        return r;
    };

    std::string err = query(db, "PRAGMA user_version",
                            [&](sqlite3_stmt* s) { r.version = sqlite3_column_int(s, 0); });
    if (!err.empty()) return invalid(err);
    if (r.version > SettingsStore::kSchemaVersion) {
        r.kind = Inspection::Newer;
        return r;
    }
    if (r.version < 0) return invalid("negative schema version " + std::to_string(r.version));

    std::string integrity;
    err = query(db, "PRAGMA quick_check(1)", [&](sqlite3_stmt* s) { integrity = text(s, 0); });
    if (!err.empty()) return invalid(err);
    if (integrity != "ok") return invalid("integrity check failed: " + integrity);

    bool hasTable = false;
    std::string foreign;
    err = query(db,
                "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') "
                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                [&](sqlite3_stmt* s) {
                    std::string name = text(s, 0);
                    if (name == "settings") {
                        hasTable = true;
                    } else if (foreign.empty()) {
                        foreign = std::move(name);
                    }
                });
    if (!err.empty()) return invalid(err);
    if (!foreign.empty()) return invalid("unexpected table '" + foreign + "'");
    if (!hasTable) {
        if (r.version == 0) return r;  // a fresh file: the migration creates the table
        return invalid("table 'settings' is missing");
    }

    // The upsert needs `key` to be the primary key; anything else is not a file we wrote.
    std::string columns;
    bool shapeOk = true;
    int count = 0;
    err = query(db, "PRAGMA table_info(settings)", [&](sqlite3_stmt* s) {
        const std::string name = text(s, 1);
        const std::string type = text(s, 2);
        const bool pk = sqlite3_column_int(s, 5) != 0;
        columns += (columns.empty() ? "" : ", ") + name + " " + type + (pk ? " PRIMARY KEY" : "");
        const bool expected =
            count == 0
                ? (name == "key" && strcasecmp(type.c_str(), "TEXT") == 0 && pk)
                : count == 1 && name == "value" && strcasecmp(type.c_str(), "INTEGER") == 0 && !pk;
        shapeOk = shapeOk && expected;
        ++count;
    });
    if (!err.empty()) return invalid(err);
    if (!shapeOk || count != 2) {
        return invalid("table 'settings' has columns (" + columns +
                       "), expected (key TEXT PRIMARY KEY, value INTEGER)");
    }

    std::string badRow;
    err = query(db, "SELECT key, value FROM settings", [&](sqlite3_stmt* s) {
        const std::string key = text(s, 0);
        const sqlite3_int64 value = sqlite3_column_int64(s, 1);
        if (sqlite3_column_type(s, 0) != SQLITE_TEXT ||
            sqlite3_column_type(s, 1) != SQLITE_INTEGER || value < INT32_MIN || value > INT32_MAX) {
            if (badRow.empty()) badRow = key;
            return;
        }
        r.rows.emplace_back(key, static_cast<int>(value));
    });
    if (!err.empty()) return invalid(err);
    if (!badRow.empty()) return invalid("row '" + badRow + "' does not hold a 32-bit integer");
    return r;
}

// Journal mode and migrations; the file is known to be ours and not newer. Returns the error.
std::string prepareForWrites(sqlite3* db, int version) {
    // WAL with synchronous=FULL: each commit is one fsync of the log, and a power cut keeps every
    // commit that returned (the log's checksums drop a torn tail). Where WAL is unavailable
    // (no shared memory on the filesystem) DELETE with synchronous=FULL is equally safe, slower.
    std::string mode;
    std::string err =
        query(db, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* s) { mode = text(s, 0); });
    if (err.empty() && mode != "wal") err = exec(db, "PRAGMA journal_mode=DELETE");
    if (err.empty()) err = exec(db, "PRAGMA synchronous=FULL");
    for (const Migration& step : kMigrations) {
        if (!err.empty()) break;
        if (step.from < version) continue;
        err = exec(db, "BEGIN IMMEDIATE");
        if (err.empty()) err = exec(db, step.sql);
        if (err.empty()) err = exec(db, "PRAGMA user_version=" + std::to_string(step.from + 1));
        if (err.empty()) err = exec(db, "COMMIT");
        if (!err.empty()) exec(db, "ROLLBACK");
    }
    return err;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return buf;
}

// rename() that never replaces an existing target.
bool renameNoReplace(const fs::path& from, const fs::path& to, int& error) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    error = errno;
    if (error != EINVAL && error != ENOSYS) return false;
    // The filesystem lacks the flag; the save folder has a single writer, so check then rename.
    std::error_code ec;
    if (fs::exists(to, ec) || ec) {
        error = ec ? ec.value() : EEXIST;
        return false;
    }
    fs::rename(from, to, ec);
    error = ec.value();
    return !ec;
}

constexpr const char* kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

std::vector<fs::path> journalsOf(const fs::path& file) {
    std::vector<fs::path> found;
    for (const char* suffix : kJournalSuffixes) {
        fs::path p = file.string() + suffix;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(p, ec))) found.push_back(std::move(p));
    }
    return found;
}

// Moves a rejected file to <file>.bad-<time>[-n]. Its journal files go along: they hold part of
// its content, and beside the fresh file they would be deleted or replayed into it.
std::optional<fs::path> moveAside(const fs::path& file, std::string& err) {
    const std::string base = file.string() + ".bad-" + timestamp();
    for (int n = 0; n < 100; ++n) {
        const fs::path target = n == 0 ? base : base + "-" + std::to_string(n);
        int error = 0;
        if (!renameNoReplace(file, target, error)) {
            if (error == EEXIST) continue;
            err = std::strerror(error);
            return std::nullopt;
        }
        for (const fs::path& from : journalsOf(file)) {
            renameNoReplace(from, target.string() + from.string().substr(file.string().size()),
                            error);
        }
        return target;
    }
    err = "too many earlier copies";
    return std::nullopt;
}

std::string probeWritable(const fs::path& folder) {
    const fs::path probe = folder / (".write-probe-" + std::to_string(getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

const char* nonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

}  // namespace

fs::path defaultSaveFolder(const char* flagValue) {
    if (flagValue && *flagValue) return flagValue;
    if (const char* dir = nonEmptyEnv("TENHEAP_SAVE_DIR")) return dir;
    // Relative XDG paths are invalid by the XDG convention and are ignored.
    if (const char* xdg = nonEmptyEnv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return fs::path(xdg) / "tenheap";
    }
    const char* home = nonEmptyEnv("HOME");
    if (!home) {
        const passwd* pw = getpwuid(getuid());
        home = pw && pw->pw_dir && *pw->pw_dir ? pw->pw_dir : ".";
    }
    return fs::path(home) / ".local" / "share" / "tenheap";
}

void SettingsStore::DbClose::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}
void SettingsStore::StmtFinalize::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;
SettingsStore::~SettingsStore() = default;

SettingsStore SettingsStore::inMemory() {
    return SettingsStore();
}

SettingsStore SettingsStore::open(const fs::path& folder, Log& log) {
    SettingsStore store;
    store.log_ = &log;
    const std::string memoryOnly = "; progress is kept in memory only";

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        log("settings store: cannot create save folder " + quoted(folder) + ": " + ec.message() +
            memoryOnly);
        return store;
    }
    if (std::string err = probeWritable(folder); !err.empty()) {
        log("settings store: save folder " + quoted(folder) + " is not writable: " + err +
            memoryOnly);
        return store;
    }

    const fs::path file = folder / kFileName;
    // The second attempt opens the fresh file created after a rejected one was moved aside.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool existed = fs::exists(fs::symlink_status(file, ec));
        const std::vector<fs::path> journalsBefore = journalsOf(file);
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(file.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        std::unique_ptr<sqlite3, DbClose> db(raw);
        Inspection found;
        if (rc != SQLITE_OK) {
            const std::string err = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
            if (!existed) {
                log("settings store: cannot create " + quoted(file) + ": " + err + memoryOnly);
                return store;
            }
            found.kind = Inspection::Invalid;
            found.fault = err;
        } else {
            sqlite3_busy_timeout(raw, kBusyTimeoutMs);
            // Closing must not fold a leftover write-ahead log into a file we then reject.
            sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            found = inspect(raw);
        }

        if (found.kind == Inspection::Newer) {
            log("settings store: " + quoted(file) + " has schema version " +
                std::to_string(found.version) + ", newer than the supported version " +
                std::to_string(kSchemaVersion) + "; left it untouched" + memoryOnly);
            return store;
        }
        if (found.kind == Inspection::Invalid) {
            db.reset();
            // Opening a log-mode file creates an empty log and index; only those go, not the
            // file's own.
            for (const fs::path& p : journalsOf(file)) {
                if (std::find(journalsBefore.begin(), journalsBefore.end(), p) ==
                    journalsBefore.end()) {
                    fs::remove(p, ec);
                }
            }
            std::string err;
            const auto aside = attempt == 0 ? moveAside(file, err) : std::nullopt;
            if (!aside) {
                log("settings store: " + quoted(file) + " is not a valid store (" + found.fault +
                    ") and could not be moved aside" + (err.empty() ? "" : " (" + err + ")") +
                    memoryOnly);
                return store;
            }
            log("settings store: " + quoted(file) + " is not a valid store (" + found.fault +
                "); moved it to " + quoted(*aside) + " and started with defaults");
            continue;
        }

        for (auto& [key, value] : found.rows) store.values_.emplace(std::move(key), value);
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        std::string err = prepareForWrites(db.get(), found.version);
        sqlite3_stmt* upsert = nullptr;
        if (err.empty() &&
            sqlite3_prepare_v3(db.get(),
                               "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                               "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                               -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr) != SQLITE_OK) {
            err = sqlite3_errmsg(db.get());
        }
        if (!err.empty()) {
            log("settings store: cannot prepare " + quoted(file) + " for writing: " + err +
                memoryOnly);
            return store;
        }
        store.upsert_.reset(upsert);
        store.db_ = std::move(db);
        store.file_ = file;
        return store;
    }
    return store;
}

int SettingsStore::getInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void SettingsStore::setInt(std::string_view key, int value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value) return;
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    if (!db_) return;

    sqlite3_stmt* s = upsert_.get();
    // A null pointer would bind SQL NULL, not the empty key.
    sqlite3_bind_text(s, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int(s, 2, value);
    // Autocommit: the statement is its own transaction, durable once step returns.
    const int rc = sqlite3_step(s);
    const std::string err = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_.get());
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (err.empty()) {
        ++commits_;
    } else if (log_) {
        (*log_)("settings store: could not save '" + std::string(key) + "' to " + quoted(file_) +
                ": " + err);
    }
}

bool SettingsStore::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::vector<std::pair<std::string, int>> SettingsStore::all() const {
    std::vector<std::pair<std::string, int>> out(values_.begin(), values_.end());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace th
