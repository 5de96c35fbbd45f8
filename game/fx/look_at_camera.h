// Keeps its object's forward axis pointing at the main camera (world up as up).
#pragma once

#include "platform/scene/scene.h"

namespace th {

class LookAtCamera : public ComponentOf<LookAtCamera> {
  public:
    ObjectRef mainCamera;  // the main camera's object, looked up at start

    static const TypeInfo& Type();
    static void describe(TypeBuilder<LookAtCamera>& t);

    void start() override;
    void update() override;
};

}  // namespace th
