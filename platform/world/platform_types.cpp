/*
 * Puts the type descriptors of the camera, renderer, text, UI, physics and particle components
 * into a registry; the World constructor calls it on its own registry before anyone can use the
 * world.
 */
#include "platform/particles/particle_effect.h"
#include "platform/ui/ui.h"
#include "platform/visual/mesh_renderer.h"
#include "platform/world/world.h"

namespace th {

void registerPlatformTypes(TypeRegistry& types) {
    types.add(Camera::Type());
    types.add(MeshRenderer::Type());
    types.add(UiRect::Type());
    types.add(Text::Type());
    types.add(WorldText::Type());
    types.add(Image::Type());
    types.add(Slider::Type());
    types.add(Button::Type());
    types.add(RigidBody::Type());
    types.add(Collider::Type());
    types.add(ParticleEffect::Type());
}

}  // namespace th
