#include "platform/store/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
    {1,
     "ALTER TABLE settings ADD COLUMN crc INTEGER NOT NULL DEFAULT 0;"
     "UPDATE settings SET crc = tenheap_row_check(key, value)"},
};
static_assert(std::size(kMigrations) == SettingsStore::kSchemaVersion);
// The version from which rows carry a check value.
constexpr int kCheckedVersion = 2;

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

// 64-bit FNV-1a of the key's bytes, a zero byte and the value's eight little-endian bytes: a
// page read back as zeros or cut short no longer matches its rows.
int64_t rowCheck(std::string_view key, int64_t value) {
    uint64_t h = 14695981039346656037ull;
    const auto mix = [&](uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    for (char c : key) mix(static_cast<uint8_t>(c));
    mix(0);
    for (int i = 0; i < 8; ++i) mix(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    return static_cast<int64_t>(h);
}

void rowCheckSql(sqlite3_context* ctx, int, sqlite3_value** args) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const auto size = static_cast<size_t>(sqlite3_value_bytes(args[0]));
    sqlite3_result_int64(
        ctx, rowCheck(std::string_view(key ? key : "", size), sqlite3_value_int64(args[1])));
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

using Rows = std::vector<std::pair<std::string, int>>;

struct Inspection {
    // Damaged: ours, but cut short or with rows that do not verify; `rows` holds those that do.
    enum Kind { Valid, Newer, Invalid, Damaged } kind = Valid;
    int version = 0;
    std::string fault;
    Rows rows;
};

// The rows of a checked file whose check value matches, read until the first error.
Rows verifiedRows(sqlite3* db, size_t* failed) {
    Rows rows;
    query(db, "SELECT key, value, crc FROM settings", [&](sqlite3_stmt* s) {
        const std::string key = text(s, 0);
        const sqlite3_int64 value = sqlite3_column_int64(s, 1);
        if (sqlite3_column_type(s, 0) == SQLITE_TEXT &&
            sqlite3_column_type(s, 1) == SQLITE_INTEGER && value >= INT32_MIN &&
            value <= INT32_MAX && sqlite3_column_int64(s, 2) == rowCheck(key, value)) {
            rows.emplace_back(key, static_cast<int>(value));
        } else if (failed) {
            ++*failed;
        }
    });
    return rows;
}

// A damaged file keeps the rows that verify; a file of the unchecked version has none that do.
Inspection damaged(sqlite3* db, int version, std::string fault) {
    Inspection r;
    r.kind = Inspection::Damaged;
    r.version = version;
    r.fault = std::move(fault);
    if (db && version >= kCheckedVersion) r.rows = verifiedRows(db, nullptr);
    return r;
}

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
    if (!err.empty() || integrity != "ok")
        return damaged(db, r.version, "integrity check failed: " + (err.empty() ? integrity : err));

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
    struct Column {
        const char* name;
        const char* type;
        bool pk;
    };
    static constexpr Column kColumns[] = {
        {"key", "TEXT", true}, {"value", "INTEGER", false}, {"crc", "INTEGER", false}};
    const size_t expectedCount = r.version >= kCheckedVersion ? 3 : 2;
    std::string columns, expectedColumns;
    for (size_t i = 0; i < expectedCount; ++i)
        expectedColumns += std::string(i ? ", " : "") + kColumns[i].name + " " + kColumns[i].type +
                           (kColumns[i].pk ? " PRIMARY KEY" : "");
    bool shapeOk = true;
    size_t count = 0;
    err = query(db, "PRAGMA table_info(settings)", [&](sqlite3_stmt* s) {
        const std::string name = text(s, 1);
        const std::string type = text(s, 2);
        const bool pk = sqlite3_column_int(s, 5) != 0;
        columns += (columns.empty() ? "" : ", ") + name + " " + type + (pk ? " PRIMARY KEY" : "");
        shapeOk = shapeOk && count < expectedCount && name == kColumns[count].name &&
                  strcasecmp(type.c_str(), kColumns[count].type) == 0 && pk == kColumns[count].pk;
        ++count;
    });
    if (!err.empty()) return invalid(err);
    if (!shapeOk || count != expectedCount)
        return invalid("table 'settings' has columns (" + columns + "), expected (" +
                       expectedColumns + ")");

    if (r.version >= kCheckedVersion) {
        size_t failed = 0;
        r.rows = verifiedRows(db, &failed);
        if (failed > 0)
            return damaged(db, r.version, std::to_string(failed) + " rows do not verify");
        return r;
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

uint32_t bigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// A database file is a whole number of pages, at least as many as its header counts; the
// database itself does not notice a missing tail (it reads the short page as zeros). Empty when
// the size is right or the file is not a database at all (inspect() says so then).
std::string sizeFault(const fs::path& file) {
    // A checkpoint writes page 1, with the new count, before the pages after it: while the log
    // still holds them, a file shorter than its count is one that a kill interrupted, not damage.
    std::error_code ec;
    const auto walSize = fs::file_size(file.string() + "-wal", ec);
    const bool walHolds = !ec && walSize > 0;
    unsigned char header[100];
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    const bool read = fstat(fd, &st) == 0 && ::read(fd, header, sizeof header) == sizeof header;
    ::close(fd);
    if (!read || std::memcmp(header, "SQLite format 3", 16) != 0) return {};
    const uint32_t raw = bigEndian(header + 16, 2);
    const uint64_t pageSize = raw == 1 ? 65536 : raw;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return {};
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size % pageSize != 0)
        return "its size, " + std::to_string(size) + " bytes, is not a whole number of " +
               std::to_string(pageSize) + "-byte pages";
    // The header's page count holds only while its change counter matches (bytes 24 and 92).
    const uint64_t pages = bigEndian(header + 28, 4);
    if (!walHolds && bigEndian(header + 24, 4) == bigEndian(header + 92, 4) &&
        pages * pageSize > size)
        return "it is " + std::to_string(size) + " bytes, shorter than its " +
               std::to_string(pages) + " pages";
    return {};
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
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    error = errno;
    if (error != EINVAL && error != ENOSYS) return false;
#endif
    // Without the flag: a hard link fails as it does when the target exists, then the old name
    // goes. Should that fail, the new name goes again, so that the file keeps one name.
    if (link(from.c_str(), to.c_str()) == 0) {
        if (unlink(from.c_str()) == 0) return true;
        error = errno;
        unlink(to.c_str());
        return false;
    }
    error = errno;
    if (error != EPERM && error != EMLINK && error != ENOSYS && error != EOPNOTSUPP) return false;
    // No hard links either (a directory, or a filesystem without them, as the browser's): the
    // save folder has a single writer, so check then rename.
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

enum class Lock { Held, Busy, Unavailable };

// An exclusive lock on <folder>/progress.lock for as long as the store lives; the system drops it
// when the process ends, however it ends.
Lock lockFolder(const fs::path& folder, int& fd) {
    const fs::path file = folder / "progress.lock";
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // a read-only folder
    if (fd < 0) return Lock::Unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::Held;
    const int error = errno;
    ::close(fd);
    fd = -1;
    return error == EWOULDBLOCK ? Lock::Busy : Lock::Unavailable;
}

// A file URI for sqlite3_open_v2: every byte but the plain ones percent-encoded.
std::string fileUri(const fs::path& file, const char* query) {
    std::string out = "file:";
    for (unsigned char c : fs::absolute(file).string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out + "?" + query;
}

// Reads a file that this process may not change. A write-ahead log that cannot get its index (a
// read-only folder) is read as the main file alone.
Inspection inspectReadOnly(const fs::path& file) {
    Inspection found;
    if (!fs::exists(fs::symlink_status(file))) return found;
    if (std::string fault = sizeFault(file); !fault.empty()) {
        found = damaged(nullptr, 0, std::move(fault));
    }
    std::optional<Inspection> first;
    for (const char* query : {"mode=ro", "immutable=1"}) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(fileUri(file, query).c_str(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        std::unique_ptr<sqlite3, void (*)(sqlite3*)> db(raw,
                                                        [](sqlite3* d) { sqlite3_close_v2(d); });
        if (rc != SQLITE_OK) continue;
        Inspection r = inspect(raw);
        if (found.kind == Inspection::Damaged) {
            r.kind = Inspection::Damaged;
            r.fault = found.fault;
            if (r.version < kCheckedVersion) r.rows.clear();
            if (r.version >= kCheckedVersion) r.rows = verifiedRows(raw, nullptr);
        }
        if (r.kind != Inspection::Invalid) return r;
        if (!first) first = std::move(r);
    }
    if (first) return *first;
    found.kind = Inspection::Invalid;
    found.fault = "cannot open it for reading";
    return found;
}

// A few words for the player on why a commit failed.
std::string reasonOf(int rc, int systemErrno) {
    switch (rc & 0xff) {
        case SQLITE_FULL:
            return "disk full";
        case SQLITE_READONLY:
            return "the save file is read-only";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "the save file is in use";
        case SQLITE_IOERR:
            return systemErrno ? std::string("disk error (") + std::strerror(systemErrno) + ")"
                               : "disk error";
        default:
            return sqlite3_errstr(rc);
    }
}

std::string keyList(const Rows& rows) {
    std::string out;
    for (const auto& [key, value] : rows) out += (out.empty() ? "" : ", ") + key;
    return out;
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
void SettingsStore::FdClose::operator()(int* fd) const {
    ::close(*fd);
    delete fd;
}

SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

SettingsStore::~SettingsStore() {
    if (!db_ || pending_.empty() || commitPending()) return;
    log_->warn("settings store: " + std::to_string(pending_.size()) +
                   " changes could not be saved to " + quoted(file_) + " before exit (" + problem_ +
                   "): " + keyList(Rows(pending_.begin(), pending_.end())),
               "Progress was not saved: " + problem_);
}

SettingsStore SettingsStore::inMemory() {
    return SettingsStore();
}

void SettingsStore::memoryOnly(std::string text, std::string problem) {
    log_->warn("settings store: " + text + "; this session's progress is kept in memory only",
               "Progress cannot be saved: " + problem);
    problem_ = std::move(problem);
}

SettingsStore SettingsStore::open(const fs::path& folder, Log& log, const std::string& notOurs) {
    SettingsStore store;
    store.log_ = &log;

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        store.memoryOnly("cannot create save folder " + quoted(folder) + ": " + ec.message(),
                         "cannot create the save folder");
        return store;
    }
    const fs::path file = folder / kFileName;

    // Another game on this folder, or a folder we cannot write: read what is there, touch nothing.
    int lockFd = -1;
    const Lock lock = notOurs.empty() ? lockFolder(folder, lockFd) : Lock::Busy;
    if (lock == Lock::Held) store.lock_.reset(new int(lockFd));
    std::string readOnly, problem;
    if (!notOurs.empty()) {
        readOnly = "the save folder " + quoted(folder) + " is not this session's: " + notOurs;
        problem = notOurs;
    } else if (lock == Lock::Busy) {
        readOnly = "another game is using the save folder " + quoted(folder);
        problem = "another game is running";
    } else if (std::string err = probeWritable(folder); !err.empty()) {
        readOnly = "save folder " + quoted(folder) + " is not writable (" + err + ")";
        problem = "the save folder is read-only";
    }
    if (!readOnly.empty()) {
        Inspection found = inspectReadOnly(file);
        if (found.kind == Inspection::Invalid || found.kind == Inspection::Newer)
            found.rows.clear();
        if (found.kind == Inspection::Damaged || found.kind == Inspection::Invalid)
            readOnly += "; " + quoted(file) + " is damaged (" + found.fault + "), read " +
                        std::to_string(found.rows.size()) + " values that verify";
        for (auto& [key, value] : found.rows) store.values_.emplace(std::move(key), value);
        store.memoryOnly(readOnly, problem);
        return store;
    }

    Rows recovered;
    // The second attempt opens the fresh file created after a rejected one was moved aside.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool existed = fs::exists(fs::symlink_status(file, ec));
        const std::vector<fs::path> journalsBefore = journalsOf(file);
        const std::string sizeProblem = existed ? sizeFault(file) : std::string();
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(file.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        std::unique_ptr<sqlite3, DbClose> db(raw);
        Inspection found;
        if (rc != SQLITE_OK) {
            const std::string err = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
            if (!existed) {
                store.memoryOnly("cannot create " + quoted(file) + ": " + err,
                                 "cannot create the save file");
                return store;
            }
            found.kind = Inspection::Invalid;
            found.fault = err;
        } else {
            sqlite3_busy_timeout(raw, kBusyTimeoutMs);
            // Closing must not fold a leftover write-ahead log into a file we then reject.
            sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_create_function_v2(raw, "tenheap_row_check", 2,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, rowCheckSql,
                                       nullptr, nullptr, nullptr);
            found = inspect(raw);
            if (!sizeProblem.empty()) found = damaged(raw, found.version, sizeProblem);
        }

        if (found.kind == Inspection::Newer) {
            store.memoryOnly(quoted(file) + " has schema version " + std::to_string(found.version) +
                                 ", newer than the supported version " +
                                 std::to_string(kSchemaVersion) + "; left it untouched",
                             "the save file is from a newer version of the game");
            return store;
        }
        if (found.kind == Inspection::Valid && sqlite3_db_readonly(raw, "main") == 1) {
            for (auto& [key, value] : found.rows) store.values_.emplace(std::move(key), value);
            store.memoryOnly(quoted(file) + " is read-only", "the save file is read-only");
            return store;
        }
        if (found.kind == Inspection::Invalid || found.kind == Inspection::Damaged) {
            db.reset();
            // Opening a log-mode file creates an empty log and index; only those go, not the
            // file's own.
            for (const fs::path& p : journalsOf(file)) {
                if (std::find(journalsBefore.begin(), journalsBefore.end(), p) ==
                    journalsBefore.end()) {
                    fs::remove(p, ec);
                }
            }
            const bool isDamaged = found.kind == Inspection::Damaged;
            const std::string what = quoted(file) +
                                     (isDamaged ? " is damaged (" : " is not a valid store (") +
                                     found.fault + ")";
            std::string err;
            const auto aside = attempt == 0 ? moveAside(file, err) : std::nullopt;
            if (!aside) {
                for (auto& [key, value] : found.rows) store.values_.emplace(std::move(key), value);
                store.memoryOnly(
                    what + " and could not be moved aside" + (err.empty() ? "" : " (" + err + ")"),
                    "the save file is damaged");
                return store;
            }
            recovered = std::move(found.rows);
            if (isDamaged) {
                log.warn("settings store: " + what + "; moved it to " + quoted(*aside) +
                             " and kept the " + std::to_string(recovered.size()) +
                             " values that verify" +
                             (recovered.empty() ? "" : ": " + keyList(recovered)),
                         "Saved progress was damaged: " + std::to_string(recovered.size()) +
                             " values recovered");
            } else {
                log.warn("settings store: " + what + "; moved it to " + quoted(*aside) +
                             " and started with defaults",
                         "Saved progress could not be read and was set aside");
            }
            continue;
        }

        for (auto& [key, value] : found.rows) store.values_.emplace(std::move(key), value);
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        std::string err = prepareForWrites(db.get(), found.version);
        sqlite3_stmt* upsert = nullptr;
        if (err.empty() &&
            sqlite3_prepare_v3(db.get(),
                               "INSERT INTO settings(key, value, crc) VALUES(?1, ?2, ?3) "
                               "ON CONFLICT(key) DO UPDATE SET value = excluded.value, "
                               "crc = excluded.crc",
                               -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr) != SQLITE_OK) {
            err = sqlite3_errmsg(db.get());
        }
        if (!err.empty()) {
            store.memoryOnly("cannot prepare " + quoted(file) + " for writing: " + err,
                             "the save file cannot be written");
            return store;
        }
        store.upsert_.reset(upsert);
        store.db_ = std::move(db);
        store.file_ = file;
        store.setInts(recovered);
        return store;
    }
    return store;
}

int SettingsStore::getInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

bool SettingsStore::change(std::string_view key, int value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value) return false;
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    if (db_) pending_[std::string(key)] = value;
    return true;
}

bool SettingsStore::setInt(std::string_view key, int value) {
    if (key.size() > kMaxKeyBytes) {
        if (log_)
            (*log_)("settings store: refused a key of " + std::to_string(key.size()) +
                    " bytes; keys are at most " + std::to_string(kMaxKeyBytes));
        return false;
    }
    if (!change(key, value)) return db_ && pending_.find(key) == pending_.end();
    return db_ && commitPending();
}

bool SettingsStore::setInts(const std::vector<std::pair<std::string, int>>& values) {
    for (const auto& [key, value] : values)
        if (key.size() > kMaxKeyBytes) return setInt(key, value);
    for (const auto& [key, value] : values) change(key, value);
    if (!db_) return false;
    return pending_.empty() || commitPending();
}

bool SettingsStore::upsert(const std::string& key, int value) {
    sqlite3_stmt* s = upsert_.get();
    sqlite3_bind_text(s, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, 2, value);
    sqlite3_bind_int64(s, 3, rowCheck(key, value));
    const bool done = sqlite3_step(s) == SQLITE_DONE;
    if (!done) noteFailure();
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return done;
}

void SettingsStore::noteFailure() {
    sqlite3* db = db_.get();
    failure_ = {sqlite3_extended_errcode(db), sqlite3_system_errno(db), sqlite3_errmsg(db)};
}

bool SettingsStore::commitPending() {
    // One change is its own transaction (autocommit); several go in one, so that a request that
    // sets many keys costs one fsync.
    const bool batch = pending_.size() > 1;
    sqlite3* db = db_.get();
    const auto step = [&](const char* sql) {
        const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok) noteFailure();
        return ok;
    };
    bool ok = !batch || step("BEGIN IMMEDIATE");
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it)
        ok = upsert(it->first, it->second);
    if (ok && batch) ok = step("COMMIT");
    if (ok) {
        ++commits_;
        pending_.clear();
        if (!problem_.empty())
            (*log_)("settings store: saved the pending changes to " + quoted(file_));
        problem_.clear();
        lastError_.clear();
        return true;
    }
    const std::string err = failure_.message;
    if (batch && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (err != lastError_) {
        lastError_ = err;
        problem_ = reasonOf(failure_.code, failure_.systemErrno);
        log_->warn("settings store: could not save " +
                       keyList(Rows(pending_.begin(), pending_.end())) + " to " + quoted(file_) +
                       ": " + err + "; the values are kept and saving is retried",
                   "Progress cannot be saved: " + problem_);
    }
    return false;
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
