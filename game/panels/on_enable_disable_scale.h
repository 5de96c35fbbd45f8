// Opens a panel with a pop (activate, scale to scalePop, then to scale) and closes it with one
// (scale to scalePop, then to zero, then deactivate).
#pragma once

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

class OnEnableDisableScale : public ComponentOf<OnEnableDisableScale> {
  public:
    Vec3 scale{0.0f};          // resting scale when open
    Vec3 scalePop{0.0f};       // overshoot reached first, opening and closing
    float scaleUpTime = 0.0f;  // each of the two steps

    static const TypeInfo& Type();
    static void describe(TypeBuilder<OnEnableDisableScale>& t);

    void EnableWithScale();
    void DisableWithScale();
};

// A panel pops in or out when it carries OnEnableDisableScale, else switches plainly; none is
// left alone.
void popIn(ObjectRef panel);
void popOut(ObjectRef panel);
// popIn for a panel that takes the screen: the press in progress is let go first, so that a piece
// held when the panel opens is dropped as by a release instead of staying held under the panel.
void popInModal(ObjectRef panel);

}  // namespace th
