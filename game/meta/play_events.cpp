/*
 * Hands a play event synchronously to the listeners on one object, skipping components already
 * marked for destruction.
 */
#include "game/meta/play_events.h"

namespace th {

void tellMeta(ObjectRef meta, const PlayEvent& event) {
    if (!meta) return;
    for (Component* c : meta->components())
        if (auto* listener = dynamic_cast<PlayListener*>(c); listener && !c->destroyRequested())
            listener->onPlay(event);
}

}  // namespace th
