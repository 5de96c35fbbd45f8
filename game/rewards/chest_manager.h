// Shows the stored diamond count on its label when its object starts.
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene.h"
#include "platform/sinks/haptics.h"

namespace th {

class Text;

class ChestManager : public ComponentOf<ChestManager> {
  public:
    // Authored, read by no operation.
    ObjectRef chestUI;
    ObjectRef diamondObject;
    ObjectRef diamondParticle;
    Vec3 diamondFinalDestination{0.0f};
    std::vector<Vec3> path{7, Vec3(0.0f)};
    Vec3 diamondRotation{0.0f};
    Vec3 particleRotation{0.0f};
    // The stored diamond count.
    Ref<Text> chestText;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<ChestManager>& t);

    void start() override;
    void Play(HapticType vibrationType);
};

}  // namespace th
