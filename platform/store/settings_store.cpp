/*
 * Keeps integer settings in memory and writes each change through to a SQLite file. open() returns
 * either a store with a connection or one that lives in memory only; a null db_ marks the latter,
 * and then nothing is queued or committed. A change enters values_ and pending_ together, and
 * commitPending() writes all of pending_ and empties it only once the commit has succeeded, so a
 * failure leaves the changes for the next attempt. A damaged or invalid file is moved aside, and
 * the rows that verified are written into a fresh one.
 */
#include "platform/store/settings_store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "platform/store/save_file.h"

namespace th {

namespace fs = std::filesystem;

using namespace store_detail;

namespace {

constexpr const char* kFileName = "progress.sqlite";
// A second game instance holding the write lock should not fail a commit outright.
constexpr int kBusyTimeoutMs = 500;

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// A variable that is set but empty counts as unset, so the caller falls through to its next
// choice. The pointer is into the environment, not a copy.
const char* nonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// A few words for the player on why a commit failed.
std::string reasonOf(int rc, int systemErrno) {
    // Extended result codes keep the primary code in their low byte: SQLITE_IOERR_WRITE is 778,
    // and 778 & 0xff is 10, SQLITE_IOERR.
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
        // Without HOME, the user database supplies the home directory; if that has none either,
        // the save folder ends up relative to the working directory.
        const passwd* pw = getpwuid(getuid());
        home = pw && pw->pw_dir && *pw->pw_dir ? pw->pw_dir : ".";
    }
    return fs::path(home) / ".local" / "share" / "tenheap";
}

void SettingsStore::DbClose::operator()(sqlite3* db) const {
    // The _v2 form accepts a connection that still has unfinalized statements and defers the real
    // close until they are gone.
    sqlite3_close_v2(db);
}
void SettingsStore::StmtFinalize::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}
// The descriptor sits in a heap int so that unique_ptr can own it and moves carry it along;
// closing it drops the folder's lock.
void SettingsStore::FdClose::operator()(int* fd) const {
    ::close(*fd);
    delete fd;
}

// Moving empties the source's db_, so the destructor of a moved-from store returns at once and
// neither commits nor warns.
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

SettingsStore::~SettingsStore() {
    // One last attempt. Stores without a connection leave first, which also keeps inMemory()
    // stores, whose log_ is null, away from the warning. After a failed commit problem_ holds the
    // reason, from this attempt or from an earlier one with the same error.
    if (!db_ || pending_.empty() || commitPending()) return;
    log_->warn("settings store: " + std::to_string(pending_.size()) +
                   " changes could not be saved to " + quoted(file_) + " before exit (" + problem_ +
                   "): " + keyList(Rows(pending_.begin(), pending_.end())),
               "Progress was not saved: " + problem_);
}

SettingsStore SettingsStore::inMemory() {
    return SettingsStore();
}

// Records and reports the fallback but changes no other state: the caller must return the store
// with db_ still null. Needs log_ to be set.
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
    // Owned by the store from here on, so each later return, the memory-only ones included, keeps
    // the folder locked for the store's lifetime.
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
        // Only valid and damaged files contribute values here; a damaged one has already been cut
        // down to the rows that verify.
        if (found.kind == Inspection::Invalid || found.kind == Inspection::Newer)
            found.rows.clear();
        if (found.kind == Inspection::Damaged || found.kind == Inspection::Invalid)
            readOnly += "; " + quoted(file) + " is damaged (" + found.fault + "), read " +
                        std::to_string(found.rows.size()) + " values that verify";
        for (auto& [key, value] : found.rows) store.values_.emplace(std::move(key), value);
        store.memoryOnly(readOnly, problem);
        return store;
    }

    // Carries the verified rows of a rejected file from the first attempt to the second, which
    // writes them into the fresh file.
    Rows recovered;
    // The second attempt opens the fresh file created after a rejected one was moved aside.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // symlink_status does not follow links, so a dangling link counts as an existing file.
        const bool existed = fs::exists(fs::symlink_status(file, ec));
        // Must be listed before the open, which may create journals of its own; the clean-up below
        // tells the two apart by this list. The size is likewise measured before SQLite touches
        // the file.
        const std::vector<fs::path> journalsBefore = journalsOf(file);
        const std::string sizeProblem = existed ? sizeFault(file) : std::string();
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(file.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // Takes ownership before rc is checked, since a failed open usually still hands out a
        // connection that has to be closed. Only a null one leaves no message to ask for, hence
        // sqlite3_errstr.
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
            // SQL functions belong to a connection, so each attempt registers it again, ahead of
            // the inspection and the migrations.
            sqlite3_create_function_v2(raw, "tenheap_row_check", 2,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, rowCheckSql,
                                       nullptr, nullptr, nullptr);
            found = inspect(raw);
            // A wrong size overrides the verdict of inspect(), but its version is still needed:
            // rows of the unchecked version cannot be verified.
            if (!sizeProblem.empty()) found = damaged(raw, found.version, sizeProblem);
        }

        if (found.kind == Inspection::Newer) {
            store.memoryOnly(quoted(file) + " has schema version " + std::to_string(found.version) +
                                 ", newer than the supported version " +
                                 std::to_string(kSchemaVersion) + "; left it untouched",
                             "the save file is from a newer version of the game");
            return store;
        }
        // SQLite silently opens a write-protected file read-only even when asked for read-write,
        // so it has to be asked. A damaged file skips this branch, because renaming it takes
        // rights on the folder, not on the file.
        if (found.kind == Inspection::Valid && sqlite3_db_readonly(raw, "main") == 1) {
            for (auto& [key, value] : found.rows) store.values_.emplace(std::move(key), value);
            store.memoryOnly(quoted(file) + " is read-only", "the save file is read-only");
            return store;
        }
        if (found.kind == Inspection::Invalid || found.kind == Inspection::Damaged) {
            // Close before touching the journals or renaming, so that no connection of ours still
            // uses the files. The rows in `found` are copies and survive this.
            db.reset();
            // Opening a log-mode file creates an empty log and index; only those go, not the
            // file's own.
            for (const fs::path& p : journalsOf(file)) {
                // If only -wal was there before and -wal and -shm are there now, just -shm is
                // removed; the old log then moves along with its file.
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
            // Only the first attempt may move a file. Should the fresh file be rejected too,
            // `aside` stays empty and the store falls back to memory, so the loop cannot go on
            // setting files aside.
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

        // Filled before the file is prepared, so that a failure below still leaves the player's
        // progress readable in memory.
        for (auto& [key, value] : found.rows) store.values_.emplace(std::move(key), value);
        // The file is accepted now, so closing may fold the write-ahead log into it again.
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        // Migration has to come before the statement is prepared: the upsert names the crc column,
        // and rows carry a check value only from version 2.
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
        // Needs db_, upsert_ and file_ in place, as it commits through them. With nothing
        // recovered it does no work; if the commit fails, the rows stay pending and are retried
        // like other changes.
        store.setInts(recovered);
        return store;
    }
    return store;
}

int SettingsStore::getInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

// An equal value is no change and leaves pending_ alone. Pending changes are kept per key: going
// from 1 to 2 to 3 while commits fail leaves a single pending 3.
bool SettingsStore::change(std::string_view key, int value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value) return false;
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    // Without a connection nothing could ever drain pending_, so a memory-only store leaves it
    // empty and flush() has nothing to retry.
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
    // An unchanged value starts no commit; it is on disk unless an earlier commit of it failed and
    // it is still pending.
    if (!change(key, value)) return db_ && pending_.find(key) == pending_.end();
    // Commits everything pending, not just this key, so true also means that earlier failed
    // changes have landed.
    return db_ && commitPending();
}

bool SettingsStore::setInts(const std::vector<std::pair<std::string, int>>& values) {
    // All keys are checked before the first change, so a refusal leaves nothing half applied.
    // Passing the long key to setInt() reuses its log message and its false.
    for (const auto& [key, value] : values)
        if (key.size() > kMaxKeyBytes) return setInt(key, value);
    for (const auto& [key, value] : values) change(key, value);
    if (!db_) return false;
    // Unlike setInt(), this retries older pending changes even when none of the given values is
    // new.
    return pending_.empty() || commitPending();
}

bool SettingsStore::upsert(const std::string& key, int value) {
    sqlite3_stmt* s = upsert_.get();
    // SQLITE_STATIC makes SQLite use the key's bytes without copying them, so the key must stay
    // put until the bindings are cleared; the keys of pending_ do.
    sqlite3_bind_text(s, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, 2, value);
    sqlite3_bind_int64(s, 3, rowCheck(key, value));
    const bool done = sqlite3_step(s) == SQLITE_DONE;
    if (!done) noteFailure();
    // Needed after a failure as well: a statement that has been stepped refuses new bindings until
    // it is reset.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return done;
}

void SettingsStore::noteFailure() {
    sqlite3* db = db_.get();
    // The message is copied into a string because SQLite reuses its buffer on later calls. The
    // extended code and the errno are what reasonOf() turns into words for the player.
    failure_ = {sqlite3_extended_errcode(db), sqlite3_system_errno(db), sqlite3_errmsg(db)};
}

// Callers make sure that db_ is set and pending_ is not empty; an empty run would still count as a
// commit.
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
    // IMMEDIATE takes the write lock at the start, so a database in use by another connection
    // fails here, before any row is written.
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
        // Forgotten on success, so that the same error is reported again if it comes back later.
        lastError_.clear();
        return true;
    }
    const std::string err = failure_.message;
    // SQLite rolls back by itself on some errors, such as a full disk, and a failed BEGIN opens no
    // transaction; autocommit is then on and a ROLLBACK would itself fail. pending_ stays whole,
    // so the retry writes every row again.
    if (batch && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // With a retry each frame, a lasting failure would flood the log; only a message that differs
    // from the last one is reported and updates problem_.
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
    // The hash map has no order of its own. Keys are unique, so comparing the pairs never gets as
    // far as the values.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace th
