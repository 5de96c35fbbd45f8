/*
 * Each update compares the fill amount with zero and switches the shown object to match; if either
 * reference is unset, nothing changes.
 */
#include "game/display/show_while_filled.h"

#include "platform/ui/ui.h"

namespace th {

const TypeInfo& ShowWhileFilled::Type() {
    static const TypeInfo t = makeTypeInfo<ShowWhileFilled>("ShowWhileFilled");
    return t;
}

void ShowWhileFilled::describe(TypeBuilder<ShowWhileFilled>& t) {
    t.field("fill", &ShowWhileFilled::fill).field("shown", &ShowWhileFilled::shown);
}

void ShowWhileFilled::update() {
    const Image* image = fill.get();
    if (!shown || !image) return;
    const bool filled = image->fillAmount > 0.0f;
    // Switches only on a change, not every frame.
    if (shown->activeSelf() != filled) shown->setActive(filled);
}

}  // namespace th
