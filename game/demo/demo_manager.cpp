/*
 * Keeps a single entry of a list active and steps through the list on a key press. start shows the
 * first entry and update picks the next index; both go through changeMagnet, which does the
 * switching.
 */
#include "game/demo/demo_manager.h"

#include "platform/world/world.h"

namespace th {

const TypeInfo& demoManager::Type() {
    static const TypeInfo t = makeTypeInfo<demoManager>("demoManager");
    return t;
}

void demoManager::describe(TypeBuilder<demoManager>& t) {
    t.field("magnets", &demoManager::magnets)
        .field("changeMagnetKey", &demoManager::changeMagnetKey)
        .field("currentMagnet", &demoManager::currentMagnet);
}

void demoManager::start() {
    changeMagnet(0);
}

void demoManager::update() {
    if (!world().input().keyDown(changeMagnetKey)) return;
    ++currentMagnet;
    // The cast makes an empty list compare against -1, not a huge unsigned number. With three
    // magnets, index 2 steps to 3 and wraps to 0.
    if (currentMagnet > static_cast<int>(magnets.size()) - 1) currentMagnet = 0;
    changeMagnet(currentMagnet);
}

void demoManager::changeMagnet(int newMagnet) {
    for (const ObjectRef& m : magnets)
        if (m) m->setActive(false);
    // An empty list (or a bad index) would index past the end: say so and show none.
    if (newMagnet < 0 || newMagnet >= static_cast<int>(magnets.size())) {
        world().log()("demoManager on " + object().path() + ": no magnet at index " +
                      std::to_string(newMagnet) + " (the list has " +
                      std::to_string(magnets.size()) + ")");
        return;
    }
    // A null entry leaves nothing shown, without a log line.
    if (ObjectRef m = magnets[static_cast<size_t>(newMagnet)]) m->setActive(true);
}

}  // namespace th
