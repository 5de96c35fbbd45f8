#include "game/level/progress.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

namespace th {
namespace {

// Saves made before the table existed hold these names: they must stay as they are.
TEST(Progress, EveryKeyIsStoredUnderItsOwnNameAndReadsZeroUntilWritten) {
    SettingsStore store = SettingsStore::inMemory();
    Progress progress(store);
    const std::set<std::string> expected{"Level", "Coin", "Diamond", "Freeze", "Magnet"};
    std::set<std::string> names;
    int value = 1;
    for (const ProgressKeyInfo& k : kProgressKeys) {
        names.insert(k.name);
        EXPECT_EQ(progress.get(k.key), 0) << k.name;
        progress.set(k.key, value);
        EXPECT_EQ(store.getInt(k.name), value) << k.name;
        EXPECT_EQ(progress.get(k.key), value++) << k.name;
    }
    EXPECT_EQ(names, expected);
}

TEST(Progress, AddingSaturatesAtTheIntRange) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    const struct {
        int stored, amount, expected;
    } cases[] = {
        {5, 3, 8},
        {5, -7, -2},
        {kMax - 1, 100, kMax},   // a chest's coins on a save near the top
        {kMin + 1, -100, kMin},  // more time bought on a damaged, very negative save
    };
    for (const auto& c : cases) {
        SettingsStore store = SettingsStore::inMemory();
        Progress progress(store);
        progress.set(ProgressKey::Coin, c.stored);
        EXPECT_EQ(progress.add(ProgressKey::Coin, c.amount), c.expected) << c.stored;
        EXPECT_EQ(progress.get(ProgressKey::Coin), c.expected) << c.stored;
    }
}

}  // namespace
}  // namespace th
