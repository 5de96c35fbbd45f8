/*
 * Keeps the switch's state and shows it at once, without animation; a missing track or knob is
 * skipped while the state still changes.
 */
#include "game/panels/toggle_switch.h"

#include "platform/ui/ui.h"

namespace th {

const TypeInfo& ToggleSwitch::Type() {
    static const TypeInfo t = makeTypeInfo<ToggleSwitch>("ToggleSwitch");
    return t;
}

void ToggleSwitch::describe(TypeBuilder<ToggleSwitch>& t) {
    using S = ToggleSwitch;
    t.field("track", &S::track)
        .field("knob", &S::knob)
        .field("onColor", &S::onColor)
        .field("offColor", &S::offColor)
        .field("travel", &S::travel);
}

void ToggleSwitch::setOn(bool on) {
    on_ = on;
    if (Image* image = track.get()) image->color = on ? onColor : offColor;
    // The offset is from the centre, so a travel of 30 puts the ends 60 pixels apart.
    if (UiRect* rect = knob.get()) rect->offset.x = on ? travel : -travel;
}

}  // namespace th
