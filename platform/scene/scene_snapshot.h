// A copy of a scene as it was loaded, that the scene can be put back to exactly: every object and
// component in the slot and generation it had, so that ids, handles kept in component fields,
// tags, execution order and the components waiting for their onEnable and start() are as they
// were. A harness that runs many short sessions on one loaded scene (the fuzzers) rewinds it
// with this instead of loading it again.
//
// Only a scene in which no component has started or heard its onEnable can be taken: components
// are copied with their copy constructors, as templates are, which copy what was authored and
// not what a component sets up once in play.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/scene/scene.h"

namespace th {

class SceneSnapshot {
  public:
    // None when a component of the scene has started or heard its onEnable.
    static std::optional<SceneSnapshot> take(const Scene& scene);

    // Puts `scene` (the one taken) back: its objects hear their onDisable and onDestroy as in
    // Scene::clear(), then the copies take their places. A handle taken since the snapshot may
    // name a restored object again, so whatever kept such handles (physics, tweens, routines,
    // pools) must be reset with it: WorldSnapshot does.
    void restore(Scene& scene) const;

  private:
    SceneSnapshot() = default;
    // Copies of the slots, each object and component in its own slot and generation; the copied
    // objects list the copied components, which belong to them and to `owner`.
    static void copySlots(const std::vector<Scene::ObjectSlot>& fromObjects,
                          const std::vector<Scene::ComponentSlot>& fromComponents, Scene* owner,
                          std::vector<Scene::ObjectSlot>& objects,
                          std::vector<Scene::ComponentSlot>& components);

    const Scene* scene_ = nullptr;
    std::vector<Scene::ObjectSlot> objects_;
    std::vector<Scene::ComponentSlot> components_;
    Scene::Books books_;
};

}  // namespace th
