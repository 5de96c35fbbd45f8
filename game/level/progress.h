// The player's progress: five integers of the settings store kept between runs, every read with
// default 0. The table below names them once; the game reads and writes them through Progress,
// never by a key's text.
#pragma once

#include <array>

#include "platform/store/settings_store.h"

namespace th {

enum class ProgressKey { Level, Coin, Diamond, Freeze, Magnet };

struct ProgressKeyInfo {
    ProgressKey key;
    const char* name;  // in the store
    const char* holds;
};

inline constexpr std::array<ProgressKeyInfo, 5> kProgressKeys{{
    {ProgressKey::Level, "Level",
     "the level the main menu starts (the truth for the level number; its labels mirror it)"},
    {ProgressKey::Coin, "Coin", "coins: paid by chests and first starts, spent on more time"},
    {ProgressKey::Diamond, "Diamond", "diamonds banked toward the chest meter"},
    {ProgressKey::Freeze, "Freeze", "freezes owned"},
    {ProgressKey::Magnet, "Magnet", "magnets owned"},
}};

// The key's name in the store.
const char* progressKeyName(ProgressKey key);

class Progress {
  public:
    explicit Progress(SettingsStore& store) : store_(store) {}

    int get(ProgressKey key) const;
    void set(ProgressKey key, int value);
    // Adds `amount` (negative to spend), saturating at the int range: a stored value near it
    // must not wrap. Returns the new value.
    int add(ProgressKey key, long long amount);

  private:
    SettingsStore& store_;
};

}  // namespace th
