/*
 * Copies the slots of a scene that has not begun to play, and later puts fresh copies of them back
 * into the same scene. Both ways go through copySlots, which rebuilds each object and component at
 * its old index and points the components at the copied objects. The snapshot's own slots are only
 * read on restore, so one snapshot serves many restores.
 */
#include "platform/scene/scene_snapshot.h"

#include <algorithm>

namespace th {

std::optional<SceneSnapshot> SceneSnapshot::take(const Scene& scene) {
    for (const Scene::ComponentSlot& slot : scene.components_)
        if (const Component* c = slot.component.get(); c && (c->started_ || c->enableSent_))
            return std::nullopt;
    SceneSnapshot s;
    s.scene_ = &scene;
    copySlots(scene.objects_, scene.components_, const_cast<Scene*>(&scene), s.objects_,
              s.components_);
    s.books_ = scene.books_;
    // Once here rather than in the first frame after every restore. Serials are unique, so the
    // order is the one that frame would have made.
    s.books_.order();
    return s;
}

void SceneSnapshot::restore(Scene& scene) const {
    if (&scene != scene_) __builtin_trap();  // its handles name the scene it was taken from
    // clear() runs while the slots are still filled, so that the objects can hear their last
    // callbacks. The vectors are then emptied because copySlots writes only the generation for an
    // empty source slot and would leave an occupant in place.
    scene.clear();
    scene.objects_.clear();
    scene.components_.clear();
    copySlots(objects_, components_, &scene, scene.objects_, scene.components_);
    // Read after clear(), so that changes it makes count too, and before the books are
    // overwritten. With 12 here and 5 in the snapshot, the scene goes on from 13.
    const uint64_t changes = scene.books_.changes;
    scene.books_ = books_;
    // Later than any count seen before the restore, so that a watcher of changeCount() sees one.
    scene.books_.changes = std::max(changes, books_.changes) + 1;
}

void SceneSnapshot::copySlots(const std::vector<Scene::ObjectSlot>& fromObjects,
                              const std::vector<Scene::ComponentSlot>& fromComponents, Scene* owner,
                              std::vector<Scene::ObjectSlot>& objects,
                              std::vector<Scene::ComponentSlot>& components) {
    objects.resize(fromObjects.size());
    for (size_t i = 0; i < fromObjects.size(); ++i) {
        // Set for empty slots too, ahead of the null check, so that each slot goes on from the
        // generation it had.
        objects[i].generation = fromObjects[i].generation;
        const Object* o = fromObjects[i].object.get();
        if (!o) continue;
        auto copy = std::unique_ptr<Object>(new Object(owner));
        copy->slot_ = o->slot_;
        copy->generation_ = o->generation_;
        copy->name_ = o->name_;
        copy->tag_ = o->tag_;
        copy->layer_ = o->layer_;
        copy->activeSelf_ = o->activeSelf_;
        copy->template_ = o->template_;
        copy->destroyRequested_ = o->destroyRequested_;
        copy->localPosition_ = o->localPosition_;
        copy->localRotation_ = o->localRotation_;
        copy->localScale_ = o->localScale_;
        copy->transformVersion_ = o->transformVersion_;
        copy->parent_ = o->parent_;
        copy->children_ = o->children_;
        objects[i].object = std::move(copy);
    }
    components.resize(fromComponents.size());
    for (size_t i = 0; i < fromComponents.size(); ++i) {
        components[i].generation = fromComponents[i].generation;
        const Component* c = fromComponents[i].component.get();
        if (!c) continue;
        std::unique_ptr<Component> copy = c->type().clone(*c);
        // Looked up by slot among the copies, which is why the objects are built before the
        // components.
        copy->object_ = objects[c->object_->slot_].object.get();
        copy->scene_ = owner;
        copy->slot_ = c->slot_;
        copy->generation_ = c->generation_;
        copy->serial_ = c->serial_;
        copy->destroyRequested_ = c->destroyRequested_;
        components[i].component = std::move(copy);
    }
    // Each object lists its components in its own order.
    for (size_t i = 0; i < fromObjects.size(); ++i)
        if (const Object* o = fromObjects[i].object.get())
            for (const Component* c : o->components_)
                objects[i].object->components_.push_back(components[c->slot_].component.get());
}

}  // namespace th
