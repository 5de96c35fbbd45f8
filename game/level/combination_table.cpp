/*
 * Builds the table of ten-sets at compile time and hands out read-only views of its sections.
 * Small helpers assemble values into sets and sets into rows, each recording how many entries are
 * in use. combinationRows selects a section, and maxPiecesPerRow measures that section through
 * pieceCount, so the spawner knows how many positions to draw before it picks a row.
 */
#include "game/level/combination_table.h"

#include <algorithm>

namespace th {

namespace {

// The third value is only filler; size 2 keeps loops from reading it as a face value.
constexpr TenSet pair(int a, int b) {
    return {{a, b, 0}, 2};
}
constexpr TenSet triple(int a, int b, int c) {
    return {{a, b, c}, 3};
}

constexpr TenSet P19 = pair(1, 9), P28 = pair(2, 8), P37 = pair(3, 7), P46 = pair(4, 6),
                 P55 = pair(5, 5);
constexpr TenSet T118 = triple(1, 1, 8), T127 = triple(1, 2, 7), T136 = triple(1, 3, 6),
                 T145 = triple(1, 4, 5), T226 = triple(2, 2, 6), T235 = triple(2, 3, 5),
                 T244 = triple(2, 4, 4), T334 = triple(3, 3, 4);

// The overloads differ in how many sets they take, and tenSetCount must match that number, since
// the unused sets are left empty.
constexpr CombinationRow row(std::string_view name, TenSet a) {
    return {name, {a, {}, {}}, 1};
}
constexpr CombinationRow row(std::string_view name, TenSet a, TenSet b) {
    return {name, {a, b, {}}, 2};
}
constexpr CombinationRow row(std::string_view name, TenSet a, TenSet b, TenSet c) {
    return {name, {a, b, c}, 3};
}

// The array length is deduced from the rows, so adding one also widens the range the spawner draws
// from.
constexpr std::array kOneSet{
    row("1", P19),  row("2", P28),   row("3", P37),   row("4", P46),
    row("5", T118), row("6", T127),  row("7", T136),  row("8", T145),
    row("9", T226), row("10", T235), row("11", T244), row("12", T334),
};

constexpr std::array kTwoSets{
    row("13", P19, P28),
    row("14", P19, P37),
    row("15", P19, P46),
    row("16", P19, T118),
    row("17", P19, T127),
    row("18", P19, T136),
    row("19", P19, T145),
    row("20", P19, T226),
    row("21", P19, T235),
    row("22", P19, T244),
    row("23", P19, T334),
    row("24", P28, P37),
    row("25", P28, P46),
    row("26", P28, T118),
    row("27", P28, T127),
    row("28", P28, T136),
    row("29", P28, T145),
    row("30", P28, T226),
    row("31", P28, T235),
    row("32", P28, T244),
    row("33", P28, T334),
    row("34", P37, P46),
    row("35", P37, T118),
    row("36", P37, T127),
    row("37", P37, T136),
    row("38", P37, T145),
    row("39", P37, T226),
    row("40", P37, T235),
    row("41", P37, T244),
    row("42", P37, T334),
    row("43", P46, T118),
    row("44", P46, T127),
    row("45", P46, T136),
    row("46", P46, T145),
    row("47", P46, T226),
    row("48", P46, T235),
    row("49", P46, T244),
    row("50", P46, T334),
    row("51", T118, T136),
    row("52", T118, T145),
    row("53", T118, T334),
    row("54", T127, T145),
    row("55", T127, T226),
    row("56", T127, T244),
    // Two rows share the group name "57"; names are labels only.
    row("57", T136, T226),
    row("57", T136, T235),
    row("58", T145, T244),
    row("59", T145, T334),
    row("60", T226, T235),
    row("61", T235, T244),
    row("62", T235, T334),
    row("63", T244, T334),
};

// Each row here has two pairs and one triple, so 2 + 2 + 3 = 7 pieces. The spawner's fixed arrays
// hold exactly 7, and a larger row would need them enlarged.
constexpr std::array kThreeSets{
    row("64", P19, P28, T118),
    row("65", P19, P28, T235),
    // This row spawns its triple as 4, 4, 2.
    row("66", P19, P28, triple(4, 4, 2)),
    row("67", P37, P55, T235),
    row("68", P37, P55, T145),
};

}  // namespace

int CombinationRow::pieceCount() const {
    int n = 0;
    for (int i = 0; i < tenSetCount; ++i) n += tenSets[i].size;
    return n;
}

// The returned span points into arrays that last for the whole program, so callers may keep it
// without copying.
std::span<const CombinationRow> combinationRows(int combinationNum) {
    switch (combinationNum) {
        case 1:
            return kOneSet;
        case 2:
            return kTwoSets;
        case 3:
            return kThreeSets;
        default:
            return {};
    }
}

// An empty section skips the loop and gives 0.
int maxPiecesPerRow(int combinationNum) {
    int n = 0;
    for (const CombinationRow& r : combinationRows(combinationNum)) n = std::max(n, r.pieceCount());
    return n;
}

}  // namespace th
