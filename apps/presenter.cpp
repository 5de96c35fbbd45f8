/*
 * Builds one render list, the scene first and the banner after it, which draw() then renders.
 */
#include "apps/presenter.h"

namespace th {

void Presenter::build(World& world, glm::ivec2 size) {
    scene_.build(world, list_);
    banner_.update(world);
    banner_.draw(list_, Vec2(size));
}

void Presenter::draw(glm::ivec2 size, float pixelScale) {
    renderer_.draw(list_, size.x, size.y, pixelScale);
}

}  // namespace th
