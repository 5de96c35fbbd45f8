/*
 * Polls the pointer every frame and deactivates its own object once it is held with the menu
 * closed.
 */
#include "game/fx/disable_after_seconds.h"

#include "platform/world/world.h"

namespace th {

const TypeInfo& DisableAfterSeconds::Type() {
    static const TypeInfo t = makeTypeInfo<DisableAfterSeconds>("DisableAfterSeconds");
    return t;
}

void DisableAfterSeconds::describe(TypeBuilder<DisableAfterSeconds>& t) {
    t.field("mainMenu", &DisableAfterSeconds::mainMenu);
}

void DisableAfterSeconds::update() {
    // An unset mainMenu counts as closed, so the pointer alone then decides.
    const bool menuOpen = mainMenu && mainMenu->activeInHierarchy();
    if (world().input().pointerHeld() && !menuOpen && object().activeInHierarchy())
        object().setActive(false);
}

}  // namespace th
