// Persistent integer settings (the player's progress). Reads come from memory; every write that
// changes a value is durably committed to <save folder>/progress.sqlite before setInt returns.
// Not thread-safe: one store per process, used from the game thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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
    static constexpr int kSchemaVersion = 1;

    // Never fails: on any problem with the folder or the file it logs one line and falls back
    // (fresh file or memory only). `log` must outlive the store.
    static SettingsStore open(const std::filesystem::path& folder, Log& log);
    static SettingsStore inMemory();

    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;
    ~SettingsStore();

    int getInt(std::string_view key, int defaultValue = 0) const;
    void setInt(std::string_view key, int value);
    bool hasKey(std::string_view key) const;
    // Sorted by key.
    std::vector<std::pair<std::string, int>> all() const;

    bool persistent() const { return db_ != nullptr; }
    // Writes that setInt committed to disk.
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

    SettingsStore() = default;

    Map values_;
    std::unique_ptr<sqlite3, DbClose> db_;
    // Declared after db_ so it is finalized before the connection closes.
    std::unique_ptr<sqlite3_stmt, StmtFinalize> upsert_;
    std::filesystem::path file_;
    Log* log_ = nullptr;
    uint64_t commits_ = 0;
};

}  // namespace th
