#include "game/rewards/chest_manager.h"

#include <string>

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
    SettingsStore& store = world().store();
    const int diamonds = store.getInt("Diamond", 0);
    setText(chestText.get(), std::to_string(shownCount(world(), "Diamond")));
    store.setInt("Diamond", diamonds);
}

void ChestManager::Play(HapticType vibrationType) {
    world().haptics().play(vibrationType);
}

}  // namespace th
