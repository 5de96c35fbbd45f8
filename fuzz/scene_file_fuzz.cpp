// Feeds any bytes to the scene loader. It must load or reject them without a crash, a leak or
// undefined behaviour, and a rejected input must leave the scene as it was. What loads is written
// back to JSON and its templates are copied, so those paths see the loaded values too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"

namespace {

enum class Kind { A, B, C };
std::vector<std::string> enumNames(Kind) {
    return {"A", "B", "C"};
}

struct Item {
    int count = 0;
    float weight = 1.0f;
    std::vector<th::ObjectRef> refs;
    static void describe(th::RecordBuilder<Item>& r) {
        r.field("count", &Item::count).field("weight", &Item::weight).field("refs", &Item::refs);
    }
};

struct Group {
    std::string name;
    Item item;
    std::vector<Item> items;
    static void describe(th::RecordBuilder<Group>& r) {
        r.field("name", &Group::name).field("item", &Group::item).field("items", &Group::items);
    }
};

// One field of every kind.
class Fuzz : public th::ComponentOf<Fuzz> {
  public:
    bool b = false;
    int i = 0;
    float f = 0.0f;
    std::string s;
    th::Vec2 v2{0.0f};
    th::Vec3 v3{0.0f};
    th::Vec4 v4{0.0f};
    Kind kind = Kind::A;
    th::ObjectRef obj;
    th::Ref<Fuzz> self;
    th::ComponentRef any;
    std::vector<th::Ref<Fuzz>> peers;
    std::vector<std::string> words;
    std::vector<Group> groups;
    Group group;
    static const th::TypeInfo& Type() {
        static const th::TypeInfo t = th::makeTypeInfo<Fuzz>("Fuzz");
        return t;
    }
    static void describe(th::TypeBuilder<Fuzz>& t) {
        t.field("b", &Fuzz::b)
            .field("i", &Fuzz::i)
            .field("f", &Fuzz::f)
            .field("s", &Fuzz::s)
            .field("v2", &Fuzz::v2)
            .field("v3", &Fuzz::v3)
            .field("v4", &Fuzz::v4)
            .field("kind", &Fuzz::kind)
            .field("obj", &Fuzz::obj)
            .field("self", &Fuzz::self)
            .field("any", &Fuzz::any)
            .field("peers", &Fuzz::peers)
            .field("words", &Fuzz::words)
            .field("groups", &Fuzz::groups)
            .field("group", &Fuzz::group);
    }
};

}  // namespace

// One world for every input (making one per input would dominate the run time); each input
// starts from an empty scene.
th::World& fuzzWorld() {
    static th::World* world = [] {
        auto* w = new th::World();
        w->log().capacity = 8;
        w->types().add(Fuzz::Type());
        return w;
    }();
    return *world;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    th::World& world = fuzzWorld();
    th::Scene& scene = world.scene();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Includes resolve next to the assets, so the seeds' includes can be followed.
    if (!th::loadSceneFromString(world, text, TENHEAP_ASSETS_DIR "/scenes/fuzz_input.json")) {
        if (scene.objectCount() != 0) __builtin_trap();
        return 0;
    }
    std::vector<th::ObjectRef> templates;
    scene.visit(
        [&](th::Object& o) {
            for (const th::Component* c : o.components()) (void)th::fieldsToJson(*c).dump();
            if (o.isTemplate() && !o.parent()) templates.push_back(o.ref());
        },
        true);
    for (const th::ObjectRef& t : templates)
        if (th::ObjectRef copy = scene.instantiate(t))
            for (const th::Component* c : copy->components()) (void)th::fieldsToJson(*c).dump();
    const std::vector<th::ObjectRef> roots = scene.roots();
    for (const th::ObjectRef& r : roots) scene.destroyImmediate(r);
    scene.endOfFrame();
    return 0;
}
