// The scene graph: objects with a transform, a tag, a physics layer and components.
//
// Objects and components are owned by the Scene and reached through handles (handles.h).
// Templates are objects kept out of play (never active, never updated, never found by tag) that
// are copied at run time with instantiate().
//
// Destruction. A destroy request takes effect at the end of the frame (Scene::endOfFrame). Until
// then the object and its components are fully present: get<T>, getInChildren, findWithTag,
// componentsOfType and handles find them, they keep their fields and their active state, and a
// reference held elsewhere (a slot record) still names them. What a request changes at once is
// which moments the platform still calls, so that a dying object stops acting:
//   - fixedStep, update, pointer events, trigger events and application focus / pause skip its
//     components (inPlay() is false), also for the rest of the frame in which it was requested;
//   - the physics step leaves it out (its colliders neither collide nor report, see physics.h);
//   - its pending delayed calls and routines are dropped, tweens on its object end silently;
//   - onDisable (if it had onEnable) and then onDestroy run when it is freed at the end of the
//     frame, not when it is requested.
//
// Enabling. onEnable runs when an active and enabled component comes into the scene (loaded,
// added to an active object: at the next startPending(); copied from a template: when
// instantiate() returns), so always before its start(), and again on every later activation.
// onDisable answers each onEnable, when the component stops being active and enabled or is freed.
// A component that comes in inactive hears its first onEnable when it is activated.
//
// Transform conventions are those of platform/core/math.h: y up, forward +z, Euler degrees z-x-y.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/handles.h"
#include "platform/scene/type_info.h"

namespace th {

class World;
class Scene;
class SceneHost;
class Collider;

// Base of every behaviour. The frame loop calls the virtual moments below; see world.h for the
// order of one frame. Components are copied with their copy constructor when a template is
// instantiated, so plain data members are copied as authored.
class Component {
  public:
    Component() = default;
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual const TypeInfo& type() const = 0;

    Object& object() const { return *object_; }
    ObjectRef objectRef() const;
    Scene& scene() const { return *scene_; }
    World& world() const;
    ComponentRef ref() const { return ComponentRef(this); }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled on an object that is active in the hierarchy, destroy request or not.
    bool isActiveAndEnabled() const;
    bool destroyRequested() const { return destroyRequested_; }
    // Active, enabled and not being destroyed: what the frame's moments are sent to.
    bool inPlay() const { return !destroyRequested_ && isActiveAndEnabled(); }

    // Once, before the first fixed step or frame in which the component is active and enabled.
    virtual void start() {}
    virtual void update() {}
    virtual void fixedStep() {}
    // See "Enabling" above: onEnable when it comes into the scene active and on every
    // activation, onDisable when that ends.
    virtual void onEnable() {}
    virtual void onDisable() {}
    // Just before the component is freed at the end of a frame (or when the scene is cleared).
    virtual void onDestroy() {}
    // Pointer press over this object's collider, every frame while held, and the release.
    virtual void onPointerDown() {}
    virtual void onPointerDrag() {}
    virtual void onPointerUp() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    // The window lost or regained focus; the app went to the background or came back.
    virtual void onApplicationFocus(bool) {}
    virtual void onApplicationPause(bool) {}

    // Runs the named operation of this component's type; an unknown name is logged, not fatal.
    bool call(std::string_view operation);
    // Runs the named operation after `seconds` of game time, unless the component is gone by then.
    void invoke(std::string_view operation, float seconds);

  private:
    friend class Scene;
    friend class ComponentRef;
    friend class SceneSnapshot;
    Object* object_ = nullptr;
    Scene* scene_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
    uint64_t serial_ = 0;
    bool enabled_ = true;
    bool started_ = false;
    bool destroyRequested_ = false;
    bool enableSent_ = false;  // onEnable delivered and not yet answered by onDisable

  public:
    // For the frame loop.
    bool started() const { return started_; }
    void markStarted() { started_ = true; }
    uint64_t serial() const { return serial_; }
};

// Implements type() for a component class T that has `static void describe(TypeBuilder<T>&)`
// and `static const TypeInfo& Type()` (defined with makeTypeInfo<T>("Name")).
template <class T>
class ComponentOf : public Component {
  public:
    const TypeInfo& type() const override { return T::Type(); }
};

class Object {
  public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectRef ref() const;
    Scene& scene() const { return *scene_; }
    uint64_t id() const;  // stable for the object's lifetime, unique within the scene

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);
    bool isTemplate() const { return template_; }
    bool destroyRequested() const { return destroyRequested_; }

    // Transform: local values relative to the parent, world values derived.
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return quatToEuler(localRotation_); }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(eulerToQuat(degrees)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const { return quatToEuler(rotation()); }
    void setPosition(Vec3 world);
    void setRotation(Quat world);
    void setEulerAngles(Vec3 degrees) { setRotation(eulerToQuat(degrees)); }
    Mat4 localToWorld() const;
    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    // Turns the forward axis toward `point`, with `up` as the up hint.
    void lookAt(Vec3 point, Vec3 up = kWorldUp);
    // Bumped on every change of this object's own local transform.
    uint64_t transformVersion() const { return transformVersion_; }

    ObjectRef parent() const { return parent_; }
    // Reparents; keepWorld keeps the world position, rotation and (as far as possible) scale.
    // Parenting under a descendant (a cycle) is refused with a log line.
    void setParent(ObjectRef parent, bool keepWorld = true);
    size_t childCount() const { return children_.size(); }
    ObjectRef child(size_t index) const;  // none when out of range
    const std::vector<ObjectRef>& children() const { return children_; }
    std::string path() const;  // "root/child/grandchild"
    ObjectRef findChild(std::string_view name) const;

    template <class T>
    T* get() const {
        for (Component* c : components_)
            if (&c->type() == &T::Type()) return static_cast<T*>(c);
        return nullptr;
    }
    template <class T>
    T* getInChildren() const;
    template <class T>
    T& add();
    Component* get(const TypeInfo& type) const;
    Component& add(const TypeInfo& type);
    const std::vector<Component*>& components() const { return components_; }

  private:
    friend class Scene;
    friend class SceneSnapshot;
    explicit Object(Scene* scene) : scene_(scene) {}

    Scene* scene_;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool template_ = false;
    bool destroyRequested_ = false;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1.0f};
    uint64_t transformVersion_ = 0;
    ObjectRef parent_;
    std::vector<ObjectRef> children_;
    std::vector<Component*> components_;
};

class Scene {
  public:
    explicit Scene(World* world = nullptr, SceneHost* host = nullptr);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    World& world() const { return *world_; }
    bool hasWorld() const { return world_ != nullptr; }
    SceneHost* host() const { return host_; }

    ObjectRef create(std::string name, ObjectRef parent = nullptr);
    // A template object: kept out of play, copied with instantiate().
    ObjectRef createTemplate(std::string name, ObjectRef parent = nullptr);
    // Copies `original` with its whole hierarchy and every component's field values; references
    // that point inside the copied hierarchy are redirected to the copy. The copy is placed at the
    // given world position and rotation under `parent` (none: a root).
    ObjectRef instantiate(ObjectRef original, Vec3 position, Quat rotation,
                          ObjectRef parent = nullptr);
    // As above, keeping the original's local transform under the new parent.
    ObjectRef instantiate(ObjectRef original, ObjectRef parent = nullptr);

    // Destruction takes effect in endOfFrame(); the object and its subtree go together.
    void destroy(ObjectRef object);
    void destroy(Component& component);
    void destroyImmediate(ObjectRef object);
    void endOfFrame();
    void clear();

    ObjectRef findWithTag(std::string_view tag) const;  // an active object with the tag, or none
    std::vector<ObjectRef> findAllWithTag(std::string_view tag) const;
    ObjectRef findByPath(std::string_view path) const;  // "a/b/c" from a root, active or not
    std::vector<ObjectRef> findByName(std::string_view name) const;
    const std::vector<ObjectRef>& roots() const { return books_.roots; }
    // Visits every object depth-first in scene order (roots, then children in order).
    void visit(const std::function<void(Object&)>& fn, bool includeTemplates = false) const;

    Object* object(uint32_t index, uint32_t generation) const;
    Component* component(uint32_t index, uint32_t generation) const;
    ObjectRef objectById(uint64_t id) const;

    // Every component not being destroyed and not on a template, in execution order (type order,
    // then creation order).
    // Components added during the walk are not visited by it.
    void forEachComponent(const std::function<void(Component&)>& fn);
    // Components of one type in creation order, those with a destroy request included.
    std::vector<Component*> componentsOfType(const TypeInfo& type) const;
    // Sends the onEnable of components that came into the scene active, then calls start() on
    // every component that has not started and is now in play.
    void startPending();
    // Sends the onEnable of components that came into the scene active and have not heard it.
    void sendPendingEnables();
    size_t objectCount() const { return books_.liveObjects; }
    // Bumped by every change of what is in play or where it is: objects and components coming
    // and going, destroy requests, activation, enabling, local transforms and parents. Equal
    // counts mean none of these happened in between (component fields are not watched).
    uint64_t changeCount() const { return books_.changes; }

  private:
    friend class Object;
    friend class Component;
    friend class SceneSnapshot;
    struct ObjectSlot {
        std::unique_ptr<Object> object;
        uint32_t generation = 1;
    };
    struct ComponentSlot {
        std::unique_ptr<Component> component;
        uint32_t generation = 1;
    };

    ObjectRef allocateObject(std::string name);
    Component& attach(Object& object, std::unique_ptr<Component> component);
    ObjectRef copyOf(ObjectRef original, ObjectRef parent);
    ObjectRef copyHierarchy(const Object& source, ObjectRef parent,
                            std::unordered_map<const Object*, ObjectRef>& objects,
                            std::unordered_map<const Component*, Component*>& components);
    void freeObject(Object& object);
    void freeComponent(Component& component);
    void notifyActive(Object& object, bool active);
    // Sends the waiting onEnables from index `first` of the pending enables (those of one copy).
    void sendEnables(size_t first);
    static void sendEnable(Component& c);
    static void sendDisable(Component& c);
    void unlinkFromParent(Object& object);
    void indexTag(Object& object, const std::string& oldTag);
    void untag(Object& object, const std::string& tag);

    // Everything but the slots: plain values and handles, copied whole by a SceneSnapshot.
    struct Books {
        std::vector<uint32_t> freeObjects;
        std::vector<uint32_t> freeComponents;
        std::vector<ObjectRef> roots;
        std::vector<ComponentRef> ordered;
        bool orderDirty = false;
        std::vector<ObjectRef> pendingObjects;
        std::vector<ComponentRef> pendingComponents;
        std::vector<ComponentRef> pendingStart;
        std::vector<ComponentRef> pendingEnable;
        std::unordered_map<std::string, std::vector<ObjectRef>> tagged;
        std::unordered_map<const TypeInfo*, std::vector<ComponentRef>> byType;
        uint64_t nextSerial = 1;
        size_t liveObjects = 0;
        uint64_t changes = 0;
        // Puts `ordered` into execution order if something broke it since the last time.
        void order();
    };

    World* world_;
    SceneHost* host_;
    std::vector<ObjectSlot> objects_;
    std::vector<ComponentSlot> components_;
    Books books_;
};

template <class T>
T& Object::add() {
    return static_cast<T&>(add(T::Type()));
}

template <class T>
T* Object::getInChildren() const {
    if (T* c = get<T>()) return c;
    for (const ObjectRef& child : children_)
        if (child)
            if (T* c = child->getInChildren<T>()) return c;
    return nullptr;
}

}  // namespace th
