// A switch as players know it: a rounded track, coloured while on, and a round knob that sits at
// the track's right end while on and at its left end while off. The owner (say the settings
// panel) sets it; the switch only shows the state.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

class Image;
class UiRect;

class ToggleSwitch : public ComponentOf<ToggleSwitch> {
  public:
    Ref<Image> track;
    Ref<UiRect> knob;  // anchored at the track's centre
    Vec4 onColor{0.3f, 0.8f, 0.4f, 1.0f};
    Vec4 offColor{0.35f, 0.37f, 0.45f, 1.0f};
    float travel = 30.0f;  // pixels from the centre to either end position of the knob

    static const TypeInfo& Type();
    static void describe(TypeBuilder<ToggleSwitch>& t);

    void setOn(bool on);
    bool on() const { return on_; }

  private:
    bool on_ = true;
};

}  // namespace th
