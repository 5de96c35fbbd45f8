/*
 * Turns its object towards the main camera's position every frame, using the camera object that
 * start looked up.
 */
#include "game/fx/look_at_camera.h"

#include "platform/world/world.h"

namespace th {

const TypeInfo& LookAtCamera::Type() {
    static const TypeInfo t = makeTypeInfo<LookAtCamera>("LookAtCamera");
    return t;
}

void LookAtCamera::describe(TypeBuilder<LookAtCamera>& t) {
    t.field("mainCamera", &LookAtCamera::mainCamera);
}

void LookAtCamera::start() {
    const Camera* cam = world().mainCamera();
    // Replaces whatever the described field held before.
    mainCamera = cam ? cam->objectRef() : nullptr;
}

void LookAtCamera::update() {
    // With no camera the object keeps its rotation.
    if (const Object* cam = mainCamera.get()) object().lookAt(cam->position(), kWorldUp);
}

}  // namespace th
