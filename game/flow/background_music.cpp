/*
 * Names the wanted track on every update, so a change of menu state needs no event.
 */
#include "game/flow/background_music.h"

#include "platform/world/world.h"

namespace th {

const TypeInfo& BackgroundMusic::Type() {
    static const TypeInfo t = makeTypeInfo<BackgroundMusic>("BackgroundMusic");
    return t;
}

void BackgroundMusic::describe(TypeBuilder<BackgroundMusic>& t) {
    t.field("mainMenu", &BackgroundMusic::mainMenu);
}

void BackgroundMusic::update() {
    // A hidden parent also counts as closed, and so does an unset reference.
    const bool menu = mainMenu && mainMenu->activeInHierarchy();
    world().music().play(menu ? Music::Menu : Music::Level);
}

}  // namespace th
