/*
 * Loads small scenes written as JSON into a World and checks the objects, field values, references
 * and log messages that result. Two component types and two record types defined here supply the
 * fields, and the fixture registers the components before a test loads anything. Most cases pass
 * text straight to the loader through the fixture, while the include cases write real files and
 * links to a temporary folder. Successful loads are checked through the scene and by turning
 * fields back into JSON; failed ones must log a single line and leave the object count unchanged.
 */
#include "platform/scenefile/scene_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "platform/visual/mesh_renderer.h"
#include "platform/world/world.h"

using namespace th;
using nlohmann::json;

namespace {

// The names from enumNames stand in the order of the enumerators, so position 2 is Star. A new
// enumerator needs its name at the same position.
enum class Shape { Round, Square, Star };
// The unnamed parameter carries no value that is used; its type alone picks this overload for
// Shape.
std::vector<std::string> enumNames(Shape) {
    return {"Round", "Square", "Star"};
}

// A small component that references can point at. Its id tells instances apart: scene() gives
// Board 3 and Slot 4.
class Marker : public ComponentOf<Marker> {
  public:
    int id = 0;
    // The function-local static is built on the first call and shared by later ones, so the type
    // has a single TypeInfo however often it is asked for.
    static const TypeInfo& Type() {
        static const TypeInfo t = makeTypeInfo<Marker>("Marker");
        return t;
    }
    static void describe(TypeBuilder<Marker>& t) { t.field("id", &Marker::id); }
};

// Both defaults show up in expected JSON when a field is left out. 0.75 is exact in binary, so it
// compares equal after passing through float and double.
struct Reward {
    int coins = 0;
    float chance = 0.75f;
    static void describe(RecordBuilder<Reward>& r) {
        r.field("coins", &Reward::coins).field("chance", &Reward::chance);
    }
};

// Nests a list of records, a single record and an object reference inside one record, so that
// paths such as levels[1].rewards[0].coins and references deep inside lists can be tested.
struct Level {
    std::string name;
    float time = 60.0f;
    std::vector<Reward> rewards;
    Reward bonus;
    ObjectRef spawn;
    static void describe(RecordBuilder<Level>& r) {
        r.field("name", &Level::name)
            .field("time", &Level::time)
            .field("rewards", &Level::rewards)
            .field("bonus", &Level::bonus)
            .field("spawn", &Level::spawn);
    }
};

// Holds one field of every kind the scene file knows.
class Everything : public ComponentOf<Everything> {
  public:
    bool b = false;
    // The defaults from here on differ from zero where that helps to tell a field that was left
    // alone from one that was overwritten with nothing.
    int i = 42;
    float f = 1.0f;
    std::string s = "default";
    Vec2 v2{0.0f};
    Vec3 v3{0.0f};
    Vec4 v4{0.0f};
    Shape shape = Shape::Round;
    ObjectRef obj;
    // The field type fixes the component type, so a reference here may name just the object. The
    // untyped reference below has to spell it out, as in "Board/Slot:Marker".
    Ref<Marker> marker;
    ComponentRef any;
    std::vector<ObjectRef> objs;
    std::vector<Ref<Marker>> markers;
    std::vector<int> ints;
    std::vector<Level> levels;
    Level main;
    static const TypeInfo& Type() {
        static const TypeInfo t = makeTypeInfo<Everything>("Everything");
        return t;
    }
    // The order of these calls matters to the tests: the message for an unknown field is expected
    // to list them as "b, i, f".
    static void describe(TypeBuilder<Everything>& t) {
        t.field("b", &Everything::b)
            .field("i", &Everything::i)
            .field("f", &Everything::f)
            .field("s", &Everything::s)
            .field("v2", &Everything::v2)
            .field("v3", &Everything::v3)
            .field("v4", &Everything::v4)
            .field("shape", &Everything::shape)
            .field("obj", &Everything::obj)
            .field("marker", &Everything::marker)
            .field("any", &Everything::any)
            .field("objs", &Everything::objs)
            .field("markers", &Everything::markers)
            .field("ints", &Everything::ints)
            .field("levels", &Everything::levels)
            .field("main", &Everything::main);
    }
};

// GoogleTest builds a new fixture for each test, so a scene, a log or a registered type never
// carries over from one test to the next.
class SceneFileTest : public ::testing::Test {
  protected:
    // The types must be known before a load, because the scene text names components by type name
    // and an unknown name makes the load fail.
    SceneFileTest() {
        world.types().add(Marker::Type());
        world.types().add(Everything::Type());
    }
    // The last argument is the name that messages start with; the bad input test relies on it
    // being "test.json".
    bool load(const std::string& text) { return loadSceneFromString(world, text, "test.json"); }
    ObjectRef find(std::string_view path) { return world.scene().findByPath(path); }
    // Returns a reference, so there is nothing to hand back when the object or component is
    // missing. The throw ends the test at that point instead of letting it go on with a null
    // pointer.
    Everything& everything(std::string_view path) {
        ObjectRef o = find(path);
        EXPECT_TRUE(o) << path;
        Everything* e = o ? o->get<Everything>() : nullptr;
        if (!e) throw std::runtime_error("no Everything on " + std::string(path));
        return *e;
    }

    World world;
};

// Board (with a Marker, the given Everything fields and a Slot child), a template Piece/Digit,
// and whatever objects the case adds.
std::string scene(const std::string& everythingFields, const std::string& more = "") {
    // The first argument must be a whole JSON object with its braces. The second is pasted after
    // Board and so must begin with a comma: ", {"name": "X"}" makes X objects[1].
    return R"({"objects": [
        {"name": "Board", "components": {"Marker": {"id": 3}, "Everything": )" +
           everythingFields + R"(},
         "children": [{"name": "Slot", "components": {"Marker": {"id": 4}}}]})" +
           more + R"(],
      "templates": [{"name": "Piece", "children": [{"name": "Digit"}]}]})";
}

}  // namespace

TEST_F(SceneFileTest, EveryFieldKindRoundTripsThroughJson) {
    // Mixes full paths, relative paths, "#self", a null and a template reference, and leaves out
    // some record fields, so that the written form has something to normalise and fill in.
    const std::string authored = R"({
        "b": true, "i": -7, "f": 0.1, "s": "h\u00e9llo \"q\"", "v2": [1, 2], "v3": [1.5, -2, 3], "v4": [0, 0.5, 1, 1],
        "shape": "Star", "obj": "Board/Slot", "marker": "./Slot", "any": "Board/Slot:Marker",
        "objs": ["Board", null, "template:Piece/Digit"], "markers": ["Board/Slot:Marker", "#self"], "ints": [1, 2, 3],
        "levels": [{"name": "L1", "time": 30, "rewards": [{"coins": 5, "chance": 0.5}], "bonus": {"coins": 1},
                    "spawn": "./Slot"}],
        "main": {"name": "M", "bonus": {"coins": 9, "chance": 1}}
    })";
    ASSERT_TRUE(load(scene(authored))) << world.log().since(0).back();

    Everything& e = everything("Board");
    ObjectRef slot = find("Board/Slot");
    // "./Slot" starts from Board, the object that holds the component, and the field's type
    // selects the Marker on Slot.
    EXPECT_EQ(e.marker.get(), slot->get<Marker>());
    EXPECT_EQ(e.any.get(), slot->get<Marker>());
    // "#self" in a list of Marker references means the Marker on the same object, not the
    // Everything that holds the list.
    EXPECT_EQ(e.markers[1].get(), find("Board")->get<Marker>());
    // The null before this entry keeps its place, so the template reference is still at index 2.
    EXPECT_TRUE(e.objs[2]->isTemplate());
    EXPECT_EQ(e.levels[0].spawn, slot);

    // Fields not given keep their defaults (time 60, chance 0.75, no spawn).
    const json expected = json::parse(R"({
        "b": true, "i": -7, "f": 0.1, "s": "h\u00e9llo \"q\"", "v2": [1, 2], "v3": [1.5, -2, 3], "v4": [0, 0.5, 1, 1],
        "shape": "Star", "obj": "Board/Slot", "marker": "Board/Slot:Marker", "any": "Board/Slot:Marker",
        "objs": ["Board", null, "template:Piece/Digit"], "markers": ["Board/Slot:Marker", "Board:Marker"],
        "ints": [1, 2, 3],
        "levels": [{"name": "L1", "time": 30, "rewards": [{"coins": 5, "chance": 0.5}],
                    "bonus": {"coins": 1, "chance": 0.75}, "spawn": "Board/Slot"}],
        "main": {"name": "M", "time": 60, "rewards": [], "bonus": {"coins": 9, "chance": 1}, "spawn": null}
    })");
    // Relative references come out as full paths with a component type where one applies. The 0.1
    // has to be written as the short decimal: the float widened to double is about 0.1000000015
    // and would not equal the parsed 0.1.
    const json written = fieldsToJson(e);
    EXPECT_EQ(written, expected) << written.dump(2);

    // What was written loads back to the same values.
    World again;
    // The fixture registered its types with its own world, so this second one needs them added
    // before it can load the text.
    again.types().add(Marker::Type());
    again.types().add(Everything::Type());
    ASSERT_TRUE(loadSceneFromString(again, scene(written.dump()), "again.json"))
        << again.log().since(0).back();
    // Comparing with the same expected JSON shows that the written form is stable: full paths and
    // filled-in defaults survive another load and write unchanged.
    EXPECT_EQ(fieldsToJson(*again.scene().findByPath("Board")->get<Everything>()), expected);
}

TEST_F(SceneFileTest, ObjectKeysSetTransformTagLayerAndActive) {
    ASSERT_TRUE(load(R"({"objects": [{"name": "A", "tag": "Respawn", "layer": 5, "active": false,
        "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
        "children": [{"name": "B", "position": [0, 1, 0]}]}]})"));
    ObjectRef a = find("A");
    EXPECT_EQ(a->tag(), "Respawn");
    EXPECT_EQ(a->layer(), 5);
    // Checks the object's own flag, which is what the "active" key sets.
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->localPosition(), Vec3(1, 2, 3));
    EXPECT_NEAR(glm::distance(a->forward(), Vec3(1, 0, 0)), 0.0f,
                1e-6f);  // Euler degrees, y turns +z to +x
    EXPECT_EQ(a->localScale(), Vec3(2));
    // B's offset (0, 1, 0) is doubled by A's scale to (0, 2, 0). The turn about y leaves it alone,
    // and adding A's position (1, 2, 3) gives (1, 4, 3).
    EXPECT_NEAR(glm::distance(find("A/B")->position(), Vec3(1, 4, 3)), 0.0f, 1e-5f);
    // A's tag "Respawn" is not passed down to its child.
    EXPECT_EQ(find("A/B")->tag(), "Untagged");
}

TEST_F(SceneFileTest, ReferencesResolveForwardAndRelative) {
    // Every reference here points at an object written after it.
    ASSERT_TRUE(load(R"({"objects": [
        {"name": "First", "components": {"Everything": {
            "obj": "Later/Deep/Deeper", "marker": "Later/Deep", "objs": ["Later", "#self", "./Kid", "./Kid/.."]}},
         "children": [{"name": "Kid", "components": {"Everything": {"obj": "../../Later", "marker": "../../Later/Deep"}}}]},
        {"name": "Later", "components": {"Everything": {"obj": "../First/Kid"}}, "children": [{"name": "Deep", "components": {"Marker": {}},
                                        "children": [{"name": "Deeper"}]}]}]})"))
        << world.log().since(0).back();
    Everything& first = everything("First");
    // Later does not exist yet when First is read in file order, so references can be resolved
    // only once the objects have been created.
    EXPECT_EQ(first.obj, find("Later/Deep/Deeper"));
    EXPECT_EQ(first.marker.get(), find("Later/Deep")->get<Marker>());
    // "#self" gives First, "./Kid" its child, and "./Kid/.." goes down and back up to First again.
    EXPECT_EQ(first.objs, (std::vector<ObjectRef>{find("Later"), find("First"), find("First/Kid"),
                                                  find("First")}));
    Everything& kid = everything("First/Kid");
    // From First/Kid the first ".." reaches First and the second reaches the level above the
    // roots, where Later is then looked up by name.
    EXPECT_EQ(kid.obj, find("Later"));
    EXPECT_EQ(kid.marker.get(), find("Later/Deep")->get<Marker>());
    // Later is itself a root, so a single ".." is enough to reach the level where First is found.
    EXPECT_EQ(everything("Later").obj, find("First/Kid"));
}

TEST_F(SceneFileTest, TemplateCopyKeepsFieldsAndPointsIntoTheCopy) {
    ObjectRef outside = world.scene().create("Outside");  // already in the scene before the load
    ASSERT_TRUE(load(R"({
        "objects": [{"name": "Spawner", "components": {"Everything": {"obj": "template:Piece"}}}],
        "templates": [{"name": "Piece", "position": [0, 0, 5], "components": {
            "Marker": {"id": 8},
            "Everything": {"i": 11, "obj": "./Digit", "marker": "#self", "objs": ["Outside", "template:Piece/Digit"],
                           "levels": [{"spawn": "./Digit"}]}},
          "children": [{"name": "Digit", "components": {"Everything": {"obj": "..", "marker": "..:Marker"}}}]}]})"))
        << world.log().since(0).back();
    // Spawner's field holds the template itself, which gives the test a handle to it without a
    // copy being made.
    ObjectRef tmpl = everything("Spawner").obj;
    ASSERT_TRUE(tmpl);
    EXPECT_TRUE(tmpl->isTemplate());
    // A template sits in the world but must not take part in it, so it counts as inactive until it
    // is instantiated.
    EXPECT_FALSE(tmpl->activeInHierarchy());
    // The load must leave a single Piece, the template; naming it in Spawner's field does not
    // spawn another.
    EXPECT_EQ(world.scene().findByName("Piece").size(), 1u);

    ObjectRef copy = world.scene().instantiate(tmpl);
    ASSERT_TRUE(copy);
    // The inactive state belongs to being a template and is not carried over to the copy.
    EXPECT_TRUE(copy->activeInHierarchy());
    ObjectRef digit = copy->findChild("Digit");
    auto* e = copy->get<Everything>();
    ASSERT_TRUE(e && digit);
    EXPECT_EQ(e->i, 11);
    EXPECT_EQ(copy->localPosition(), Vec3(0, 0, 5));
    EXPECT_EQ(copy->get<Marker>()->id, 8);
    // References inside the template's tree are moved to the matching object in the copy. If they
    // were copied as they are, the new Piece would steer the template's Digit.
    EXPECT_EQ(e->obj, digit);
    EXPECT_EQ(e->marker.get(), copy->get<Marker>());
    // Outside is not part of the template, so it stays the same object. The second entry was
    // written as "template:Piece/Digit", yet it lies inside the copied tree and is moved as well.
    EXPECT_EQ(e->objs, (std::vector<ObjectRef>{outside, digit}));
    // The move also reaches references held in records inside a list.
    EXPECT_EQ(e->levels[0].spawn, digit);
    // References upward are moved too: ".." on the template's Digit named Piece, and on the copied
    // Digit it names the copy.
    EXPECT_EQ(digit->get<Everything>()->obj, copy);
    EXPECT_EQ(digit->get<Everything>()->marker.get(), copy->get<Marker>());
    // Written back, the template's own references name the template.
    EXPECT_EQ(fieldToJson(*tmpl->get<Everything>(), "obj").value, "template:Piece/Digit");
}

namespace {

// One rejected scene text with the message it must produce. The first member labels the case in a
// failure report.
struct BadCase {
    const char* what;
    std::string text;
    std::string path;    // JSON path in the message ("" for the whole file)
    std::string expect;  // part of the message after the path
};

// Builds balanced nested arrays: 3 gives "[[[]]]". The count is converted to an unsigned size, so
// it must not be negative.
std::string deep(int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

}  // namespace

// Runs a table of broken scenes through one world. Since they share it, anything a failed load
// left behind would upset the counts in the cases that follow.
TEST_F(SceneFileTest, BadInputGivesOneMessageWithFileAndPathAndLoadsNothing) {
    // Board is objects[0], so objects added by a case start at objects[1]. The two number cases
    // differ by stage: 1e400 does not fit a double and fails in the parser, while 1e39 parses but
    // is above the largest float, about 3.4e38, and fails at the field. From Board, ".." stops at
    // the level above the roots, which is not an object, and "../../Board" climbs one step further
    // than there is. In the syntax case, column 14 is the closing brace that arrives where the
    // array expects a value.
    const std::vector<BadCase> cases = {
        {"syntax", R"({"objects": [})", "", "invalid JSON: parse error at line 1, column 14"},
        {"NaN is not JSON", scene(R"({"f": NaN})"), "", "invalid JSON"},
        {"number beyond double", scene(R"({"f": 1e400})"), "", "invalid JSON"},
        {"nesting", R"({"objects": )" + deep(70) + "}", "",
         "nested deeper than 64 levels at objects[0][0]"},
        {"top level", "[]", "", "expected an object with \"objects\""},
        {"unknown top key", R"({"objetcs": []})", "",
         "unknown key \"objetcs\" (did you mean \"objects\"?)"},
        {"objects not a list", R"({"objects": {}})", "objects",
         "expected an array of objects, got an object"},
        {"missing name", scene("{}", R"(, {"tag": "x"})"), "objects[1]", "missing \"name\""},
        {"slash in name", scene("{}", R"(, {"name": "a/b"})"), "objects[1].name",
         "may not contain '/'"},
        {"unknown object key", scene("{}", R"(, {"name": "X", "positon": [0, 0, 0]})"),
         "objects[1]",
         "unknown key \"positon\" (did you mean \"position\"?); an object takes name, tag, layer"},
        {"layer range", scene("{}", R"(, {"name": "X", "layer": 32})"), "objects[1].layer",
         "expected an integer from 0 to 31, got 32"},
        {"unknown component", scene("{}", R"(, {"name": "X", "components": {"Everythng": {}}})"),
         "objects[1].components",
         "unknown component type \"Everythng\" (did you mean \"Everything\"?)"},
        {"component twice",
         scene("{}", R"(, {"name": "X", "components": {"Marker": {}, "Marker": {}}})"),
         "objects[1].components.Marker", "given twice"},
        {"unknown field", scene(R"({"shpe": 1})"), "objects[0].components.Everything",
         "unknown field \"shpe\" (did you mean \"shape\"?) on Everything; its fields are b, i, f"},
        {"field twice", scene(R"({"i": 1, "i": 2})"), "objects[0].components.Everything.i",
         "given twice"},
        {"bool", scene(R"({"b": 1})"), "objects[0].components.Everything.b",
         "expected true or false, got 1"},
        {"int range", scene("{}", R"(, {"name": "X", "children": [{"name": "Y",
                                       "components": {"Everything": {"i": 3000000000}}}]})"),
         "objects[1].children[0].components.Everything.i",
         "expected an integer from -2147483648 to 2147483647, got 3000000000"},
        {"int fraction", scene(R"({"i": 2.5})"), "objects[0].components.Everything.i", "got 2.5"},
        {"float range", scene(R"({"f": 1e39})"), "objects[0].components.Everything.f",
         "expected a number within the range of a float"},
        {"string", scene(R"({"s": 5})"), "objects[0].components.Everything.s",
         "expected a string, got 5"},
        {"vector size", scene(R"({"v3": [1, 2]})"), "objects[0].components.Everything.v3",
         "expected an array of 3 numbers [x, y, z], got an array of 2 values"},
        {"vector element", scene(R"({"v4": [1, "x", 0, 0]})"),
         "objects[0].components.Everything.v4[1]", "expected a number, got \"x\""},
        {"enum", scene(R"({"shape": "Squre"})"), "objects[0].components.Everything.shape",
         "expected one of Round, Square, Star, got \"Squre\" (did you mean \"Square\"?)"},
        {"list", scene(R"({"ints": 3})"), "objects[0].components.Everything.ints",
         "expected an array, got 3"},
        {"record in list", scene(R"({"levels": [{}, {"rewards": [{"coins": "many"}]}]})"),
         "objects[0].components.Everything.levels[1].rewards[0].coins", "expected an integer"},
        {"nested record field", scene(R"({"main": {"bonus": {"chanse": 1}}})"),
         "objects[0].components.Everything.main.bonus",
         "unknown field \"chanse\" (did you mean \"chance\"?)"},
        {"reference type", scene(R"({"obj": 7})"), "objects[0].components.Everything.obj",
         "expected a reference"},
        {"dangling root", scene(R"({"obj": "Bored/Slot"})"), "objects[0].components.Everything.obj",
         "dangling reference \"Bored/Slot\": there is no root object named \"Bored\""},
        {"dangling child", scene(R"({"objs": ["Board", "Board/Slt"]})"),
         "objects[0].components.Everything.objs[1]", "\"Board\" has no child named \"Slt\""},
        {"template without prefix", scene(R"({"obj": "Piece"})"),
         "objects[0].components.Everything.obj", "(there is a template: write \"template:Piece\")"},
        {"above the top", scene(R"({"obj": "../../Board"})"),
         "objects[0].components.Everything.obj", "climbs above the top level"},
        {"ends above the roots", scene(R"({"obj": ".."})"), "objects[0].components.Everything.obj",
         "ends above the root objects"},
        {"trailing slash", scene(R"({"obj": "Board/"})"), "objects[0].components.Everything.obj",
         "empty name"},
        {"ambiguous", scene(R"({"obj": "Twin"})", R"(, {"name": "Twin"}, {"name": "Twin"})"),
         "objects[0].components.Everything.obj", "2 roots are named \"Twin\""},
        {"missing component", scene(R"({"marker": "template:Piece"})"),
         "objects[0].components.Everything.marker",
         "object \"template:Piece\" has no Marker component"},
        {"wrong component type", scene(R"({"marker": "Board:Everything"})"),
         "objects[0].components.Everything.marker",
         "expected a reference to a Marker component, not Everything"},
        {"any component needs a type", scene(R"({"any": "Board"})"),
         "objects[0].components.Everything.any", "name the component type, as in \"Board:Type\""},
        {"unknown type in reference", scene(R"({"any": "Board:Mraker"})"),
         "objects[0].components.Everything.any",
         "unknown component type \"Mraker\" (did you mean \"Marker\"?)"},
        {"type on an object field", scene(R"({"obj": "Board:Marker"})"),
         "objects[0].components.Everything.obj", "an object field takes a path without \":Type\""},
        {"absolute include", R"({"include": ["/etc/passwd"]})", "include[0]",
         "expected a path relative to this file's folder"},
        {"include climbing out", R"({"include": ["a/../../b.json"]})", "include[0]",
         "\"..\" is not allowed"},
        {"missing include", R"({"include": ["nowhere.json"]})", "include[0]",
         "cannot read \"nowhere.json\": no such file"},
    };
    // Something must exist beforehand, or a failed load that wiped the scene would look the same
    // as one that left it alone.
    ObjectRef before = world.scene().create("Before");
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the load so that the lines read back afterwards belong to this case alone.
        const size_t cursor = world.log().cursor();
        const size_t objects = world.scene().objectCount();
        EXPECT_FALSE(load(c.text));
        const std::vector<std::string> lines = world.log().since(cursor);
        // Stops the test here if the count is wrong, because the checks below read lines[0].
        ASSERT_EQ(lines.size(), 1u);
        // With a path this gives, for example, "test.json: objects[1].layer: "; an error about the
        // whole file has the file name alone.
        const std::string prefix = "test.json: " + (c.path.empty() ? "" : c.path + ": ");
        EXPECT_TRUE(lines[0].starts_with(prefix)) << lines[0];
        // Searches for a part of the message, since some messages go on with more detail, such as
        // the remaining field names.
        EXPECT_NE(lines[0].find(c.expect), std::string::npos) << lines[0];
        EXPECT_EQ(world.scene().objectCount(), objects);
        // The one root is Before. The object count above also covers children, which this check
        // would miss.
        EXPECT_EQ(world.scene().roots().size(), 1u);
    }
    // The handle from before the loop must still refer to a live object after the failed loads.
    EXPECT_TRUE(before);
    EXPECT_TRUE(load(scene("{}")));  // a failed load leaves nothing behind that blocks the next
}

TEST_F(SceneFileTest, IncludesLoadRelativeFilesOnceAndRefuseCycles) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / "scenefile_include";
    // A run that stopped at a failed assertion skips the cleanup at the end. Links left over from
    // it would make create_symlink throw, so the folder is emptied first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "parts");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded. It does not create folders, which is why "parts" is made above.
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    };
    // main includes both parts; both include common (loaded once); references cross files both
    // ways.
    write("main.json", R"({"include": ["parts/pieces.json", "parts/levels.json"],
        "objects": [{"name": "Main", "components": {"Everything": {"obj": "Level1", "marker": "template:Piece"}}}]})");
    write("parts/pieces.json", R"({"include": ["common.json"],
        "templates": [{"name": "Piece", "components": {"Marker": {"id": 1}}}]})");
    write("parts/levels.json", R"({"include": ["common.json"],
        "objects": [{"name": "Level1", "components": {"Everything": {"obj": "Main"}}}]})");
    write("parts/common.json", R"({"objects": [{"name": "Common"}]})");
    ASSERT_TRUE(loadScene(world, dir / "main.json")) << world.log().since(0).back();
    // Main points into an included file and Level1 points back, so references have to wait until
    // the whole set of files has been read.
    EXPECT_EQ(everything("Main").obj, find("Level1"));
    // "template:Piece" names just the object; the field's type selects its Marker, whose id is 1.
    EXPECT_EQ(everything("Main").marker->id, 1);
    EXPECT_EQ(everything("Level1").obj, find("Main"));
    // Both parts include common.json, and the second include must not create its object again.
    EXPECT_EQ(world.scene().findByName("Common").size(), 1u);

    // An error in an included file names that file; a cycle names the chain; nothing stays loaded.
    write("bad.json", R"({"include": ["parts/broken.json"], "objects": [{"name": "Kept?"}]})");
    // Layers run from 0 to 31, so -1 makes the included file fail after bad.json itself was read
    // without error.
    write("parts/broken.json", R"({"objects": [{"name": "B", "layer": -1}]})");
    write("loop.json", R"({"objects": [{"name": "L"}], "include": ["loop2.json"]})");
    write("loop2.json", R"({"include": ["loop.json"]})");
    // The leading "./" is missing from the expected chain, so the path must be normalised before
    // it is compared and reported.
    write("selfloop.json", R"({"include": ["./selfloop.json"]})");
    // Links may point within the tree, not out of it (to a system file or a folder beside it).
    const std::filesystem::path outside = dir.string() + "-outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "x.json") << R"({"objects": [{"name": "Outside"}]})";
    std::filesystem::create_symlink("/etc/passwd", dir / "system.json");
    // The target folder's path starts with the same characters as dir's path, so comparing them as
    // plain text would take it for a folder inside dir. They have to be compared by whole path
    // components.
    std::filesystem::create_directory_symlink(outside, dir / "beside");
    // A relative link target is resolved from the link's own folder, so this leads from parts up
    // to dir and back into parts.
    std::filesystem::create_symlink("../parts/common.json", dir / "parts/alias.json");
    write("leak.json", R"({"include": ["system.json"]})");
    write("leakdir.json", R"({"include": ["beside/x.json"]})");
    write("inner.json", R"({"include": ["parts/alias.json"]})");
    // The objects from main.json are still loaded; the failing loads below must neither add to
    // them nor remove them.
    const size_t objects = world.scene().objectCount();
    // Pairs a top-level file with the text its message must contain. For bad.json that is the full
    // path of the included file, in generic form so that the separators are forward slashes.
    const struct {
        const char* file;
        std::string message;
    } failures[] = {
        {"bad.json",
         (dir / "parts/broken.json").generic_string() + ": objects[0].layer: expected an integer"},
        {"loop.json",
         "loop2.json: include[0]: include cycle: loop.json -> loop2.json -> loop.json"},
        {"selfloop.json", ": include[0]: include cycle: selfloop.json -> selfloop.json"},
        {"leak.json",
         "include[0]: \"system.json\": leads out of this file's folder through a link"},
        {"leakdir.json", "include[0]: \"beside/x.json\": leads out of this file's folder"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.file);
        const size_t cursor = world.log().cursor();
        EXPECT_FALSE(loadScene(world, dir / f.file));
        const auto lines = world.log().since(cursor);
        // A failure deep in a chain of includes still gives one line, not one for each file on the
        // way out.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(f.message), std::string::npos) << lines[0];
        EXPECT_EQ(world.scene().objectCount(), objects);
    }
    // The fixture's world already holds a Common from main.json, so the link that stays inside the
    // tree is tried in an empty world.
    World fresh;
    EXPECT_TRUE(loadScene(fresh, dir / "inner.json")) << fresh.log().since(0).back();
    // remove_all deletes links without following them. The system file is left alone, and the
    // folder beside this one has to be removed separately.
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(outside);
}

TEST_F(SceneFileTest, FieldToJsonReadsPartsOfFieldsAndNamesBadOnes) {
    // Leaves out most fields, so the paths below read authored values as well as defaults such as
    // the whole main.bonus record.
    ASSERT_TRUE(
        load(scene(R"({"i": 5, "levels": [{"name": "L1"}, {"rewards": [{"coins": 9}]}]})")));
    const Everything& e = everything("Board");
    // An empty error marks a path that must succeed. In the other rows the null value is a filler
    // that is not compared.
    const struct {
        const char* field;
        json value;
        const char* error;
    } cases[] = {
        {"i", 5, ""},
        {"levels[1].rewards[0].coins", 9, ""},
        {"levels[0].name", "L1", ""},
        {"main.bonus", json{{"coins", 0}, {"chance", 0.75}}, ""},
        {"nope", nullptr, "unknown field \"nope\" on Everything"},
        {"levels[1].rewards[0].coin", nullptr,
         "unknown field \"levels[1].rewards[0].coin\" on Everything (did you mean \"coins\"?)"},
        {"levels[2]", nullptr, "\"levels\" on Everything has 2 elements; index 2 is out of range"},
        {"levels[x]", nullptr, "malformed field path"},
        {"i[0]", nullptr, "\"i\" on Everything is not a list"},
        {"i.x", nullptr, "\"i\" on Everything is not a record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const FieldJson got = fieldToJson(e, c.field);
        // Searching for an empty string matches anything, so for the rows that must succeed it is
        // the next check that decides.
        EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
        // The result converts to true exactly when the path could be read.
        EXPECT_EQ(static_cast<bool>(got), std::string(c.error).empty());
        // A failed read has no value worth comparing.
        if (got) {
            EXPECT_EQ(got.value, c.value);
        }
    }
}

// Loads a scene shipped with the assets. The test components are not registered here, so the
// sample has to manage with the types a new World already knows.
TEST(SceneFileAsset, LoaderSampleLoadsWithThePlatformTypes) {
    World world;
    // The sample's pieces name a game's numbered mesh; any family of nine stands in for it.
    world.meshes().add({"Digit", 9, [](int, gfx::Detail) { return gfx::MeshData{}; }});
    // The folder macro is joined to the path as adjacent string literals, so the build must define
    // it as a quoted string.
    ASSERT_TRUE(loadScene(world, TENHEAP_ASSETS_DIR "/scenes/loader_sample.json"))
        << world.log().since(0).back();
    // Guards against a sample that loads without error but creates nothing.
    EXPECT_GT(world.scene().objectCount(), 0u);
}
