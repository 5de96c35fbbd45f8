/*
 * Turns the share of time left into one to three stars, activates that many star objects and
 * raises the level's stored best when it is beaten.
 */
#include "game/meta/level_stars.h"

#include "game/meta/stored_value.h"
#include "platform/world/world.h"

namespace th {

const TypeInfo& LevelStars::Type() {
    static const TypeInfo t = makeTypeInfo<LevelStars>("LevelStars");
    return t;
}

void LevelStars::describe(TypeBuilder<LevelStars>& t) {
    t.field("stars", &LevelStars::stars)
        .field("twoStarShare", &LevelStars::twoStarShare)
        .field("threeStarShare", &LevelStars::threeStarShare);
}

// Both thresholds are inclusive and the higher is tested first: with the defaults 0.5 gives three
// stars, 0.3 gives two, and 0.1 or even 0 still gives one.
int LevelStars::starsFor(float shareLeft) const {
    if (shareLeft >= threeStarShare) return 3;
    if (shareLeft >= twoStarShare) return 2;
    return 1;
}

int LevelStars::best(int level) {
    return readStored(world().store(), world().log(), key(level), 0, kMostStars, 0);
}

int LevelStars::Award(int level, float shareLeft) {
    const int earned = starsFor(shareLeft);
    for (size_t i = 0; i < stars.size(); ++i)
        if (stars[i]) stars[i]->setActive(static_cast<int>(i) < earned);
    // Read first, so that a damaged value is named before it is replaced.
    if (earned > best(level)) world().store().setInt(key(level), earned);
    return earned;
}

}  // namespace th
