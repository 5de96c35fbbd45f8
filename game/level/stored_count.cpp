/*
 * Reads progress values for display and replaces the ones that make no sense. A bad level is
 * clamped and written back, while a negative count is only shown as 0. Both report through
 * warnOnce, which compares the full text, so a different bad value is warned about anew.
 */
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
    Progress progress(world.store());
    const int level = progress.get(ProgressKey::Level);
    // With no levels this is 0, not -1, which keeps the bounds of the clamp below in order.
    const int last = std::max(levelCount - 1, 0);
    if (level >= 0 && level <= last) return level;
    const int clamped = std::clamp(level, 0, last);
    warnOnce(world,
             "progress: the stored Level " + std::to_string(level) +
                 " is not a level of this game (0 to " + std::to_string(last) +
                 "); going on at level " + std::to_string(clamped),
             "Saved level " + std::to_string(level) + " does not exist: level " +
                 std::to_string(clamped));
    // With 20 levels a stored 25 becomes 19, and the next read returns early.
    progress.set(ProgressKey::Level, clamped);
    return clamped;
}

int shownCount(World& world, ProgressKey key) {
    const int count = Progress(world.store()).get(key);
    if (count >= 0) return count;
    const std::string name = progressKeyName(key);
    warnOnce(world,
             "progress: the stored " + name + " is " + std::to_string(count) +
                 "; expected 0 or more, showing 0",
             "Saved " + name + " was " + std::to_string(count) + ": shown as 0");
    return 0;
}

}  // namespace th
