#include "apps/presenter.h"

namespace th {

void Presenter::build(World& world, glm::ivec2 size) {
    scene_.build(world, list_);
    meshes_ = &world.meshes();
    banner_.update(world);
    banner_.draw(list_, Vec2(size));
}

void Presenter::draw(glm::ivec2 size, float pixelScale) {
    if (meshes_) renderer_.useMeshes(*meshes_);
    renderer_.draw(list_, size.x, size.y, pixelScale);
}

}  // namespace th
