/*
 * Parses strictly, so that a label with stray characters is refused instead of half read.
 */
#include "game/level/decimal_text.h"

#include <charconv>

namespace th {

std::optional<int> parseDecimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars accepts a minus but no plus; without this test "+-5" would pass as -5.
        if (text.empty() || text.front() == '-') return std::nullopt;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace th
