// Sets the frame-rate target once when the scene starts: a fixed `fps`, and/or the display's
// refresh rate (applied last, so it wins). With neither flag the platform's settings stay.
#pragma once

#include "platform/scene/scene.h"

namespace th {

class TargetFPS : public ComponentOf<TargetFPS> {
  public:
    bool limitFps = false;
    int fps = 30;
    bool limitToDeviceRefreshRate = false;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<TargetFPS>& t);

    void start() override;
};

}  // namespace th
