#include "platform/driver/object_paths.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/scenefile/scene_file.h"

namespace th {

using nlohmann::json;

namespace {

// Deeper than any scene: the search would only cost stack.
constexpr size_t kMaxPathSegments = 256;

// A name that itself ends in "#<digits>" would read as an index, so it always gets one.
bool looksIndexed(std::string_view name) {
    const size_t hash = name.rfind('#');
    return hash != std::string_view::npos && hash + 1 < name.size() &&
           name.find_first_not_of("0123456789", hash + 1) == std::string_view::npos;
}

// The siblings an object is counted among: its parent's children, or the roots of its kind.
template <class Visit>
void siblingsOf(const Object& o, Visit&& visit) {
    const std::vector<ObjectRef>& all = o.parent() ? o.parent()->children() : o.scene().roots();
    for (const ObjectRef& r : all)
        if (r && r->isTemplate() == o.isTemplate()) visit(*r);
}

// Finds the object at `segments[at..]` among `objects`. A segment "name#k" is the k-th (from 1)
// object of that name; a plain name, or an indexed one that finds nothing, is tried on every
// object of that name in order, so that the first path that leads on is taken.
ObjectRef descend(const std::vector<ObjectRef>& objects,
                  const std::vector<std::string_view>& segments, size_t at, bool templates) {
    const std::string_view segment = segments[at];
    const auto next = [&](const ObjectRef& r) -> ObjectRef {
        return at + 1 == segments.size() ? r : descend(r->children(), segments, at + 1, templates);
    };
    if (looksIndexed(segment)) {
        const size_t hash = segment.rfind('#');
        size_t k = 0;
        const auto [end, ec] =
            std::from_chars(segment.data() + hash + 1, segment.data() + segment.size(), k);
        const std::string_view name = segment.substr(0, hash);
        for (const ObjectRef& r : objects)
            if (ec == std::errc() && r && r->isTemplate() == templates && r->name() == name &&
                --k == 0)
                return next(r);
    }
    for (const ObjectRef& r : objects)
        if (r && r->isTemplate() == templates && r->name() == segment)
            if (ObjectRef found = next(r)) return found;
    return nullptr;
}

// References inside a field's JSON (as the scene file writes them) rewritten as answer paths, so
// that each names its one object.
void answerReferences(json& v, const FieldType& type, void* storage) {
    switch (type.kind) {
        case FieldKind::Object:
            if (const Object* o = static_cast<ObjectRef*>(storage)->get()) v = pathText(*o);
            return;
        case FieldKind::ComponentRef:
            if (const Component* c = static_cast<ComponentRef*>(storage)->get())
                v = pathText(c->object()) + ":" + c->type().name;
            return;
        case FieldKind::List:
            if (type.element && type.listSize && type.listAt && v.is_array())
                for (size_t i = 0, n = std::min(v.size(), type.listSize(storage)); i < n; ++i)
                    answerReferences(v[i], *type.element, type.listAt(storage, i));
            return;
        case FieldKind::Record:
            if (type.record && v.is_object())
                for (const Field& f : type.record->fields)
                    if (v.contains(f.name)) answerReferences(v[f.name], f.type, f.address(storage));
            return;
        default:
            return;
    }
}

void* storageOf(const Component& c) {
    return static_cast<void*>(const_cast<Component*>(&c));
}

}  // namespace

std::string pathText(const Object& o) {
    std::vector<const Object*> chain;
    for (const Object* at = &o; at; at = at->parent().get()) chain.push_back(at);
    std::string out = o.isTemplate() ? std::string(kTemplatePrefix) : std::string();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Object& step = **it;
        size_t same = 0, index = 0;
        siblingsOf(step, [&](const Object& s) {
            if (s.name() != step.name()) return;
            ++same;
            if (&s == &step) index = same;
        });
        if (it != chain.rbegin()) out += '/';
        out += step.name();
        if (index > 1 || looksIndexed(step.name())) out += "#" + std::to_string(index);
    }
    return out;
}

ObjectRef objectAtPath(const Scene& scene, std::string_view path) {
    const bool wantTemplate = path.starts_with(kTemplatePrefix);
    if (wantTemplate) path.remove_prefix(kTemplatePrefix.size());
    std::vector<std::string_view> segments;
    for (size_t slash; (slash = path.find('/')) != std::string_view::npos;) {
        segments.push_back(path.substr(0, slash));
        path.remove_prefix(slash + 1);
    }
    segments.push_back(path);
    if (segments.size() > kMaxPathSegments) return nullptr;
    return descend(scene.roots(), segments, 0, wantTemplate);
}

json fieldAnswer(const Component& c, const Field& f) {
    FieldJson v = fieldToJson(c, f.name);
    answerReferences(v.value, f.type, f.address(storageOf(c)));
    return std::move(v.value);
}

const json& partOf(const json& whole, std::string_view rest) {
    const json* at = &whole;
    while (!rest.empty()) {
        if (rest[0] == '[') {
            const size_t close = rest.find(']');
            size_t index = 0;
            std::from_chars(rest.data() + 1, rest.data() + close, index);
            at = &at->at(index);
            rest.remove_prefix(close + 1);
        } else {
            rest.remove_prefix(1);
            const std::string_view name = rest.substr(0, rest.find_first_of(".["));
            at = &at->at(std::string(name));
            rest.remove_prefix(name.size());
        }
    }
    return *at;
}

}  // namespace th
