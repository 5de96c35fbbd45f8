// Stars for a cleared level, one to three by the share of its time left, shown on the
// level-cleared panel (this component sits on it) and kept per level under "Stars.<level>": the
// best a level ever got, never lowered.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/scene.h"

namespace th {

class LevelStars : public ComponentOf<LevelStars> {
  public:
    static constexpr int kMostStars = 3;

    // The earned look of each star, first to third: active for the stars this clear earned.
    std::vector<ObjectRef> stars;
    // The least share of the level's time left for two and for three stars.
    float twoStarShare = 0.25f;
    float threeStarShare = 0.5f;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<LevelStars>& t);

    // Shows and keeps the stars of clearing `level` with `shareLeft` (0 to 1) of its time on the
    // clock; returns them.
    int Award(int level, float shareLeft);
    // The best stars `level` ever got, 0 for none.
    int best(int level);

    static std::string key(int level) { return "Stars." + std::to_string(level); }
    int starsFor(float shareLeft) const;
};

}  // namespace th
