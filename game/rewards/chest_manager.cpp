/*
 * Puts the diamond count on a label once, at start, and passes haptic requests on to the world;
 * the other fields are only registered here.
 */
#include "game/rewards/chest_manager.h"

#include <string>

#include "game/level/progress.h"
#include "game/level/stored_count.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {

const TypeInfo& ChestManager::Type() {
    static const TypeInfo t = makeTypeInfo<ChestManager>("ChestManager");
    return t;
}

void ChestManager::describe(TypeBuilder<ChestManager>& t) {
    using C = ChestManager;
    t.field("chestUI", &C::chestUI)
        .field("diamondObject", &C::diamondObject)
        .field("diamondParticle", &C::diamondParticle)
        .field("diamondFinalDestination", &C::diamondFinalDestination)
        .field("path", &C::path)
        .field("diamondRotation", &C::diamondRotation)
        .field("particleRotation", &C::particleRotation)
        .field("chestText", &C::chestText);
}

void ChestManager::start() {
    Progress progress(world().store());
    // The raw count is read apart from the shown one, and the raw one goes back to the store, so a
    // difference made for display is not saved.
    const int diamonds = progress.get(ProgressKey::Diamond);
    setText(chestText.get(), std::to_string(shownCount(world(), ProgressKey::Diamond)));
    progress.set(ProgressKey::Diamond, diamonds);
}

void ChestManager::Play(HapticType vibrationType) {
    world().haptics().play(vibrationType);
}

}  // namespace th
