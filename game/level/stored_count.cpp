#include "game/level/stored_count.h"

#include <algorithm>
#include <string>

#include "platform/world/world.h"

namespace th {

namespace {

// Once for as long as the log keeps the warning, not every frame the value is read.
void warnOnce(World& world, const std::string& text, const std::string& banner) {
    for (const Warning& w : world.log().warnings())
        if (w.text == text) return;
    world.log().warn(text, banner);
}

}  // namespace

int storedLevel(World& world, int levelCount) {
    SettingsStore& store = world.store();
    const int level = store.getInt("Level", 0);
    const int last = std::max(levelCount - 1, 0);
    if (level >= 0 && level <= last) return level;
    const int clamped = std::clamp(level, 0, last);
    warnOnce(world,
             "progress: the stored Level " + std::to_string(level) +
                 " is not a level of this game (0 to " + std::to_string(last) +
                 "); going on at level " + std::to_string(clamped),
             "Saved level " + std::to_string(level) + " does not exist: level " +
                 std::to_string(clamped));
    store.setInt("Level", clamped);
    return clamped;
}

int shownCount(World& world, const char* key) {
    const int count = world.store().getInt(key, 0);
    if (count >= 0) return count;
    warnOnce(world,
             "progress: the stored " + std::string(key) + " is " + std::to_string(count) +
                 "; expected 0 or more, showing 0",
             "Saved " + std::string(key) + " was " + std::to_string(count) + ": shown as 0");
    return 0;
}

}  // namespace th
