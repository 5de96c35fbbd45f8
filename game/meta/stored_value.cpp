/*
 * Reads one integer from the settings store, checks it against inclusive bounds and repairs it in
 * place.
 */
#include "game/meta/stored_value.h"

namespace th {

int readStored(SettingsStore& store, Log& log, const std::string& key, int min, int max,
               int fallback) {
    if (!store.hasKey(key)) return fallback;
    const int value = store.getInt(key, fallback);
    if (value >= min && value <= max) return value;
    log("progress key \"" + key + "\" holds " + std::to_string(value) + ", expected " +
        std::to_string(min) + " to " + std::to_string(max) + "; replaced by " +
        std::to_string(fallback));
    // Stored so that later reads don't log the same damage again, provided the fallback is within
    // range.
    store.setInt(key, fallback);
    return fallback;
}

}  // namespace th
