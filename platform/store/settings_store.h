// Persistent integer settings (the player's progress). Reads come from memory; every write that
// changes a value is durably committed to <save folder>/progress.sqlite before setInt returns.
// A write that cannot be committed (disk full, a database that refuses it) stays pending and is
// retried by the next write, by flush() (the world calls it every frame) and at destruction, until
// it lands. Not thread-safe: one store per process, used from the game thread.
//
// Only one game at a time writes a save folder: the store holds a lock on <folder>/progress.lock,
// and a second store on the same folder reads the progress and keeps its own changes in memory.
// The same goes for a read-only folder or file. Each such fallback is a warning of the log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/log.h"

struct sqlite3;
struct sqlite3_stmt;

namespace th {

// The command-line flag wins (when non-null and non-empty), then $TENHEAP_SAVE_DIR, then
// $XDG_DATA_HOME/tenheap, else $HOME/.local/share/tenheap.
std::filesystem::path defaultSaveFolder(const char* flagValue);

class SettingsStore {
  public:
    // 1: (key, value); 2 adds a check value to each row, so that a damaged file shows which rows
    // still hold what was written.
    static constexpr int kSchemaVersion = 2;
    static constexpr size_t kMaxKeyBytes = 256;

    // Never fails: on any problem with the folder or the file it warns once and falls back
    // (fresh file, or memory only with whatever could be read). `log` must outlive the store.
    // A non-empty `notOurs` says why this session must leave the folder alone although it could
    // write it (another page of the game has it): the store then reads it as a second game would,
    // and `notOurs` is its problem().
    static SettingsStore open(const std::filesystem::path& folder, Log& log,
                              const std::string& notOurs = {});
    static SettingsStore inMemory();

    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;
    ~SettingsStore();

    int getInt(std::string_view key, int defaultValue = 0) const;
    // True when the value is on disk. False when it is kept in memory only or is pending; a key
    // longer than kMaxKeyBytes is refused (false, nothing changes).
    bool setInt(std::string_view key, int value);
    // Several values in one commit; all are refused when one key is too long.
    bool setInts(const std::vector<std::pair<std::string, int>>& values);
    bool hasKey(std::string_view key) const;
    // Sorted by key.
    std::vector<std::pair<std::string, int>> all() const;

    // Retries the pending writes; true when none is left.
    bool flush() { return pending_.empty() || commitPending(); }
    size_t pendingWrites() const { return pending_.size(); }

    // Has a file that it writes to.
    bool persistent() const { return db_ != nullptr; }
    // Why this session's progress is not being saved, in a few words for the player ("disk full",
    // "the save folder is read-only"); empty while every change is on disk. In memory by choice
    // (inMemory()) is no problem.
    const std::string& problem() const { return problem_; }
    // Commits that landed.
    uint64_t commits() const { return commits_; }
    // Empty when in memory.
    const std::filesystem::path& file() const { return file_; }

  private:
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, int, StringHash, std::equal_to<>>;
    struct DbClose {
        void operator()(sqlite3* db) const;
    };
    struct StmtFinalize {
        void operator()(sqlite3_stmt* stmt) const;
    };
    struct FdClose {
        void operator()(int* fd) const;
    };

    SettingsStore() = default;
    // Changes the value in memory; true when it changed.
    bool change(std::string_view key, int value);
    bool commitPending();
    bool upsert(const std::string& key, int value);
    void noteFailure();  // keeps the connection's error before a reset or rollback clears it
    void memoryOnly(std::string text, std::string problem);

    Map values_;
    std::map<std::string, int, std::less<>> pending_;  // written in memory, not yet committed
    std::unique_ptr<sqlite3, DbClose> db_;
    // Declared after db_ so it is finalized before the connection closes.
    std::unique_ptr<sqlite3_stmt, StmtFinalize> upsert_;
    std::unique_ptr<int, FdClose> lock_;
    std::filesystem::path file_;
    Log* log_ = nullptr;
    std::string problem_;
    struct Failure {
        int code = 0;
        int systemErrno = 0;
        std::string message;
    } failure_;
    std::string lastError_;  // of the last failed commit, so that a repeated failure is said once
    uint64_t commits_ = 0;
};

}  // namespace th
