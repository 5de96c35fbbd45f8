// Progress of the meta-game (stars, records, daily challenges) kept in the settings store under
// keys of its own, beside the five progress keys. A stored value outside what its key may hold
// (a damaged or hand-edited save) is named in the log and replaced, never trusted.
#pragma once

#include <string>

#include "platform/core/log.h"
#include "platform/store/settings_store.h"

namespace th {

// The value of `key` (`fallback` when absent); a value outside `min` to `max` is logged with
// what the key may hold, replaced by `fallback` in the store, and `fallback` is returned.
int readStored(SettingsStore& store, Log& log, const std::string& key, int min, int max,
               int fallback);

}  // namespace th
