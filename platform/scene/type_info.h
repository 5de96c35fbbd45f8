// Field and operation declarations of component types.
//
// Each component type declares its authored fields and its public no-argument operations once,
// in a static `describe(TypeBuilder<T>&)`. That one declaration drives scene loading, template
// copying (references into a copied hierarchy are redirected to the copy), the automation driver's
// field reads, delayed calls by name and UI buttons.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/handles.h"

namespace th {

class Component;
struct TypeInfo;
struct RecordInfo;

enum class FieldKind { Bool, Int, Float, String, Vec2, Vec3, Vec4, Enum, Object, ComponentRef, List, Record };

// How a value of one field type is stored. For lists, `element` describes the elements and the
// three functions reach into the std::vector; for records, `record` lists the nested fields.
struct FieldType {
    FieldKind kind = FieldKind::Int;
    // ComponentRef: the required component type, null for any. A function, so that a type may
    // hold references to its own kind.
    const TypeInfo& (*targetType)() = nullptr;
    const TypeInfo* target() const { return targetType ? &targetType() : nullptr; }
    const RecordInfo* record = nullptr;
    std::shared_ptr<const FieldType> element;
    std::vector<std::string> enumNames;  // Enum: value i is named enumNames[i]
    // String: the host's list of names the value must be one of ("meshes"), empty for any.
    std::string nameList;
    size_t (*listSize)(const void*) = nullptr;
    void (*listResize)(void*, size_t) = nullptr;
    void* (*listAt)(void*, size_t) = nullptr;
};

struct Field {
    std::string name;
    FieldType type;
    std::function<void*(void*)> address;  // owner (component or record) -> field storage
};

struct RecordInfo {
    std::string name;
    std::vector<Field> fields;
    const Field* find(std::string_view name) const;
};

struct Operation {
    std::string name;
    std::function<void(Component&)> call;
};

struct TypeInfo {
    std::string name;
    int executionOrder = 0;  // lower runs first in every phase of a frame
    std::vector<Field> fields;
    std::vector<Operation> operations;
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;

    const Field* findField(std::string_view name) const;
    const Operation* findOperation(std::string_view name) const;
};

template <class T>
FieldType fieldTypeOf();

template <class T>
concept ComponentHandle = requires { typename T::ComponentType; };

namespace detail {
template <class E>
struct ListOps {
    static size_t size(const void* v) { return static_cast<const std::vector<E>*>(v)->size(); }
    static void resize(void* v, size_t n) { static_cast<std::vector<E>*>(v)->resize(n); }
    static void* at(void* v, size_t i) { return &(*static_cast<std::vector<E>*>(v))[i]; }
};
template <class T>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {
    using Element = E;
};
}  // namespace detail

// Adds fields to a record (a plain struct nested in a component, such as a level definition).
template <class S>
class RecordBuilder {
public:
    explicit RecordBuilder(RecordInfo& info) : info_(info) {}
    template <class F>
    RecordBuilder& field(std::string name, F S::*member) {
        info_.fields.push_back({std::move(name), fieldTypeOf<F>(),
                                [member](void* o) -> void* { return &(static_cast<S*>(o)->*member); }});
        return *this;
    }

private:
    RecordInfo& info_;
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}
    template <class F, class Owner>
    TypeBuilder& field(std::string name, F Owner::*member) {
        info_.fields.push_back(
            {std::move(name), fieldTypeOf<F>(),
             [member](void* o) -> void* { return &(static_cast<T*>(static_cast<Component*>(o))->*member); }});
        return *this;
    }
    // A string naming an entry of one of the host's lists, which it is checked against on load.
    template <class Owner>
    TypeBuilder& nameField(std::string name, std::string Owner::*member, std::string list) {
        field(std::move(name), member);
        info_.fields.back().type.nameList = std::move(list);
        return *this;
    }
    template <class Owner>
    TypeBuilder& op(std::string name, void (Owner::*method)()) {
        info_.operations.push_back(
            {std::move(name), [method](Component& c) { (static_cast<T&>(c).*method)(); }});
        return *this;
    }
    TypeBuilder& executionOrder(int order) {
        info_.executionOrder = order;
        return *this;
    }

private:
    TypeInfo& info_;
};

// Builds the TypeInfo of component type T from T::describe.
template <class T>
TypeInfo makeTypeInfo(std::string name) {
    TypeInfo info;
    info.name = std::move(name);
    info.create = [] { return std::unique_ptr<Component>(new T()); };
    info.clone = [](const Component& c) { return std::unique_ptr<Component>(new T(static_cast<const T&>(c))); };
    TypeBuilder<T> builder(info);
    T::describe(builder);
    return info;
}

template <class T>
const RecordInfo& recordInfoOf() {
    static const RecordInfo info = [] {
        RecordInfo r;
        RecordBuilder<T> b(r);
        T::describe(b);
        return r;
    }();
    return info;
}

template <class T>
FieldType fieldTypeOf() {
    FieldType t;
    if constexpr (std::is_same_v<T, bool>) {
        t.kind = FieldKind::Bool;
    } else if constexpr (std::is_same_v<T, int>) {
        t.kind = FieldKind::Int;
    } else if constexpr (std::is_same_v<T, float>) {
        t.kind = FieldKind::Float;
    } else if constexpr (std::is_same_v<T, std::string>) {
        t.kind = FieldKind::String;
    } else if constexpr (std::is_same_v<T, Vec2>) {
        t.kind = FieldKind::Vec2;
    } else if constexpr (std::is_same_v<T, Vec3>) {
        t.kind = FieldKind::Vec3;
    } else if constexpr (std::is_same_v<T, Vec4>) {
        t.kind = FieldKind::Vec4;
    } else if constexpr (std::is_same_v<T, ObjectRef>) {
        t.kind = FieldKind::Object;
    } else if constexpr (std::is_same_v<T, ComponentRef>) {
        t.kind = FieldKind::ComponentRef;  // any component type
    } else if constexpr (ComponentHandle<T>) {
        t.kind = FieldKind::ComponentRef;
        t.targetType = &T::ComponentType::Type;
    } else if constexpr (std::is_enum_v<T>) {
        static_assert(sizeof(T) == sizeof(int), "enum fields are stored as int");
        t.kind = FieldKind::Enum;
        t.enumNames = enumNames(T{});
    } else if constexpr (detail::IsVector<T>::value) {
        using E = typename detail::IsVector<T>::Element;
        t.kind = FieldKind::List;
        t.element = std::make_shared<const FieldType>(fieldTypeOf<E>());
        t.listSize = &detail::ListOps<E>::size;
        t.listResize = &detail::ListOps<E>::resize;
        t.listAt = &detail::ListOps<E>::at;
    } else {
        t.kind = FieldKind::Record;
        t.record = &recordInfoOf<T>();
    }
    return t;
}

// Component types by name, for the scene file and the automation driver.
class TypeRegistry {
public:
    void add(const TypeInfo& info) { types_[info.name] = &info; }
    const TypeInfo* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, const TypeInfo*, std::less<>> types_;
};

}  // namespace th
