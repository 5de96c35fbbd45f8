// Handles to scene objects and components. A handle never dangles: once the object or component
// it names has been destroyed (at the end of the frame of the request), it compares equal to none
// and get() returns nullptr.
#pragma once

#include <cstddef>
#include <cstdint>

namespace th {

class Scene;
class Object;
class Component;

class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(Scene* scene, uint32_t index, uint32_t generation)
        : scene_(scene), index_(index), generation_(generation) {}

    Object* get() const;
    Object* operator->() const { return get(); }
    Object& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // Two handles are equal when both are none (or destroyed) or both name the same live object.
    friend bool operator==(const ObjectRef& a, const ObjectRef& b);
    friend bool operator==(const ObjectRef& a, std::nullptr_t) { return !a; }

    Scene* scene() const { return scene_; }
    uint32_t index() const { return index_; }
    uint32_t generation() const { return generation_; }

private:
    Scene* scene_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

class ComponentRef {
public:
    ComponentRef() = default;
    ComponentRef(std::nullptr_t) {}
    ComponentRef(Scene* scene, uint32_t index, uint32_t generation)
        : scene_(scene), index_(index), generation_(generation) {}
    explicit ComponentRef(const Component* c);

    Component* get() const;
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const ComponentRef& a, const ComponentRef& b) { return a.get() == b.get(); }
    friend bool operator==(const ComponentRef& a, std::nullptr_t) { return !a; }

    Scene* scene() const { return scene_; }
    uint32_t index() const { return index_; }
    uint32_t generation() const { return generation_; }

private:
    Scene* scene_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// Typed component handle; the scene file checks the type when it sets one.
template <class T>
class Ref : public ComponentRef {
public:
    using ComponentType = T;
    Ref() = default;
    Ref(std::nullptr_t) {}
    explicit Ref(const ComponentRef& r) : ComponentRef(r) {}
    explicit Ref(const T* c) : ComponentRef(static_cast<const Component*>(c)) {}

    T* get() const { return static_cast<T*>(ComponentRef::get()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
};

}  // namespace th
