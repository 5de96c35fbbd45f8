// The save file's format: what makes a file ours and which of its rows verify, read without
// changing it, and the migrations that bring it to the current version.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/store/save_file.h"
#include "platform/store/settings_store.h"

namespace th::store_detail {

namespace fs = std::filesystem;

namespace {

// One step per version: step i takes a file from version `from` to `from + 1` in one transaction.
struct Migration {
    int from;
    const char* sql;
};
// Steps must stay sorted with no gaps, as prepareForWrites walks them in order. The second one
// calls an SQL function, which has to be registered on the connection before the migration runs.
constexpr Migration kMigrations[] = {
    // Version 0 is a fresh file, or one written before versions were recorded (table present).
    {0,
     "CREATE TABLE IF NOT EXISTS settings("
     "key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID"},
    {1,
     "ALTER TABLE settings ADD COLUMN crc INTEGER NOT NULL DEFAULT 0;"
     "UPDATE settings SET crc = tenheap_row_check(key, value)"},
};
// Raising the schema version without adding its step fails to compile.
static_assert(std::size(kMigrations) == SettingsStore::kSchemaVersion);

// Reads up to four bytes, most significant first: 0x10 0x00 gives 4096.
uint32_t bigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// A file URI for sqlite3_open_v2: every byte but the plain ones percent-encoded.
std::string fileUri(const fs::path& file, const char* query) {
    std::string out = "file:";
    for (unsigned char c : fs::absolute(file).string()) {
        // Escaping keeps a '?' or '#' in a path from ending the file name early; '?' becomes %3F
        // and a space %20.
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

}  // namespace

// Fetches the text before its byte count, so that the count belongs to the converted UTF-8 form.
// The explicit length keeps embedded zero bytes, and NULL becomes an empty string.
std::string text(sqlite3_stmt* stmt, int column) {
    const auto* t = sqlite3_column_text(stmt, column);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
             : std::string();
}

// Hashes the key, a zero byte that ends it, then the value's eight bytes, by xor and multiply in
// the FNV-1a manner. Results are stored in the crc column, so any change here makes existing rows
// fail to verify.
int64_t rowCheck(std::string_view key, int64_t value) {
    uint64_t h = 14695981039346656037ull;
    const auto mix = [&](uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    for (char c : key) mix(static_cast<uint8_t>(c));
    mix(0);
    // Shifting an unsigned copy, lowest byte first, gives the same hash on every machine, negative
    // values included.
    for (int i = 0; i < 8; ++i) mix(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    return static_cast<int64_t>(h);
}

// Lets SQL compute the same check as rowCheck, so that rows filled in by a statement verify when
// read back in C++.
void rowCheckSql(sqlite3_context* ctx, int, sqlite3_value** args) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const auto size = static_cast<size_t>(sqlite3_value_bytes(args[0]));
    sqlite3_result_int64(
        ctx, rowCheck(std::string_view(key ? key : "", size), sqlite3_value_int64(args[1])));
}

// Returns an empty string on success, otherwise the error text, copied before SQLite's buffer is
// freed.
std::string exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return {};
    std::string message = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    return message;
}

// Returns the rows that pass and adds the others to *failed when a counter is given. Column types
// are tested because SQLite can hold a value of another type than declared, and the value is read
// as 64 bits so that one beyond int is rejected instead of cut.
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

Inspection damaged(sqlite3* db, int version, std::string fault) {
    Inspection r;
    r.kind = Inspection::Damaged;
    r.version = version;
    r.fault = std::move(fault);
    // Older versions have no crc column, so nothing from them can be vouched for and rows stays
    // empty; the same goes for a null db.
    if (db && version >= kCheckedVersion) r.rows = verifiedRows(db, nullptr);
    return r;
}

// Checks go from the outside in: version, integrity, tables, columns, then rows, each relying on
// the ones before. A file that passes them all, or is fresh, keeps the default kind.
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
    // Returns before looking at the layout, which a later version may have changed.
    if (r.version > SettingsStore::kSchemaVersion) {
        r.kind = Inspection::Newer;
        return r;
    }
    if (r.version < 0) return invalid("negative schema version " + std::to_string(r.version));

    std::string integrity;
    err = query(db, "PRAGMA quick_check(1)", [&](sqlite3_stmt* s) { integrity = text(s, 0); });
    if (!err.empty() || integrity != "ok")
        return damaged(db, r.version, "integrity check failed: " + (err.empty() ? integrity : err));

    // The underscore is escaped because LIKE would otherwise treat it as a wildcard. Views count
    // as foreign as well, and the first foreign name is kept for the message.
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
    // The crc column arrives with the checked version; before it the table has just key and value.
    const size_t expectedCount = r.version >= kCheckedVersion ? 3 : 2;
    std::string columns, expectedColumns;
    for (size_t i = 0; i < expectedCount; ++i)
        expectedColumns += std::string(i ? ", " : "") + kColumns[i].name + " " + kColumns[i].type +
                           (kColumns[i].pk ? " PRIMARY KEY" : "");
    bool shapeOk = true;
    size_t count = 0;
    // In each row of table_info, column 1 is the name, 2 the declared type and 5 the position in
    // the primary key, zero if not part of it.
    err = query(db, "PRAGMA table_info(settings)", [&](sqlite3_stmt* s) {
        const std::string name = text(s, 1);
        const std::string type = text(s, 2);
        const bool pk = sqlite3_column_int(s, 5) != 0;
        columns += (columns.empty() ? "" : ", ") + name + " " + type + (pk ? " PRIMARY KEY" : "");
        // Testing count first keeps the index inside kColumns when the table has extra columns;
        // those still go into the message.
        shapeOk = shapeOk && count < expectedCount && name == kColumns[count].name &&
                  strcasecmp(type.c_str(), kColumns[count].type) == 0 && pk == kColumns[count].pk;
        ++count;
    });
    if (!err.empty()) return invalid(err);
    if (!shapeOk || count != expectedCount)
        return invalid("table 'settings' has columns (" + columns + "), expected (" +
                       expectedColumns + ")");

    // One failing row turns the whole file Damaged, though damaged() collects the rows that do
    // verify.
    if (r.version >= kCheckedVersion) {
        size_t failed = 0;
        r.rows = verifiedRows(db, &failed);
        if (failed > 0)
            return damaged(db, r.version, std::to_string(failed) + " rows do not verify");
        return r;
    }
    // With no crc to compare, these rows are tested for type and range alone.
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

// Compares the file's length with its own SQLite header, without opening a database. An empty
// result means no fault found or no way to tell, as with an unreadable file or another format;
// inspect judges those.
std::string sizeFault(const fs::path& file) {
    // A checkpoint writes page 1, with the new count, before the pages after it: while the log
    // still holds them, a file shorter than its count is one that a kill interrupted, not damage.
    std::error_code ec;
    // A missing log sets ec, which counts as a log that holds nothing.
    const auto walSize = fs::file_size(file.string() + "-wal", ec);
    const bool walHolds = !ec && walSize > 0;
    unsigned char header[100];
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    const bool read = fstat(fd, &st) == 0 && ::read(fd, header, sizeof header) == sizeof header;
    ::close(fd);
    // Sixteen bytes take in the terminating zero, which is part of the file signature.
    if (!read || std::memcmp(header, "SQLite format 3", 16) != 0) return {};
    const uint32_t raw = bigEndian(header + 16, 2);
    // 65536 does not fit the two-byte field, so a stored 1 stands for it.
    const uint64_t pageSize = raw == 1 ? 65536 : raw;
    // A power of two shares no bits with the number below it: 4096 & 4095 is 0. The lower bound
    // also keeps zero out of the modulo that follows.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return {};
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size % pageSize != 0)
        return "its size, " + std::to_string(size) + " bytes, is not a whole number of " +
               std::to_string(pageSize) + "-byte pages";
    // The header's page count holds only while its change counter matches (bytes 24 and 92).
    const uint64_t pages = bigEndian(header + 28, 4);
    // With 4096-byte pages and a count of 10, a file of 36864 bytes is whole pages but short of
    // 40960, so it is reported.
    if (!walHolds && bigEndian(header + 24, 4) == bigEndian(header + 92, 4) &&
        pages * pageSize > size)
        return "it is " + std::to_string(size) + " bytes, shorter than its " +
               std::to_string(pages) + " pages";
    return {};
}

// Opens the file up to twice and returns the first result that is not Invalid; if both are
// Invalid, the first one is reported.
Inspection inspectReadOnly(const fs::path& file) {
    Inspection found;
    // symlink_status does not follow links, so a dangling link counts as present. A missing path
    // gives the default result.
    if (!fs::exists(fs::symlink_status(file))) return found;
    if (std::string fault = sizeFault(file); !fault.empty()) {
        found = damaged(nullptr, 0, std::move(fault));
    }
    std::optional<Inspection> first;
    // An immutable open ignores locks and the write-ahead log and reads the main file alone, which
    // can work where a plain read-only open cannot, as in a folder where the log's side files
    // cannot be created.
    for (const char* query : {"mode=ro", "immutable=1"}) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(fileUri(file, query).c_str(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        // Takes ownership before rc is tested, because SQLite usually hands back a handle even
        // when opening fails.
        std::unique_ptr<sqlite3, void (*)(sqlite3*)> db(raw,
                                                        [](sqlite3* d) { sqlite3_close_v2(d); });
        if (rc != SQLITE_OK) continue;
        Inspection r = inspect(raw);
        // A size fault outranks whatever inspect concluded. Rows are read again because inspect
        // may have returned before reaching them, and those of unchecked versions are dropped as
        // unverifiable.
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

// Sets the journal mode, then applies every step from `version` on, stopping at the first error
// and returning its text. At version 1 the first step is skipped and the second leaves the file at
// 2; a current file runs none.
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
        // Being inside the transaction, the new version number is committed together with the
        // change it describes or not at all.
        if (err.empty()) err = exec(db, "PRAGMA user_version=" + std::to_string(step.from + 1));
        if (err.empty()) err = exec(db, "COMMIT");
        // The rollback's own error is dropped so that the caller sees the one that stopped the
        // step.
        if (!err.empty()) exec(db, "ROLLBACK");
    }
    return err;
}

}  // namespace th::store_detail
