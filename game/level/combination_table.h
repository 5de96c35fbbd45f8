// The fixed table of ten-sets that the combination spawner draws from: three sections, one per
// number of ten-sets in a group (12, 52 and 5 rows). A row's position in its section is its case
// number (from 1); its group name labels the combination group it spawns.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace th {

// A pair or triple of face values that adds up to ten, in spawn order.
struct TenSet {
    std::array<int, 3> values{};
    int size = 0;
};

struct CombinationRow {
    std::string_view groupName;
    std::array<TenSet, 3> tenSets{};
    int tenSetCount = 0;

    int pieceCount() const;
};

// The section for `combinationNum` ten-sets per group; empty for anything but 1, 2 or 3.
std::span<const CombinationRow> combinationRows(int combinationNum);
// The most pieces a row of that section holds (3, 6 or 7); 0 outside 1 to 3.
int maxPiecesPerRow(int combinationNum);

}  // namespace th
