// A component's fields from a scene file's JSON, and back to the JSON a scene file would hold.
#include "platform/scenefile/scene_fields.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/core/float_text.h"
#include "platform/scenefile/scene_file.h"
#include "platform/scenefile/scene_messages.h"
#include "platform/world/world.h"

namespace th {
namespace {

using namespace scenefile_detail;

// Recurses through lists and records by way of the type's own functions. `storage` must point at
// the value itself, of the C++ type that `type` describes, since each case casts it unchecked. It
// is not const because listAt and Field::address take a plain void*; nothing is written through
// it.
nlohmann::json toJson(const FieldType& type, void* storage) {
    switch (type.kind) {
        case FieldKind::Bool:
            return *static_cast<bool*>(storage);
        case FieldKind::Int:
            return *static_cast<int*>(storage);
        case FieldKind::Float:
            // JSON numbers are held as doubles, and 0.1f simply widened to one would print as
            // 0.10000000149011612.
            return shortestValue(*static_cast<float*>(storage));
        case FieldKind::String:
            return *static_cast<std::string*>(storage);
        case FieldKind::Vec2:
        case FieldKind::Vec3:
        case FieldKind::Vec4: {
            const int n = type.kind == FieldKind::Vec2 ? 2 : type.kind == FieldKind::Vec3 ? 3 : 4;
            // Reads the vector as consecutive floats starting at x, the same layout that value()
            // relies on when it fills one from &x.
            const float* f = static_cast<float*>(storage);
            nlohmann::json out = nlohmann::json::array();
            for (int i = 0; i < n; ++i) out.push_back(shortestValue(f[i]));
            return out;
        }
        case FieldKind::Enum: {
            // Enums can be read as int because fieldTypeOf asserts that they have its size. With
            // the names {"Off", "On"}, 1 gives "On", while 2 or -1 comes out as the bare number.
            const int v = *static_cast<int*>(storage);
            if (v >= 0 && static_cast<size_t>(v) < type.enumNames.size())
                return type.enumNames[static_cast<size_t>(v)];
            return v;
        }
        case FieldKind::Object:
            if (const Object* o = static_cast<ObjectRef*>(storage)->get()) return referenceText(*o);
            return nullptr;
        case FieldKind::ComponentRef:
            // Handles to a particular component type have this kind too (fieldTypeOf), so they are
            // read through ComponentRef here and must share its layout. An empty handle becomes
            // null, which value() reads back as an empty one.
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
    // Each case above returns, so only a kind outside FieldKind gets here.
    return nullptr;
}

// The void* has to be made from a Component*, not from a pointer to the concrete type: the address
// functions built by TypeBuilder cast it back to Component* first, and the two pointers may
// differ. Constness is dropped only to fit their signature; callers must not write through the
// result.
void* storageOf(const Component& c) {
    return static_cast<void*>(const_cast<Component*>(&c));
}

}  // namespace

nlohmann::json fieldsToJson(const Component& component) {
    nlohmann::json out = nlohmann::json::object();
    for (const Field& f : component.type().fields)
        out[f.name] = toJson(f.type, f.address(storageOf(component)));
    return out;
}

// Walks a path such as "levels[2].name" one step at a time. `storage` and `type` move together:
// first to the list, then to its element 2, then to that record's field, which toJson turns into
// the result. `fields` is the set the next name is looked up in, and `walked` the part resolved so
// far, for messages. Any step that does not fit ends the walk with a null value and an error.
FieldJson fieldToJson(const Component& component, std::string_view field) {
    const std::string owner = component.type().name;
    const std::vector<Field>* fields = &component.type().fields;
    const FieldType* type = nullptr;
    void* storage = storageOf(component);
    std::string_view rest = field;
    std::string walked;
    bool first = true;
    // The first pass runs even for an empty path, so that it is reported as an unknown field;
    // otherwise `type` would still be null after the loop.
    while (first || !rest.empty()) {
        if (!first && rest[0] == '[') {
            const size_t close = rest.find(']');
            size_t index = 0;
            // Without a closing bracket `close` is npos, so the end of the parsed range is capped
            // at the end of the path.
            const auto [end, ec] =
                std::from_chars(rest.data() + 1, rest.data() + std::min(close, rest.size()), index);
            // The number must fill the brackets exactly: "[1x]" stops short of the bracket, while
            // "[]" and "[-1]" give no unsigned number. npos is tested first, so that it is never
            // added to the pointer.
            if (close == std::string_view::npos || ec != std::errc() || end != rest.data() + close)
                return {nullptr, "malformed field path " + quote(field) + ": expected [index]"};
            if (type->kind != FieldKind::List || !type->element || !type->listSize || !type->listAt)
                return {nullptr, quote(walked) + " on " + owner + " is not a list"};
            const size_t size = type->listSize(storage);
            if (index >= size)
                return {nullptr, quote(walked) + " on " + owner + " has " + std::to_string(size) +
                                     " elements; index " + std::to_string(index) +
                                     " is out of range"};
            // Storage moves before the type, because listAt belongs to the list's type, which the
            // next line replaces with the element's.
            storage = type->listAt(storage, index);
            type = type->element.get();
            walked += std::string(rest.substr(0, close + 1));
            rest.remove_prefix(close + 1);
            continue;
        }
        // Past the first name, a further name needs a dot and a record to look in. The lookup
        // below is then the same for a component's fields and a record's.
        if (!first) {
            if (rest[0] != '.')
                return {nullptr, "malformed field path " + quote(field) + ": expected '.' or '['"};
            if (type->kind != FieldKind::Record || !type->record)
                return {nullptr, quote(walked) + " on " + owner + " is not a record"};
            fields = &type->record->fields;
            rest.remove_prefix(1);
            walked += '.';
        }
        // The name ends before the next separator or takes all that is left. A path ending in a
        // dot leaves an empty name here, which is looked up like any other.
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
        // Only the name is dropped; a separator after it stays in front for the next pass to
        // judge.
        rest.remove_prefix(name.size());
        first = false;
    }
    return {toJson(*type, storage), {}};
}

namespace scenefile_detail {

// Fills `storage` from the members of a JSON object, calling value() for each, which calls back
// here for nested records. `v` must already be known to be an object, as get_ref throws otherwise.
// Fields not mentioned keep the value they had. The first failure ends the work, with the fields
// decoded before it already written.
bool FieldDecoder::fields(const Json& v, const Path& path, const std::vector<Field>& fields,
                          const std::string& owner, void* storage, ObjectRef self) const {
    std::vector<bool> seen(fields.size());
    for (const auto& entry : v.get_ref<const Json::object_t&>()) {
        const std::string& key = entry.first;
        const Json& given = entry.second;
        const auto it = std::find_if(fields.begin(), fields.end(),
                                     [&](const Field& f) { return f.name == key; });
        if (it == fields.end()) {
            std::vector<std::string> names;
            for (const Field& f : fields) names.push_back(f.name);
            return fail_(
                path,
                "unknown field " + quote(key) + suggest(key, names) + " on " + owner +
                    (names.empty() ? "; it has no fields" : "; its fields are " + joined(names)));
        }
        const size_t index = static_cast<size_t>(it - fields.begin());
        const Path fpath = path.field(it->name);
        // Checked before decoding, so that a repeated key neither overwrites the first value nor
        // defers its references a second time.
        if (seen[index]) return fail_(fpath, "given twice");
        seen[index] = true;
        if (!value(given, fpath, it->type, it->address(storage), self)) return false;
    }
    return true;
}

// Takes integers as well as fractions. The range is checked as a double, before narrowing: 1e39 is
// finite there but above FLT_MAX, and converting it to float would be undefined.
bool FieldDecoder::number(const Json& v, const Path& path, float& out) const {
    if (!v.is_number()) return fail_(path, "expected a number, got " + describe(v));
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
        return fail_(path, "expected a number within the range of a float, got " + describe(v));
    out = static_cast<float>(d);
    return true;
}

// `out` is the first of `n` consecutive floats. `n` also indexes the forms shown in the message,
// so it must stay within 2 to 4 unless that table grows. If an element fails, those before it have
// already been written.
bool FieldDecoder::numbers(const Json& v, const Path& path, float* out, size_t n) const {
    if (!v.is_array() || v.size() != n) {
        static constexpr const char* kForms[] = {"", "", "[x, y]", "[x, y, z]", "[x, y, z, w]"};
        return fail_(path, "expected an array of " + std::to_string(n) + " numbers " + kForms[n] +
                               ", got " + describe(v));
    }
    for (size_t i = 0; i < n; ++i)
        if (!number(v[i], path.at(i), out[i])) return false;
    return true;
}

bool FieldDecoder::value(const Json& v, const Path& path, const FieldType& type, void* storage,
                         ObjectRef self) const {
    switch (type.kind) {
        case FieldKind::Bool:
            if (!v.is_boolean()) return fail_(path, "expected true or false, got " + describe(v));
            *static_cast<bool*>(storage) = v.get<bool>();
            return true;
        case FieldKind::Int: {
            // Unsigned values are compared as unsigned, because 18446744073709551615 read as
            // int64_t would turn into -1 and pass. A number written with a fraction, even 3.0, is
            // not an integer to the JSON library and is refused.
            const bool inRange = v.is_number_unsigned()
                                     ? v.get<uint64_t>() <= uint64_t{INT_MAX}
                                     : v.is_number_integer() && v.get<int64_t>() >= INT_MIN &&
                                           v.get<int64_t>() <= INT_MAX;
            if (!inRange)
                return fail_(
                    path, "expected an integer from -2147483648 to 2147483647, got " + describe(v));
            *static_cast<int*>(storage) = static_cast<int>(v.get<int64_t>());
            return true;
        }
        case FieldKind::Float:
            return number(v, path, *static_cast<float*>(storage));
        case FieldKind::String:
            if (!v.is_string()) return fail_(path, "expected a string, got " + describe(v));
            *static_cast<std::string*>(storage) = v.get<std::string>();
            return true;
        case FieldKind::Vec2:
            return numbers(v, path, &static_cast<Vec2*>(storage)->x, 2);
        case FieldKind::Vec3:
            return numbers(v, path, &static_cast<Vec3*>(storage)->x, 3);
        case FieldKind::Vec4:
            return numbers(v, path, &static_cast<Vec4*>(storage)->x, 4);
        case FieldKind::Enum: {
            const auto& names = type.enumNames;
            // The position of the name is the value stored: with {"Left", "Right"}, "Right" gives
            // 1. Anything but a string is treated as a name not found, so numbers are refused and
            // both mistakes share one message.
            const auto it = v.is_string() ? std::find(names.begin(), names.end(),
                                                      v.get_ref<const std::string&>())
                                          : names.end();
            if (it == names.end())
                return fail_(
                    path,
                    "expected one of " + joined(names) + ", got " + describe(v) +
                        (v.is_string() ? suggest(v.get_ref<const std::string&>(), names) : ""));
            *static_cast<int*>(storage) = static_cast<int>(it - names.begin());
            return true;
        }
        case FieldKind::Object:
        case FieldKind::ComponentRef:
            // Null empties the handle at once; there is nothing to resolve later.
            if (v.is_null()) {
                if (type.kind == FieldKind::Object)
                    *static_cast<ObjectRef*>(storage) = nullptr;
                else
                    *static_cast<ComponentRef*>(storage) = nullptr;
                return true;
            }
            if (!v.is_string() || v.get_ref<const std::string&>().empty())
                return fail_(path,
                             "expected a reference (a path such as \"A/B\", \"./Child\", "
                             "\"../Sibling\", "
                             "\"template:Name\") or null, got " +
                                 describe(v));
            // Resolved once every object of the load exists, so references may point forward.
            defer_({path.str(), self, &type, storage, v.get<std::string>()});
            // Success here means only that the text has the form of a reference. Its target is
            // looked up later through the kept `storage` and `type` pointers, so both must stay
            // where they are until then.
            return true;
        case FieldKind::List: {
            if (!type.element || !type.listSize || !type.listResize || !type.listAt)
                return fail_(path, "this list field cannot be loaded (its type is incomplete)");
            if (!v.is_array()) return fail_(path, "expected an array, got " + describe(v));
            // Sized once, before any element is decoded, since a deferred reference keeps a
            // pointer to its element and a later resize could move it. Elements the list already
            // had stay, so fields left out of a record element keep their old values.
            type.listResize(storage, v.size());
            for (size_t i = 0; i < v.size(); ++i)
                if (!value(v[i], path.at(i), *type.element, type.listAt(storage, i), self))
                    return false;
            return true;
        }
        case FieldKind::Record:
            if (!type.record)
                return fail_(path, "this record field cannot be loaded (its type is incomplete)");
            if (!v.is_object())
                return fail_(path, "expected an object of field values, got " + describe(v));
            // Records described through recordInfoOf get no name, hence the fallback for messages.
            // `self` is passed down unchanged, so a reference inside a record or list is deferred
            // with the same object as one directly on the component.
            return fields(v, path, type.record->fields,
                          type.record->name.empty() ? "this record" : type.record->name, storage,
                          self);
    }
    return fail_(path, "this field's type cannot be loaded");
}

}  // namespace scenefile_detail

}  // namespace th
