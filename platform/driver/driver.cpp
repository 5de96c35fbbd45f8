/*
 * Serves automation requests, each a line holding a JSON object, by reading and changing a World.
 * serveLines reads a line and hands it to Driver::serve, which parses it, finds the handler in the
 * request table and calls it on a DriverRequests built for that one request. A handler returns a
 * JSON object or ends the request through fail, and serve turns either outcome into the answer
 * line. What has to last from one request to the next, such as the last pointer position and the
 * quit flag, is kept in the driver.
 */
#include "platform/driver/driver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/float_text.h"
#include "platform/driver/object_paths.h"
#include "platform/driver/recording_tee.h"
#include "platform/driver/request_args.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"

namespace th {

using driver_detail::Args;
using driver_detail::dumped;
using driver_detail::fail;
using driver_detail::joined;
using driver_detail::quote;
using driver_detail::RequestError;
using driver_detail::shown;
using nlohmann::json;

namespace {

// Bounds one advance request whether it is given in frames or in seconds. At the default 60 frames
// a second it allows about 16,666 seconds of game time.
constexpr int64_t kMaxFramesPerRequest = 1'000'000;
// No request needs more than a few levels; a deeper one would only cost stack when written out.
constexpr size_t kMaxRequestDepth = 64;

// The shortest decimal that reads back as the same float, so 0.1f is answered as 0.1.
double shortest(float f) {
    if (f == 0.0f) return 0.0;  // no "-0.0" in answers
    return shortestValue(f);
}

// Each component goes through shortest, so a float 0.1 is answered as 0.1 and not as its widened
// value 0.10000000149011612.
template <int N>
json vec(glm::vec<N, float> v) {
    json out = json::array();
    for (int i = 0; i < N; ++i) out.push_back(shortest(v[i]));
    return out;
}

// A component marked for destruction can still be in the object's list; it is left out here, and
// the component lookup below passes over it too when it searches by fit.
std::vector<std::string> componentNames(const Object& o) {
    std::vector<std::string> out;
    for (const Component* c : o.components())
        if (!c->destroyRequested()) out.push_back(c->type().name);
    return out;
}

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later; the return after it covers a value outside the enum.
const char* kindName(FieldKind k) {
    switch (k) {
        case FieldKind::Bool:
            return "bool";
        case FieldKind::Int:
            return "int";
        case FieldKind::Float:
            return "float";
        case FieldKind::String:
            return "string";
        case FieldKind::Vec2:
            return "vec2";
        case FieldKind::Vec3:
            return "vec3";
        case FieldKind::Vec4:
            return "vec4";
        case FieldKind::Enum:
            return "enum";
        case FieldKind::Object:
            return "object";
        case FieldKind::ComponentRef:
            return "component";
        case FieldKind::List:
            return "list";
        case FieldKind::Record:
            return "record";
    }
    return "unknown";
}

// A string that names an entry of one of the world's lists reads as an enum of those names.
json describeType(const FieldType& t, World& world) {
    // When the world has no list of that name the pointer is null, and the field is described as a
    // plain string.
    const std::vector<std::string>* listed =
        t.kind == FieldKind::String && !t.nameList.empty() ? world.names(t.nameList) : nullptr;
    json out{{"kind", listed ? "enum" : kindName(t.kind)}};
    if (listed) out["values"] = *listed;
    if (t.kind == FieldKind::Enum) out["values"] = t.enumNames;
    // The target type comes from calling a function; a reference for which it gives no type
    // answers null.
    if (t.kind == FieldKind::ComponentRef)
        out["target"] = t.target() ? json(t.target()->name) : json(nullptr);
    // Lists and records recurse, so a list of records comes out as kind "list" whose element has
    // kind "record" and its own fields.
    if (t.kind == FieldKind::List && t.element) out["element"] = describeType(*t.element, world);
    if (t.kind == FieldKind::Record && t.record) {
        json fields = json::array();
        for (const Field& f : t.record->fields)
            fields.push_back({{"name", f.name}, {"type", describeType(f.type, world)}});
        out["fields"] = std::move(fields);
    }
    return out;
}

}  // namespace

// The requests, with access to the driver's state.
struct DriverRequests {
    // Both are references and the struct keeps nothing of its own, since it lives for one request;
    // state meant for a later request must go into the driver or the world.
    Driver& driver;
    World& world;

    // ---- objects ----

    ObjectRef atPath(std::string_view path) const { return objectAtPath(world.scene(), path); }

    // Templates are dropped unless asked for, and that changes the positions that "index" counts
    // in a selector by name.
    std::vector<ObjectRef> named(std::string_view name, bool templates) const {
        std::vector<ObjectRef> out = world.scene().findByName(name);
        if (!templates)
            std::erase_if(out, [](const ObjectRef& r) { return !r || r->isTemplate(); });
        return out;
    }

    // An object selector: a path string, an object id, or {"tag"|"name"|"path"|"id": ..., "index":
    // n}.
    Object& select(const Args& a, std::string_view key) const {
        // A string is taken as a path and an integer as an id; only the object form can choose by
        // tag or name. Each form ends in one object or fails the request, so callers need no null
        // check.
        const json* sel = a.find(key);
        if (!sel) a.missing(quote(key));
        if (sel->is_string()) return byPath(sel->get<std::string>());
        if (sel->is_number_integer()) return byId(*sel);
        if (!sel->is_object())
            a.bad(key,
                  "an object path, an object id or {\"tag\"|\"name\"|\"path\"|\"id\": ..., "
                  "\"index\": n}");
        // The nested Args carries the request's name and the key in its own name, so that messages
        // about a bad selector say where it stood.
        const Args s(*sel, a.cmd() + " " + std::string(key),
                     {"tag", "name", "path", "id", "index", "templates"}, Args::Level::Nested);
        const std::string_view by = s.oneOf({"tag", "name", "path", "id"});
        if (by == "path") return byPath(s.requiredString("path"));
        if (by == "id") return byId(*s.find("id"));
        // Paths and ids have returned by now, so "index" matters only for tags and names, where
        // several objects can match. Without it the first match is taken.
        const int64_t index =
            s.integer("index", 0, std::numeric_limits<int32_t>::max()).value_or(0);
        const std::string value = s.requiredString(by);
        const std::vector<ObjectRef> found =
            by == "tag" ? world.scene().findAllWithTag(value)
                        : named(value, s.boolean("templates").value_or(false));
        const std::string what =
            by == "tag" ? "active objects tagged " + quote(value) : "objects named " + quote(value);
        // Indexes count from 0: with two matches, 0 and 1 are valid and 2 is refused with the
        // number found. An empty result gets its own message, since no index would help there.
        if (static_cast<size_t>(index) >= found.size())
            fail(found.empty() ? "no " + what
                               : "index " + std::to_string(index) + " is out of range: " +
                                     std::to_string(found.size()) + " " + what);
        return *found[static_cast<size_t>(index)];
    }

    Object& byPath(const std::string& path) const {
        if (path.empty()) fail("an object path must not be empty");
        if (ObjectRef r = atPath(path)) return *r;
        fail("no object at path " + quote(path));
    }

    // The JSON parser stores an integer without a minus sign as unsigned, so -1 or a string is
    // never looked up and fails with the same message as an unknown id.
    Object& byId(const json& id) const {
        const ObjectRef r =
            id.is_number_unsigned() ? world.scene().objectById(id.get<uint64_t>()) : ObjectRef();
        if (!r) fail("no object with id " + shown(id));
        return *r;
    }

    // For requests that cannot go on without a camera; screenOf asks the world directly instead,
    // because there a missing camera is a valid result.
    Camera& camera() const {
        Camera* c = world.mainCamera();
        if (!c) fail("the scene has no active camera");
        return *c;
    }

    // Screen point of an object: the centre of a widget's rect, else its world position seen by
    // the main camera (x, y in pixels from the bottom-left, depth in front of the camera).
    std::optional<Vec3> screenOf(const Object& o) const {
        // Widgets are tested first, so they have a screen point even in a scene without a camera.
        // Their depth of 0 also passes the pointer request's test for points behind the camera.
        if (o.get<UiRect>()) {
            const ScreenRect r = screenRectOf(o, world.screenSize());
            return Vec3((r.min + r.max) * 0.5f, 0.0f);
        }
        if (Camera* c = world.mainCamera())
            return c->worldToScreen(o.position(), world.screenSize());
        return std::nullopt;
    }

    json describe(const Object& o) const {
        json d{{"id", o.id()},
               {"name", o.name()},
               {"path", pathText(o)},
               {"tag", o.tag()},
               {"layer", o.layer()},
               {"active", o.activeInHierarchy()},
               {"activeSelf", o.activeSelf()},
               {"position", vec<3>(o.position())},
               {"rotation", vec<3>(o.eulerAngles())},
               {"scale", vec<3>(o.lossyScale())},
               {"parent", o.parent() ? json(pathText(*o.parent())) : json(nullptr)},
               {"children", o.childCount()},
               {"components", componentNames(o)}};
        // Null when the object has no UiRect and the scene has no main camera. A point behind the
        // camera is still answered, and its negative depth tells it apart.
        const std::optional<Vec3> s = screenOf(o);
        d["screen"] = s ? vec<3>(*s) : json(nullptr);
        if (o.get<UiRect>()) {
            const ScreenRect r = screenRectOf(o, world.screenSize());
            // The order is left, bottom, right, top in pixels; objects without a UiRect have no
            // "rect" key at all.
            d["rect"] = {shortest(r.min.x), shortest(r.min.y), shortest(r.max.x),
                         shortest(r.max.y)};
        }
        return d;
    }

    // The component named by "component", or else the only one on the object that `fits`.
    Component& component(const Args& a, Object& o, const std::function<bool(const TypeInfo&)>& fits,
                         const std::string& what) const {
        // A component asked for by name is returned without consulting `fits`, so a caller that
        // needs a certain field or operation must check for it again afterwards.
        if (auto name = a.string("component")) {
            const TypeInfo* type = world.types().find(*name);
            if (!type) fail("unknown component type " + quote(*name));
            if (Component* c = o.get(*type)) return *c;
            fail("object " + quote(pathText(o)) + " has no " + *name +
                 " component (it has: " + joined(componentNames(o)) + ")");
        }
        Component* only = nullptr;
        for (Component* c : o.components()) {
            if (c->destroyRequested() || !fits(c->type())) continue;
            // Only components of different types make the choice ambiguous. Types are compared by
            // the address of their TypeInfo, and of several components of one type the first in
            // the object's list is taken.
            if (only && &only->type() != &c->type())
                fail("several components of object " + quote(pathText(o)) + " have " + what +
                     ": give \"component\"");
            if (!only) only = c;
        }
        if (!only)
            fail("no component of object " + quote(pathText(o)) + " has " + what +
                 " (it has: " + joined(componentNames(o)) + ")");
        return *only;
    }

    // ---- requests ----

    json find(const Args& a) const {
        // The branches differ when nothing matches: "tag", "name" and "path" answer an empty list,
        // while "object" and "children" go through select, which fails the request.
        const std::string_view by = a.oneOf({"tag", "name", "path", "object", "children"});
        std::vector<ObjectRef> found;
        if (by == "tag") {
            found = world.scene().findAllWithTag(a.requiredString("tag"));
        } else if (by == "name") {
            found = named(a.requiredString("name"), a.boolean("templates").value_or(false));
        } else if (by == "path") {
            if (ObjectRef r = atPath(a.requiredString("path"))) found.push_back(r);
        } else if (by == "object") {
            found.push_back(select(a, "object").ref());
        } else {
            const Object& parent = select(a, "children");
            found = parent.children();
        }
        json objects = json::array();
        // A reference that no longer leads to an object is skipped, since describe needs a live
        // one.
        for (const ObjectRef& r : found)
            if (r) objects.push_back(describe(*r));
        return {{"objects", std::move(objects)}};
    }

    json get(const Args& a) const {
        Object& o = select(a, "object");
        const std::optional<std::string> field = a.string("field");
        if (!field) {
            if (!a.has("component")) a.missing("\"component\" when no \"field\" is given");
            // The null predicate depends on the check above: with "component" given, the lookup
            // goes by name and does not call `fits`.
            const Component& c = component(a, o, nullptr, "");
            json fields = json::object();
            for (const Field& f : c.type().fields) fields[f.name] = fieldAnswer(c, f);
            return {{"fields", std::move(fields)}};
        }
        // The part before the first dot or bracket names the field itself: "items[2].x" gives
        // "items". With neither in the path, find_first_of returns npos and substr keeps the whole
        // text.
        const std::string base = field->substr(0, field->find_first_of(".["));
        const Component& c = component(
            a, o, [&](const TypeInfo& t) { return t.findField(base) != nullptr; },
            "a field " + quote(base));
        // Checked as a whole first, for its messages; then read with answer paths.
        if (FieldJson v = fieldToJson(c, *field); !v) fail(v.error);
        // Reads the whole top-level field and dereferences findField unchecked, which relies on
        // the check above having ended the request for a component without that field.
        const json whole = fieldAnswer(c, *c.type().findField(base));
        // Only the rest of the path is left to follow: for "items[2].x" that is "[2].x", and for a
        // plain field name it is empty.
        return {{"value", partOf(whole, std::string_view(*field).substr(base.size()))}};
    }

    json ui(const Args& a) const {
        Object& o = select(a, "object");
        json out = json::object();
        // The tests are independent, so an object with several of these components gets all their
        // values in one answer.
        if (const Text* t = o.get<Text>()) out["text"] = t->text;
        if (const WorldText* t = o.get<WorldText>()) out["worldText"] = t->text;
        if (const Slider* s = o.get<Slider>())
            out["slider"] = {{"value", shortest(s->value())},
                             {"min", shortest(s->minValue)},
                             {"max", shortest(s->maxValue)}};
        if (const Image* i = o.get<Image>()) out["fillAmount"] = shortest(i->fillAmount);
        if (const Button* b = o.get<Button>()) out["interactable"] = b->interactable;
        if (out.empty())
            fail("object " + quote(pathText(o)) +
                 " has no Text, WorldText, Slider, Image or Button (it has: " +
                 joined(componentNames(o)) + ")");
        // Added after the emptiness test; set any earlier, it would keep `out` from ever being
        // empty and hide the error.
        out["active"] = o.activeInHierarchy();
        return out;
    }

    json call(const Args& a) const {
        Object& o = select(a, "object");
        const std::string op = a.requiredString("op");
        Component& c = component(
            a, o, [&](const TypeInfo& t) { return t.findOperation(op) != nullptr; },
            "an operation " + quote(op));
        // Needed when "component" was given, because the lookup by name does not test for the
        // operation. The message lists the operations the type does have.
        if (!c.type().findOperation(op)) {
            std::vector<std::string> ops;
            for (const Operation& p : c.type().operations) ops.push_back(p.name);
            fail(c.type().name + " has no operation " + quote(op) + " (operations: " + joined(ops) +
                 ")");
        }
        c.call(op);
        return {{"component", c.type().name}, {"object", pathText(o)}};
    }

    // Runs the button's own click at once and queues no pointer event, so no screen position or
    // camera is involved and the result is known before the answer is written.
    json click(const Args& a) const {
        Object& o = select(a, "object");
        Button* b = o.get<Button>();
        if (!b)
            fail("object " + quote(pathText(o)) +
                 " has no Button (it has: " + joined(componentNames(o)) + ")");
        if (!b->click())
            fail("button " + quote(pathText(o)) +
                 " did not click: it is inactive, not interactable or has no target operation (see "
                 "the log)");
        return {{"object", pathText(o)}, {"operation", b->operation}};
    }

    json pointer(const Args& a) const {
        const std::string action = a.requiredString("action");
        using K = InputEvent::Kind;
        K kind;
        if (action == "down")
            kind = K::PointerDown;
        else if (action == "move")
            kind = K::PointerMove;
        else if (action == "up")
            kind = K::PointerUp;
        else
            a.bad("action", "\"down\", \"move\" or \"up\"");
        // Starts from where the last pointer request left it, so an "up" without a place releases
        // the pointer there.
        Vec2 at = driver.pointer_;
        const bool placed = a.has("at") || a.has("world") || a.has("object");
        // "down" and "move" must say where; for "up" the place is optional, but one that is given
        // is used.
        if (placed || kind != K::PointerUp) {
            const std::string_view by = a.oneOf({"at", "world", "object"});
            if (by == "at") {
                at = *a.vector<2>("at");
            } else {
                const Vec3 s = by == "world" ? camera().worldToScreen(*a.vector<3>("world"),
                                                                      world.screenSize())
                                             : screenOfSelected(a);
                // Written as a negated comparison so that a NaN depth is refused along with the
                // negative ones.
                if (!(s.z >= 0.0f)) fail(a.cmd() + ": the point is behind the camera");
                at = Vec2(s);
            }
        }
        InputEvent e;
        e.kind = kind;
        e.position = at;
        world.input().push(e);
        // Stored after all the checks, so a request that fails leaves the last position as it was.
        driver.pointer_ = at;
        return {{"screen", vec<2>(at)}};
    }

    Vec3 screenOfSelected(const Args& a) const {
        const Object& o = select(a, "object");
        if (auto s = screenOf(o)) return *s;
        fail("object " + quote(pathText(o)) +
             " has no screen point: the scene has no active camera");
    }

    json key(const Args& a) const {
        const std::string action = a.requiredString("action");
        const std::string name = a.requiredString("key");
        // Checked before anything is pushed, so a misspelt action queues no event.
        if (action != "down" && action != "up" && action != "press")
            a.bad("action", "\"down\", \"up\" or \"press\"");
        using K = InputEvent::Kind;
        // "press" passes both tests and queues the down before the up, in one request with no
        // frame between them.
        if (action != "up") world.input().push(InputEvent{K::KeyDown, {}, name});
        if (action != "down") world.input().push(InputEvent{K::KeyUp, {}, name});
        return json::object();
    }

    json advance(const Args& a) const {
        const float maxDt = world.stepper().maxDelta;
        // The lower limit keeps the division by dt further down meaningful; the upper one is the
        // longest frame the stepper accepts as its maxDelta.
        const double dt = a.number("dt", 1e-6, maxDt).value_or(1.0 / 60.0);
        const auto frames = a.integer("frames", 0, kMaxFramesPerRequest);
        const auto seconds = a.number("seconds", 0.0, 86400.0);
        if (frames && seconds) fail("advance: give \"frames\" or \"seconds\", not both");
        // The frame hook replaces world.frame, so it has to advance the world itself: the loop
        // over seconds ends only when game time has moved on far enough.
        const auto step = [&] {
            if (driver.hooks_.frame)
                driver.hooks_.frame(static_cast<float>(dt));
            else
                world.frame(static_cast<float>(dt));
        };
        int64_t ran = 0;
        if (seconds) {
            // Estimated before the first frame runs, so a request that is too long changes
            // nothing. At the default dt, 16,666 seconds is about 999,960 frames and passes, while
            // 16,667 is about 1,000,020 and is refused.
            if (*seconds / dt > static_cast<double>(kMaxFramesPerRequest))
                fail("advance: " + dumped(*seconds) + " s at a frame time of " + dumped(dt) +
                     " s is more than " + std::to_string(kMaxFramesPerRequest) + " frames");
            // The nanosecond taken off keeps a tiny rounding shortfall in the summed frame times
            // from costing one more frame. From time 10, 2 seconds ends at 11.999999999; 0 seconds
            // runs no frame.
            const double end = world.time().time + *seconds - 1e-9;
            for (; world.time().time < end; ++ran) step();
        } else {
            // One frame when neither length is given. A count of 0 is allowed and simply answers
            // the present frame number and time.
            for (const int64_t n = frames.value_or(1); ran < n; ++ran) step();
        }
        return {{"frames", ran}, {"frame", world.time().frameCount}, {"time", world.time().time}};
    }

    json store(const Args& a) const {
        SettingsStore& s = world.store();
        const auto keyOk = [](const std::string& k) {
            return !k.empty() && k.size() <= SettingsStore::kMaxKeyBytes;
        };
        const std::string keys =
            "non-empty keys of at most " + std::to_string(SettingsStore::kMaxKeyBytes) + " bytes";
        json out = json::object();
        if (const json* set = a.find("set")) {
            if (!set->is_object()) a.bad("set", "an object of keys and integers");
            // Unsigned values are tested in their own type first: 18446744073709551615 read as
            // int64_t would turn into -1 and pass the range test.
            const auto isInt32 = [](const json& v) {
                if (v.is_number_unsigned())
                    return v.get<uint64_t>() <= std::numeric_limits<int32_t>::max();
                return v.is_number_integer() &&
                       v.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                       v.get<int64_t>() <= std::numeric_limits<int32_t>::max();
            };
            // All checked before any is written, so that a bad request changes nothing.
            std::vector<std::pair<std::string, int>> values;
            for (const auto& [k, v] : set->items()) {
                if (!keyOk(k) || !isInt32(v))
                    a.bad("set", "an object of " + keys + " and 32-bit integers");
                values.emplace_back(k, v.get<int>());
            }
            // One commit for the whole request; "saved" is false when it is not on disk (yet).
            out["saved"] = s.setInts(values);
        }
        if (auto key = a.string("key")) {
            if (!keyOk(*key)) a.bad("key", keys);
            // An absent key reads as 0, and "present" is what tells it from a stored 0.
            out["value"] = s.getInt(*key, 0);
            out["present"] = s.hasKey(*key);
            return out;
        }
        // Without "key" the answer holds the whole store, also after a request that only sets
        // values.
        json values = json::object();
        for (const auto& [k, v] : s.all()) values[k] = v;
        out["values"] = std::move(values);
        return out;
    }

    // Shared by the log, analytics and haptics requests. A caller passes back the "next" of its
    // last answer to get only what came later; without "since" it starts from cursor 0.
    size_t since(const Args& a) const {
        return static_cast<size_t>(
            a.integer("since", 0, std::numeric_limits<int64_t>::max()).value_or(0));
    }

    json log(const Args& a) const {
        size_t next = 0;
        // The order of the two pairs matters: a braced list is evaluated from left to right, so
        // `next` is filled by the call before it is copied into the answer. Swapped, it would
        // always answer 0.
        return {{"lines", world.log().since(since(a), &next)}, {"next", next}};
    }

    json analytics(const Args& a) const {
        const RecordingAnalytics* r = analyticsRecord(world);
        // The record is there only when this run's analytics are of the recording kind; failing
        // keeps that apart from a run in which no event was sent.
        if (!r) fail("analytics events are not recorded in this run");
        size_t next = 0;
        json events = json::array();
        for (const AnalyticsEvent& e : r->since(since(a), &next)) {
            json j{{"name", e.name}, {"level", e.level}};
            // Only this event answers "completed" and "score"; the others show just their name and
            // level.
            if (e.name == "game_finished") {
                j["completed"] = e.completed;
                j["score"] = e.score;
            }
            events.push_back(std::move(j));
        }
        return {{"events", std::move(events)}, {"next", next}};
    }

    json haptics(const Args& a) const {
        const RecordingHaptics* r = hapticsRecord(world);
        // As with analytics, a run without a recorder is an error and not an empty list.
        if (!r) fail("haptic presets are not recorded in this run");
        size_t next = 0;
        json played = json::array();
        for (HapticType t : r->since(since(a), &next)) played.push_back(hapticName(t));
        return {{"played", std::move(played)}, {"next", next}};
    }

    json screenshot(const Args& a) const {
        const std::string path = a.requiredString("path");
        if (!driver.hooks_.screenshot) fail("no renderer in headless mode");
        // The hook returns an error text, and an empty one means that the picture was written.
        if (std::string error = driver.hooks_.screenshot(path); !error.empty()) fail(error);
        return {{"path", path}};
    }

    json info(const Args&) const {
        const Time& t = world.time();
        const Input& in = world.input();
        const SettingsStore& s = world.store();
        // Banners only: the full texts hold paths and times, which answers never do.
        json warnings = json::array();
        for (const Warning& w : world.log().warnings()) warnings.push_back(w.banner);
        const json store{{"persistent", s.persistent()},
                         {"pending", s.pendingWrites()},
                         {"problem", s.problem()}};
        // "camera" tells a caller in advance whether world points can be turned into screen
        // points, since those requests fail without a main camera.
        return {
            {"protocol", 1},
            {"frame", t.frameCount},
            {"time", t.time},
            {"fixedDeltaTime", shortest(t.fixedDeltaTime)},
            {"screen", vec<2>(world.screenSize())},
            {"camera", world.mainCamera() != nullptr},
            {"objects", world.scene().objectCount()},
            {"pointer", {{"held", in.pointerHeld()}, {"position", vec<2>(in.pointerPosition())}}},
            {"store", store},
            {"warnings", std::move(warnings)}};
    }

    json types(const Args& a) const {
        const auto name = a.string("type");
        // Without "type" only the names are listed; the caller then asks for one type at a time to
        // get its fields and operations.
        if (!name) return {{"types", world.types().names()}};
        const TypeInfo* t = world.types().find(*name);
        if (!t) fail("unknown component type " + quote(*name));
        json fields = json::array();
        for (const Field& f : t->fields)
            fields.push_back({{"name", f.name}, {"type", describeType(f.type, world)}});
        std::vector<std::string> ops;
        for (const Operation& o : t->operations) ops.push_back(o.name);
        return {{"type", t->name}, {"fields", std::move(fields)}, {"operations", ops}};
    }

    json quit(const Args&) const {
        // Only sets the flag, so this request still gets its answer; serveLines sees the flag
        // before it reads another line.
        driver.quit_ = true;
        return json::object();
    }
};

namespace {

// The views point at string literals in the table below and so stay valid for the whole run.
struct Request {
    std::string_view name;
    std::vector<std::string_view> keys;
    json (DriverRequests::*serve)(const Args&) const;
};

// The one table of requests: name, the keys it takes besides "cmd" and "id", its handler.
const std::vector<Request>& requests() {
    // Built on the first call and kept. A new request needs a row here as well as its handler, and
    // the order of the rows is the order in which the unknown-request message lists them.
    static const std::vector<Request> table = {
        {"advance", {"frames", "seconds", "dt"}, &DriverRequests::advance},
        {"analytics", {"since"}, &DriverRequests::analytics},
        {"call", {"object", "component", "op"}, &DriverRequests::call},
        {"click", {"object"}, &DriverRequests::click},
        {"find", {"tag", "name", "path", "object", "children", "templates"}, &DriverRequests::find},
        {"get", {"object", "component", "field"}, &DriverRequests::get},
        {"haptics", {"since"}, &DriverRequests::haptics},
        {"info", {}, &DriverRequests::info},
        {"key", {"action", "key"}, &DriverRequests::key},
        {"log", {"since"}, &DriverRequests::log},
        {"pointer", {"action", "at", "world", "object"}, &DriverRequests::pointer},
        {"quit", {}, &DriverRequests::quit},
        {"screenshot", {"path"}, &DriverRequests::screenshot},
        {"store", {"key", "set"}, &DriverRequests::store},
        {"types", {"type"}, &DriverRequests::types},
        {"ui", {"object"}, &DriverRequests::ui},
    };
    return table;
}

// Taking off the carriage return too lets input with CRLF line ends work, and a line of blanks
// becomes empty, which serve leaves unanswered.
std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// How deeply the brackets of a JSON text nest, counting those outside strings only; the scan stops
// as soon as `limit` is passed.
size_t nestingDepth(std::string_view text, size_t limit) {
    size_t depth = 0, deepest = 0;
    bool inString = false;
    // With a limit of 64 the scan ends just after the 65th open bracket, so the result is at most
    // one more than the limit; a text of exactly 64 levels is still accepted.
    for (size_t i = 0; i < text.size() && deepest <= limit; ++i) {
        const char c = text[i];
        if (inString) {
            // Steps over the escaped character, so that an escaped quote does not end the string
            // and expose the brackets after it to the count.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Siblings do not add up, as only the deepest point counts: [[],[]] gives 2 and
            // [{"a":[]}] gives 3.
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closing bracket with no open one is ignored, because the unsigned depth would wrap
            // around; judging whether the text is valid JSON is left to the parser.
            --depth;
        }
    }
    return deepest;
}

// nlohmann's message without its "[json.exception.parse_error.101] " prefix.
std::string parseMessage(const std::exception& e) {
    std::string m = e.what();
    if (m.starts_with("[json.exception.")) {
        // A message without the expected prefix or its closing bracket is passed on unchanged.
        const size_t close = m.find("] ");
        if (close != std::string::npos) m.erase(0, close + 2);
    }
    return m;
}

}  // namespace

Driver::Driver(World& world, DriverHooks hooks) : world_(world), hooks_(std::move(hooks)) {}

// Returns one answer without its line end, or an empty string for a blank line. Errors derived
// from std::exception become an "error" answer here, so a bad request does not end the session.
std::string Driver::serve(std::string_view line) {
    line = trimmed(line);
    if (line.empty()) return {};
    json answer;
    // Declared outside the try block so that an error answer can carry the id as well, provided
    // the failure came after it was read.
    json id;
    // Needed because an id of null is allowed and would otherwise look the same as no id.
    bool echoId = false;
    try {
        json request;
        // Must come before the parse: a text nested too deeply is turned away before a JSON tree
        // is built from it.
        if (nestingDepth(line, kMaxRequestDepth) > kMaxRequestDepth)
            fail("malformed request line: nested deeper than " + std::to_string(kMaxRequestDepth) +
                 " levels");
        try {
            request = json::parse(line);
        } catch (const json::exception& e) {
            fail("malformed request line: " + parseMessage(e));
        }
        if (!request.is_object())
            fail("a request is a JSON object such as {\"cmd\": \"info\"}, got " + shown(request));
        // Read before "cmd" is examined, so that even an unknown request is answered with its id.
        if (const auto it = request.find("id"); it != request.end()) {
            if (!it->is_string() && !it->is_number() && !it->is_null())
                fail("\"id\" must be a string, a number or null, got " + shown(*it));
            id = *it;
            echoId = true;
        }
        const auto cmd = request.find("cmd");
        if (cmd == request.end() || !cmd->is_string())
            fail("a request needs \"cmd\", a string naming the request");
        const std::string& name = cmd->get_ref<const std::string&>();
        const auto& table = requests();
        const auto it = std::find_if(table.begin(), table.end(),
                                     [&](const Request& r) { return r.name == name; });
        if (it == table.end()) {
            std::vector<std::string> names;
            for (const Request& r : table) names.emplace_back(r.name);
            fail("unknown request " + quote(name) + " (requests: " + joined(names) + ")");
        }
        const Args args(request, it->name, it->keys);
        const DriverRequests r{*this, world_};
        answer = (r.*(it->serve))(args);
        // Reached only when the handler has returned, so a failed request has "error" and no "ok",
        // and it is not reported to changed_ below. Handlers must return an object, or the key
        // could not be added.
        answer["ok"] = true;
        // What changes the game other than by input or frames, for a session recording.
        if (changed_ &&
            (name == "click" || name == "call" || (name == "store" && request.contains("set"))))
            changed_(line);
    } catch (const RequestError& e) {
        // Replaces whatever `answer` held, so no part of a result is sent along with an error.
        answer = {{"error", e.message}};
    } catch (const std::exception& e) {
        // The game threw while serving (a frame, an operation): the answer says so, the game goes
        // on.
        answer = {{"error", std::string("request failed: ") + e.what()}};
    }
    // Set last, after both the success and the error paths, because each of them assigns `answer`
    // anew.
    if (echoId) answer["id"] = id;
    return dumped(answer);
}

// Runs until a quit request, the end of the input, a read error or a failed write. Requests are
// served strictly one after another, each answered before the next line is read.
void serveLines(Driver& driver, std::FILE* in, std::FILE* out) {
    std::string line;
    while (!driver.quitRequested()) {
        line.clear();
        bool tooLong = false;
        // Tells the end of the input from a last line without a line end, which is still served.
        bool any = false;
        int c;
        // The unlocked read saves a lock for each character, so no other thread may use `in` while
        // this loop runs.
        while ((c = getc_unlocked(in)) != EOF) {
            any = true;
            if (c == '\n') break;
            // Bytes past the limit are read but not kept, which bounds the memory and still leaves
            // the stream at the start of the next line. A line of exactly the limit is served.
            if (line.size() < Driver::kMaxLineBytes)
                line.push_back(static_cast<char>(c));
            else
                tooLong = true;
        }
        // A read that fails (interrupted by a stop signal) ends the session; a line it cut is
        // not served.
        if (!any || (c == EOF && std::ferror(in))) break;
        // A line that was too long is never parsed, so its answer cannot carry the request's id.
        const std::string answer =
            tooLong ? dumped(json{{"error", "request line longer than " +
                                                std::to_string(Driver::kMaxLineBytes) +
                                                " bytes; skipped"}})
                    : driver.serve(line);
        // Blank lines get no answer, so a caller must not wait for one after sending them.
        if (answer.empty()) continue;
        // Flushed after each answer, because a caller that waits for it before sending its next
        // request would otherwise stall on a buffered line.
        if (std::fwrite(answer.data(), 1, answer.size(), out) != answer.size() ||
            std::fputc('\n', out) == EOF || std::fflush(out) != 0)
            break;  // the reader has gone
    }
}

}  // namespace th
