// The save file's internals behind SettingsStore: reading a file without changing it (is it ours,
// which version, which rows still verify), bringing it to the current version, moving a rejected
// file aside with its journals, and the save folder's lock. Not part of the store's interface.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace th::store_detail {

// The version from which rows carry a check value.
constexpr int kCheckedVersion = 2;

struct Finalize {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, Finalize>;

std::string text(sqlite3_stmt* stmt, int column);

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

std::string exec(sqlite3* db, const std::string& sql);

// 64-bit FNV-1a of the key's bytes, a zero byte and the value's eight little-endian bytes: a
// page read back as zeros or cut short no longer matches its rows.
int64_t rowCheck(std::string_view key, int64_t value);
// rowCheck as the SQL function tenheap_row_check(key, value).
void rowCheckSql(sqlite3_context* ctx, int, sqlite3_value** args);

using Rows = std::vector<std::pair<std::string, int>>;

struct Inspection {
    // Damaged: ours, but cut short or with rows that do not verify; `rows` holds those that do.
    enum Kind { Valid, Newer, Invalid, Damaged } kind = Valid;
    int version = 0;
    std::string fault;
    Rows rows;
};

// ---- inspection (save_file.cpp) ----

// The rows of a checked file whose check value matches, read until the first error.
Rows verifiedRows(sqlite3* db, size_t* failed);
// A damaged file keeps the rows that verify; a file of the unchecked version has none that do.
Inspection damaged(sqlite3* db, int version, std::string fault);
// Reads the file without writing to it, so that a file we reject keeps its bytes.
Inspection inspect(sqlite3* db);
// A database file is a whole number of pages, at least as many as its header counts; the
// database itself does not notice a missing tail (it reads the short page as zeros). Empty when
// the size is right or the file is not a database at all (inspect() says so then).
std::string sizeFault(const std::filesystem::path& file);
// Reads a file that this process may not change. A write-ahead log that cannot get its index (a
// read-only folder) is read as the main file alone.
Inspection inspectReadOnly(const std::filesystem::path& file);
// Journal mode and migrations; the file is known to be ours and not newer. Returns the error.
std::string prepareForWrites(sqlite3* db, int version);

// ---- recovery (save_recovery.cpp) ----

// The journal files beside `file` (-wal, -shm, -journal) that exist.
std::vector<std::filesystem::path> journalsOf(const std::filesystem::path& file);
// Moves a rejected file to <file>.bad-<time>[-n]. Its journal files go along: they hold part of
// its content, and beside the fresh file they would be deleted or replayed into it.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file, std::string& err);

// ---- the save folder (save_lock.cpp) ----

// Empty when a file can be created in `folder`, else why not.
std::string probeWritable(const std::filesystem::path& folder);

enum class Lock { Held, Busy, Unavailable };

// An exclusive lock on <folder>/progress.lock for as long as the store lives; the system drops it
// when the process ends, however it ends.
Lock lockFolder(const std::filesystem::path& folder, int& fd);

}  // namespace th::store_detail
