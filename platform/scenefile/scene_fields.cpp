// The way back from a component's fields to the JSON a scene file would hold.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/core/float_text.h"
#include "platform/scenefile/scene_file.h"
#include "platform/scenefile/scene_messages.h"
#include "platform/world/world.h"

namespace th {
namespace {

using namespace scenefile_detail;

// Reads a value through its type description. Each case casts storage without a check, so it must
// point at the representation that type.kind implies; lists and records recurse with the element's
// or field's own type and address.
nlohmann::json toJson(const FieldType& type, void* storage) {
    switch (type.kind) {
        case FieldKind::Bool:
            return *static_cast<bool*>(storage);
        case FieldKind::Int:
            return *static_cast<int*>(storage);
        case FieldKind::Float:
            // Assigned directly, 0.1f would be widened to a double and written as
            // 0.10000000149011612, so floats go through shortestValue.
            return shortestValue(*static_cast<float*>(storage));
        case FieldKind::String:
            return *static_cast<std::string*>(storage);
        case FieldKind::Vec2:
        case FieldKind::Vec3:
        case FieldKind::Vec4: {
            const int n = type.kind == FieldKind::Vec2 ? 2 : type.kind == FieldKind::Vec3 ? 3 : 4;
            const float* f = static_cast<float*>(storage);
            nlohmann::json out = nlohmann::json::array();
            for (int i = 0; i < n; ++i) out.push_back(shortestValue(f[i]));
            return out;
        }
        case FieldKind::Enum: {
            const int v = *static_cast<int*>(storage);
            // The value is an index into enumNames. With two names, 1 gives the second name, while
            // 5 or -1 has none and goes out as the number itself.
            if (v >= 0 && static_cast<size_t>(v) < type.enumNames.size())
                return type.enumNames[static_cast<size_t>(v)];
            return v;
        }
        case FieldKind::Object:
            if (const Object* o = static_cast<ObjectRef*>(storage)->get()) return referenceText(*o);
            return nullptr;
        case FieldKind::ComponentRef:
            // An empty reference gives null. Otherwise ':' and the type name follow the object's
            // reference, the form that resolve() in the loader splits at the last ':'.
            if (const Component* c = static_cast<ComponentRef*>(storage)->get())
                return referenceText(c->object()) + ":" + c->type().name;
            return nullptr;
        case FieldKind::List: {
            nlohmann::json out = nlohmann::json::array();
            if (type.element && type.listSize && type.listAt)
                for (size_t i = 0, n = type.listSize(storage); i < n; ++i)
                    out.push_back(toJson(*type.element, type.listAt(storage, i)));
            return out;
        }
        case FieldKind::Record: {
            nlohmann::json out = nlohmann::json::object();
            if (type.record)
                for (const Field& f : type.record->fields)
                    out[f.name] = toJson(f.type, f.address(storage));
            return out;
        }
    }
    return nullptr;
}

// The field accessors take a plain void*, so const is cast away; the code here reads through the
// pointer and writes nothing itself.
void* storageOf(const Component& c) {
    return static_cast<void*>(const_cast<Component*>(&c));
}

}  // namespace

// nlohmann::json keeps object keys sorted, so fields come out by name and not in declared order.
nlohmann::json fieldsToJson(const Component& component) {
    nlohmann::json out = nlohmann::json::object();
    for (const Field& f : component.type().fields)
        out[f.name] = toJson(f.type, f.address(storageOf(component)));
    return out;
}

// Steps through the path while storage and type follow the value reached so far. For
// "items[2].pos" it finds the field items, moves to element 2, enters that element's record and
// finds pos there. walked keeps the part already passed, for messages.
FieldJson fieldToJson(const Component& component, std::string_view field) {
    const std::string owner = component.type().name;
    const std::vector<Field>* fields = &component.type().fields;
    const FieldType* type = nullptr;
    void* storage = storageOf(component);
    std::string_view rest = field;
    std::string walked;
    bool first = true;
    while (first || !rest.empty()) {
        // type is still null in the first round, so a path has to begin with a name; "[0]" alone
        // falls through and is reported as an unknown field.
        if (!first && rest[0] == '[') {
            const size_t close = rest.find(']');
            size_t index = 0;
            const auto [end, ec] =
                std::from_chars(rest.data() + 1, rest.data() + std::min(close, rest.size()), index);
            // "[-1]", "[]", "[1x]" and an index too large for size_t all fail here. The missing
            // ']' is tested first, which keeps npos out of the pointer sum.
            if (close == std::string_view::npos || ec != std::errc() || end != rest.data() + close)
                return {nullptr, "malformed field path " + quote(field) + ": expected [index]"};
            if (type->kind != FieldKind::List || !type->element || !type->listSize || !type->listAt)
                return {nullptr, quote(walked) + " on " + owner + " is not a list"};
            const size_t size = type->listSize(storage);
            if (index >= size)
                return {nullptr, quote(walked) + " on " + owner + " has " + std::to_string(size) +
                                     " elements; index " + std::to_string(index) +
                                     " is out of range"};
            storage = type->listAt(storage, index);
            type = type->element.get();
            walked += std::string(rest.substr(0, close + 1));
            rest.remove_prefix(close + 1);
            continue;
        }
        if (!first) {
            if (rest[0] != '.')
                return {nullptr, "malformed field path " + quote(field) + ": expected '.' or '['"};
            if (type->kind != FieldKind::Record || !type->record)
                return {nullptr, quote(walked) + " on " + owner + " is not a record"};
            // From here on names are looked up in the record, and the list of known fields in an
            // error is the record's too.
            fields = &type->record->fields;
            rest.remove_prefix(1);
            walked += '.';
        }
        const std::string_view name = rest.substr(0, rest.find_first_of(".["));
        const auto it = std::find_if(fields->begin(), fields->end(),
                                     [&](const Field& f) { return f.name == name; });
        if (it == fields->end()) {
            std::vector<std::string> names;
            for (const Field& f : *fields) names.push_back(f.name);
            return {nullptr, "unknown field " + quote(std::string(walked) + std::string(name)) +
                                 " on " + owner + suggest(name, names) +
                                 (names.empty() ? "" : "; fields there: " + joined(names))};
        }
        storage = it->address(storage);
        type = &it->type;
        walked += it->name;
        rest.remove_prefix(name.size());
        first = false;
    }
    return {toJson(*type, storage), {}};
}

}  // namespace th
