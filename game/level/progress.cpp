/*
 * Maps each ProgressKey to its name in the settings store and reads, writes or adds to the integer
 * kept there. The name is looked up by position in kProgressKeys, which a compile-time check keeps
 * in enum order.
 */
#include "game/level/progress.h"

#include <algorithm>
#include <limits>

namespace th {

namespace {

// progressKeyName finds a key's row by its value.
constexpr bool tableInKeyOrder() {
    for (size_t i = 0; i < kProgressKeys.size(); ++i)
        if (static_cast<size_t>(kProgressKeys[i].key) != i) return false;
    return true;
}
static_assert(tableInKeyOrder());

}  // namespace

const char* progressKeyName(ProgressKey key) {
    return kProgressKeys[static_cast<size_t>(key)].name;
}

int Progress::get(ProgressKey key) const {
    return store_.getInt(progressKeyName(key), 0);
}

void Progress::set(ProgressKey key, int value) {
    store_.setInt(progressKeyName(key), value);
}

int Progress::add(ProgressKey key, long long amount) {
    // Summed as long long, so 2147483600 + 100 is first held exactly and then clamped to
    // 2147483647.
    const long long sum = get(key) + amount;
    const int value = static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(),
                                                             std::numeric_limits<int>::max()));
    set(key, value);
    return value;
}

}  // namespace th
