// Counters kept on text labels (the level number, the diamond count) are read back by parsing
// the label's decimal text.
#pragma once

#include <optional>
#include <string_view>

namespace th {

// The whole text as a decimal integer (optional sign, digits only, within int range); nullopt
// for anything else, including an empty text.
std::optional<int> parseDecimal(std::string_view text);

}  // namespace th
