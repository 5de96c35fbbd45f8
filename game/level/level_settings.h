// The level root. It holds every level's definition and turns a level number into a heap of
// numbered pieces: it arms the clock, then spawns one combination group of random ten-sets per
// model group of the level, all under this object. FakeDrop lifts the heap so that it falls into
// view; MoveToZero puts the root back at the origin.
#pragma once

#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene.h"
#include "platform/sinks/haptics.h"

namespace th {

class Text;

class LevelSettings : public ComponentOf<LevelSettings> {
  public:
    // One model family of a level.
    struct ModelGroup {
        std::string modelGroupName;    // authoring label
        int numberOfCombinations = 0;  // ten-sets contributed: 1, 2 or 3; anything else spawns none
        std::vector<ObjectRef> models;  // piece templates indexed by face value (entries 1 to 9)

        static void describe(RecordBuilder<ModelGroup>& b);
    };

    // One level.
    struct Levels {
        std::string levelDifficulty;          // authoring label
        float timer = 0.0f;                   // countdown in seconds
        std::vector<ModelGroup> modelGroups;  // spawned in list order
        // The level's own spawn box (each coordinate from min to max + 1); both left at the
        // origin: the root's box.
        Vec3 spawnMin{0.0f};
        Vec3 spawnMax{0.0f};
        bool hard = false;   // marked on the main menu
        int clearBonus = 0;  // diamonds added to the level's count when it is cleared

        static void describe(RecordBuilder<Levels>& b);
    };

    // Spawn box in world units; each coordinate is drawn from min to max + 1.
    float minXPosition = 0.0f;
    float maxXPosition = 0.0f;
    float minYPosition = 0.0f;
    float maxYPosition = 0.0f;
    float minZPosition = 0.0f;
    float maxZPosition = 0.0f;
    // Range of the Euler angles (degrees, whole numbers, both ends included) of the one turn
    // shared by a combination group's pieces. Any turn at all unless a scene narrows it: the
    // game's levels lie face up, turned about the vertical only as far as a digit still reads.
    Vec3 minRotation{0.0f};
    Vec3 maxRotation{360.0f};
    Ref<Text> levelText;                  // read by no operation
    ObjectRef timer;                      // the object carrying Timer
    std::vector<Levels> perLevelOptions;  // entry N is level N

    static const TypeInfo& Type();
    static void describe(TypeBuilder<LevelSettings>& t);

    // Arms the clock and spawns the level. A level that cannot be started (no definition, a
    // model group that lacks a piece template, a clock that cannot be armed) is logged once and
    // starts nothing; returns whether it started.
    bool InstantiateWithSettings(int levelNum);
    // Spawns one combination group of `combinationNum` ten-sets from `modelGroup`.
    void CombinationSpawns(const std::vector<ObjectRef>& modelGroup, int combinationNum);
    void FakeDrop();
    void MoveToZero();
    void Play(HapticType vibrationType);

    // One draw of the turn a set of pieces lies in, within minRotation to maxRotation.
    Quat randomTurn();
    // The box the level's pieces are scattered in: its own, or the root's.
    void spawnBox(int levelNum, Vec3& min, Vec3& max) const;
    // The level's definition, or none for a number without one.
    const Levels* level(int levelNum) const;

    // Why level `levelNum` cannot be spawned, or empty when it can.
    std::string levelProblem(int levelNum) const;
    int levelCount() const { return static_cast<int>(perLevelOptions.size()); }

  private:
    int spawning_ = -1;  // the level whose groups InstantiateWithSettings is spawning
};

// From this level on no level may spawn the heap of the level before it.
inline constexpr int kDistinctNeighboursFrom = 11;

// Two levels are alike when they spawn the same heap: the same families with the same number of
// ten-sets each, in the same box. Their clocks do not count: a level that differs from its
// neighbour only in seconds plays the same.
bool levelsAlike(const LevelSettings::Levels& a, const LevelSettings::Levels& b);
// The first level from `from` to `last` that is alike the level before it, as a sentence;
// empty when none is.
std::string alikeNeighbours(const std::vector<LevelSettings::Levels>& levels, int from, int last);

}  // namespace th
