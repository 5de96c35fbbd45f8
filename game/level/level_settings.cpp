/*
 * Checks a level's definition and turns it into pieces under the level root.
 * InstantiateWithSettings runs the whole check first, then arms the clock, then spawns group by
 * group, so a refused level leaves nothing half built. Each group draws one row of the combination
 * table and copies a template for each face value in it. The level being spawned is held in
 * spawning_ while the groups are made, which is how the scatter box is chosen. The free functions
 * at the end compare definitions to find neighbouring levels that would look the same.
 */
#include "game/level/level_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "game/level/combination_table.h"
#include "game/level/timer.h"
#include "game/pieces/number.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {

namespace {

constexpr int kHighestFace = 9;
const Vec3 kDropHeight{0.0f, 10.0f, 0.0f};

// Why `models[value]` cannot be spawned as a piece of that value, or empty.
std::string templateProblem(const std::vector<ObjectRef>& models, int value) {
    // The index in the list is the face value itself, so value 7 needs models[7] and a list of at
    // least 8 entries. Each check guards the next one: size before indexing, the object before its
    // Number, the Number before its value.
    const std::string entry = "models[" + std::to_string(value) + "]";
    if (static_cast<size_t>(value) >= models.size())
        return entry + " is missing (the list has " + std::to_string(models.size()) +
               " entries; values 1 to 9 need 10)";
    const Object* piece = models[value].get();
    if (!piece) return entry + " is not set";
    const Number* number = piece->get<Number>();
    if (!number) return entry + " (" + piece->path() + ") has no Number component";
    if (number->numberValue != value)
        return entry + " (" + piece->path() + ") is a piece of value " +
               std::to_string(number->numberValue);
    return {};
}

// Why the group cannot spawn every row it may draw, or empty. Every value 1 to 9 appears in
// some row, and all templates of one group must share one family to be mergeable together.
std::string groupProblem(const LevelSettings::ModelGroup& group) {
    // A group whose count has no table section spawns nothing, so its models may be missing or
    // wrong without blocking the level.
    if (combinationRows(group.numberOfCombinations).empty()) return {};
    int family = 0;
    // Entry 0 is never looked at, because the loop starts at 1.
    for (int v = 1; v <= kHighestFace; ++v) {
        if (std::string p = templateProblem(group.models, v); !p.empty()) return p;
        const int id = group.models[v]->get<Number>()->modelID;
        // The template of value 1 sets the family the other eight must match: with models[1] of
        // family 4, a models[6] of family 5 is reported.
        if (v == 1) family = id;
        if (id != family)
            return "models[" + std::to_string(v) + "] is of family " + std::to_string(id) +
                   " but models[1] of family " + std::to_string(family);
    }
    return {};
}

}  // namespace

void LevelSettings::ModelGroup::describe(RecordBuilder<ModelGroup>& b) {
    b.field("modelGroupName", &ModelGroup::modelGroupName)
        .field("numberOfCombinations", &ModelGroup::numberOfCombinations)
        .field("models", &ModelGroup::models);
}

void LevelSettings::Levels::describe(RecordBuilder<Levels>& b) {
    b.field("levelDifficulty", &Levels::levelDifficulty)
        .field("timer", &Levels::timer)
        .field("modelGroups", &Levels::modelGroups)
        .field("spawnMin", &Levels::spawnMin)
        .field("spawnMax", &Levels::spawnMax)
        .field("hard", &Levels::hard)
        .field("clearBonus", &Levels::clearBonus);
}

const TypeInfo& LevelSettings::Type() {
    static const TypeInfo t = makeTypeInfo<LevelSettings>("LevelSettings");
    return t;
}

void LevelSettings::describe(TypeBuilder<LevelSettings>& t) {
    t.field("minXPosition", &LevelSettings::minXPosition)
        .field("maxXPosition", &LevelSettings::maxXPosition)
        .field("minYPosition", &LevelSettings::minYPosition)
        .field("maxYPosition", &LevelSettings::maxYPosition)
        .field("minZPosition", &LevelSettings::minZPosition)
        .field("maxZPosition", &LevelSettings::maxZPosition)
        .field("minRotation", &LevelSettings::minRotation)
        .field("maxRotation", &LevelSettings::maxRotation)
        .field("levelText", &LevelSettings::levelText)
        .field("timer", &LevelSettings::timer)
        .field("perLevelOptions", &LevelSettings::perLevelOptions)
        .op("FakeDrop", &LevelSettings::FakeDrop)
        .op("MoveToZero", &LevelSettings::MoveToZero);
}

// Reports the first problem only and changes nothing. All groups are checked before any is
// spawned, so a fault in the last group also stops the first.
std::string LevelSettings::levelProblem(int levelNum) const {
    const std::string where = "LevelSettings on " + object().path() + ": ";
    if (levelNum < 0 || levelNum >= levelCount())
        return where + "no level definition for level " + std::to_string(levelNum) +
               " (perLevelOptions holds levels 0 to " + std::to_string(levelCount() - 1) + ")";
    const Levels& level = perLevelOptions[levelNum];
    for (size_t i = 0; i < level.modelGroups.size(); ++i)
        if (std::string p = groupProblem(level.modelGroups[i]); !p.empty())
            return where + "perLevelOptions[" + std::to_string(levelNum) + "].modelGroups[" +
                   std::to_string(i) + "] (\"" + level.modelGroups[i].modelGroupName + "\"): " + p;
    return {};
}

// The pointer leads into perLevelOptions and is valid only until that list is changed.
const LevelSettings::Levels* LevelSettings::level(int levelNum) const {
    if (levelNum < 0 || levelNum >= levelCount()) return nullptr;
    return &perLevelOptions[levelNum];
}

void LevelSettings::spawnBox(int levelNum, Vec3& min, Vec3& max) const {
    const Levels* own = level(levelNum);
    // A level has its own box as soon as one of its corners is not all zero: spawnMin (0, 0, 0)
    // with spawnMax (2, 3, 2) counts. With both at zero, or for a number outside the list such as
    // -1, the shared box applies.
    if (own && (own->spawnMin != Vec3(0.0f) || own->spawnMax != Vec3(0.0f))) {
        min = own->spawnMin;
        max = own->spawnMax;
        return;
    }
    min = Vec3(minXPosition, minYPosition, minZPosition);
    max = Vec3(maxXPosition, maxYPosition, maxZPosition);
}

// Returns false with the reason logged when the definition or the timer reference is bad, and
// false when the clock refuses; true once every group has been handled.
bool LevelSettings::InstantiateWithSettings(int levelNum) {
    if (std::string p = levelProblem(levelNum); !p.empty()) {
        world().log()(p);
        return false;
    }
    Timer* clock = timer ? timer->get<Timer>() : nullptr;
    if (!clock) {
        world().log()("LevelSettings on " + object().path() + ": field timer has no Timer");
        return false;
    }
    // The clock first: when it cannot be armed nothing is spawned.
    if (!clock->SetTime()) return false;
    // By index: a spawn creates objects, which must not disturb the walk over the definitions.
    const Levels& level = perLevelOptions[levelNum];
    // CombinationSpawns reads this to find the level's box. It goes back to -1 after the loop, so
    // that a call from elsewhere uses the shared box.
    spawning_ = levelNum;
    for (size_t i = 0; i < level.modelGroups.size(); ++i)
        CombinationSpawns(level.modelGroups[i].models, level.modelGroups[i].numberOfCombinations);
    spawning_ = -1;
    return true;
}

// Gives whole-degree angles with both limits included: limits 0 and 90 become a draw from 0 up to
// but not including 91. The three draws are separate statements to fix their order, which function
// arguments would leave open.
Quat LevelSettings::randomTurn() {
    Random& random = world().random();
    auto angle = [&](float lo, float hi) {
        return static_cast<float>(
            random.range(static_cast<int>(std::lround(lo)), static_cast<int>(std::lround(hi)) + 1));
    };
    const float a = angle(minRotation.x, maxRotation.x);
    const float b = angle(minRotation.y, maxRotation.y);
    const float c = angle(minRotation.z, maxRotation.z);
    return eulerToQuat(Vec3(a, b, c));
}

void LevelSettings::CombinationSpawns(const std::vector<ObjectRef>& modelGroup,
                                      int combinationNum) {
    const std::span<const CombinationRow> rows = combinationRows(combinationNum);
    if (rows.empty()) return;
    // Positions are drawn for the largest row of the section, and a smaller row leaves the rest
    // unused. For three ten-sets that makes 7 x 3 coordinates, 3 angles and 1 row, 25 draws each
    // time.
    const int n = maxPiecesPerRow(combinationNum);
    Random& random = world().random();

    // Every draw happens before the row is known, so that a call always takes the same number.
    Vec3 boxMin, boxMax;
    spawnBox(spawning_, boxMin, boxMax);
    std::array<Vec3, 7> at{};
    for (int k = 0; k < n; ++k) at[k].x = random.range(boxMin.x, boxMax.x + 1.0f);
    for (int k = 0; k < n; ++k) at[k].y = random.range(boxMin.y, boxMax.y + 1.0f);
    for (int k = 0; k < n; ++k) at[k].z = random.range(boxMin.z, boxMax.z + 1.0f);
    const Quat rotation = randomTurn();
    // The upper bound is excluded: for 12 rows the draw gives 1 to 12, and the subtraction makes
    // it an index from 0 to 11.
    const CombinationRow& row = rows[random.range(1, static_cast<int>(rows.size()) + 1) - 1];

    // The whole row is checked before the first copy is made, so a bad template cannot leave part
    // of a group, whose pieces would not add up to tens.
    for (int s = 0; s < row.tenSetCount; ++s)
        for (int i = 0; i < row.tenSets[s].size; ++i)
            if (std::string p = templateProblem(modelGroup, row.tenSets[s].values[i]); !p.empty()) {
                world().log()("LevelSettings on " + object().path() + ": combination \"" +
                              std::string(row.groupName) + "\" cannot be spawned: " + p);
                return;
            }

    Scene& s = scene();
    std::array<ObjectRef, 7> pieces{};
    int k = 0;
    for (int set = 0; set < row.tenSetCount; ++set)
        for (int i = 0; i < row.tenSets[set].size; ++i, ++k) {
            pieces[k] = s.instantiate(modelGroup[row.tenSets[set].values[i]], at[k], rotation);
            // Numbers the ten-sets from 1: in a row of two triples the first three pieces get 1
            // and the next three get 2.
            pieces[k]->get<Number>()->combinationNumber = set + 1;
        }
    ObjectRef group = s.create(std::string(row.groupName));
    group->setParent(objectRef(), true);
    // After the loops k is the number of pieces made, so the empty places at the end of the array
    // are not touched.
    for (int i = 0; i < k; ++i) pieces[i]->setParent(group, true);
}

namespace {

// A group's family, as its templates carry it; 0 when they do not say.
int familyOf(const LevelSettings::ModelGroup& group) {
    // The first entry that is set and carries a Number decides; empty ones, such as an unused
    // entry 0, are skipped.
    for (const ObjectRef& m : group.models)
        if (const Number* n = m ? m->get<Number>() : nullptr) return n->modelID;
    return 0;
}

// (family, ten-sets) of every group that spawns, sorted: the heap without its order.
std::vector<std::pair<int, int>> heapOf(const LevelSettings::Levels& level) {
    std::vector<std::pair<int, int>> heap;
    for (const LevelSettings::ModelGroup& g : level.modelGroups)
        if (!combinationRows(g.numberOfCombinations).empty())
            heap.emplace_back(familyOf(g), g.numberOfCombinations);
    // Sorting makes groups listed in another order compare equal: (2, 1), (1, 3) and (1, 3), (2,
    // 1) both become (1, 3), (2, 1). Repeated groups stay, so their number counts.
    std::sort(heap.begin(), heap.end());
    return heap;
}

}  // namespace

// Difficulty, clock, bonus and the hard flag play no part. The boxes are compared as written in
// the definitions, so a level that spells out the shared box differs from one that leaves its own
// at zero.
bool levelsAlike(const LevelSettings::Levels& a, const LevelSettings::Levels& b) {
    return heapOf(a) == heapOf(b) && a.spawnMin == b.spawnMin && a.spawnMax == b.spawnMax;
}

std::string alikeNeighbours(const std::vector<LevelSettings::Levels>& levels, int from, int last) {
    // The clamp to 0 comes before the cast, since a negative last would otherwise turn into a huge
    // unsigned number.
    const size_t end = std::min(levels.size(), static_cast<size_t>(std::max(last + 1, 0)));
    // Starts at 1 at the lowest because each level is compared with the one before it. With from 5
    // and last 7 the pairs are 4-5, 5-6 and 6-7.
    for (size_t n = static_cast<size_t>(std::max(from, 1)); n < end; ++n)
        if (levelsAlike(levels[n - 1], levels[n]))
            return "level " + std::to_string(n) + " spawns the same heap as level " +
                   std::to_string(n - 1) + " (the same families, ten-sets and spawn box)";
    return {};
}

void LevelSettings::FakeDrop() {
    // The callback holds a reference instead of this, because the component may be gone when the
    // tween ends; then no haptic is played.
    ComponentRef self = ref();
    world().tweens().move(objectRef(), kDropHeight, 0.1f).onComplete([self] {
        if (auto* me = static_cast<LevelSettings*>(self.get())) me->Play(HapticType::MediumImpact);
    });
}

void LevelSettings::MoveToZero() {
    object().setPosition(Vec3(0.0f));
}

void LevelSettings::Play(HapticType vibrationType) {
    world().haptics().play(vibrationType);
}

}  // namespace th
