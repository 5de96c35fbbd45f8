/*
 * Drives a small headless world through JSON request lines and checks both the answers and what
 * they did to the world. The fixture builds the scene once per test, and its helpers send a line
 * to the driver and parse the answer. A Probe component serves as the target for reading fields
 * and calling operations, and its counter shows whether a call really ran. Requests that queue
 * input show their effect only after an advance request has run a frame. Later tests swap the
 * world's analytics or store for another kind to see how the answers change.
 */
#include "platform/driver/driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/driver/recording_tee.h"
#include "platform/ui/ui.h"

namespace th {
namespace {

using nlohmann::json;

// Screen points come out of a projection: compare them within a hundredth of a pixel.
void expectNear(const json& actual, std::vector<float> expected) {
    // A fatal assertion returns from this helper only, not from the calling test. It keeps the
    // loop from reading past the end of a shorter array.
    ASSERT_EQ(actual.size(), expected.size()) << actual;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i].get<float>(), expected[i], 0.01f) << actual;
}

// A component with one field of each common kind and operations that reach every sink.
class Probe : public ComponentOf<Probe> {
  public:
    int count = 0;
    // 0.1 has no exact binary form, so this value shows whether a float is answered as 0.1 or with
    // the stray digits of its widening to double.
    float speed = 0.1f;
    std::string label = "probe";
    ObjectRef target;
    Vec3 offset{1.5f, 0.0f, -2.0f};
    std::vector<int> values{4, 6};

    static const TypeInfo& Type() {
        // Built on the first call and kept, so the same TypeInfo object is handed out every time.
        static const TypeInfo t = makeTypeInfo<Probe>("Probe");
        return t;
    }
    static void describe(TypeBuilder<Probe>& t) {
        // The order matters: the types request lists fields as they are registered here, and a
        // test reads "values" as fields[5], counting from "count" at 0.
        t.field("count", &Probe::count)
            .field("speed", &Probe::speed)
            .field("label", &Probe::label)
            .field("target", &Probe::target)
            .field("offset", &Probe::offset)
            .field("values", &Probe::values)
            .op("Bump", &Probe::Bump)
            .op("Report", &Probe::Report);
    }
    void Bump() { ++count; }
    // Leaves one entry in each of the log, the haptics and the analytics. The count goes along in
    // the log line and as the score, so that two reports can be told apart after a Bump.
    void Report() {
        world().log()("report " + std::to_string(count));
        world().haptics().play(HapticType::LightImpact);
        world().analytics().gameFinished(true, count, "Level 2");
    }
};

// Camera 10 units behind the origin looking along +z on a 720 x 1280 screen, a piece at the
// origin (the screen's centre), a few widgets and a template.
class DriverTest : public ::testing::Test {
  protected:
    DriverTest() {
        // The type is registered before the scene is filled, so requests can find Probe by its
        // name.
        w.types().add(Probe::Type());
        Scene& s = w.scene();
        ObjectRef cam = s.create("Cam");
        cam->setTag("MainCamera");
        // With the piece at z = 0, the camera is 10 units away from it, which is the third number
        // of the piece's screen point.
        cam->setPosition({0, 0, -10});
        cam->add<Camera>();

        root = s.create("Root");
        piece = s.create("Piece", root);
        piece->setTag("Number");
        piece->setLayer(7);
        probe = &piece->add<Probe>();
        probe->target = root;

        ObjectRef ui = s.create("UI");
        ui->add<UiRect>().stretch = true;
        ObjectRef label = s.create("Label", ui);
        label->add<UiRect>();
        label->add<Text>().text = "Level 3";
        ObjectRef bar = s.create("Bar", ui);
        bar->add<UiRect>();
        Slider& slider = bar->add<Slider>();
        slider.setMaxValue(60);
        slider.setValue(45);
        bar->add<Image>().fillAmount = 0.25f;
        ObjectRef play = s.create("Play", ui);
        UiRect& r = play->add<UiRect>();
        // The anchor is a share of the 720 x 1280 screen and the offset is added in pixels: x =
        // 0.5 * 720 + 0 = 360, y = 0 * 1280 + 100 = 100.
        r.anchor = {0.5f, 0.0f};
        r.offset = {0, 100};
        Button& b = play->add<Button>();
        // The button holds a reference to the component and the name of the operation, so a click
        // reaches Probe through the same registered name that a call request uses.
        b.target = probe->ref();
        b.operation = "Bump";
        button = &b;

        // It bears the same name as the piece on purpose, so lookups must tell the two apart. The
        // count of 9 shows which one was read, as the piece starts at 0.
        ObjectRef tpl = s.createTemplate("Piece");
        tpl->add<Probe>().count = 9;
    }

    // Sends one line and parses the answer. An answer that is empty or not JSON makes the parser
    // throw, which ends the test as failed.
    json ask(const std::string& line) {
        const std::string answer = driver.serve(line);
        EXPECT_FALSE(answer.empty()) << line;
        return json::parse(answer);
    }
    // For requests that should succeed. An error is reported with its request, but the answer is
    // still returned, so the test goes on with it.
    json ok(const std::string& line) {
        json a = ask(line);
        EXPECT_FALSE(a.contains("error")) << line << " -> " << a.dump();
        return a;
    }

    // Members are built in this order and destroyed in reverse, so the world must stand above the
    // driver that refers to it.
    World w;
    Driver driver{w};
    ObjectRef root, piece;
    // Plain pointers to components the scene's objects hold; they are good only while those
    // objects live.
    Probe* probe = nullptr;
    Button* button = nullptr;
};

TEST_F(DriverTest, BadRequestsAreAnsweredWithAnErrorNamingWhatWasWrong) {
    struct Case {
        const char* line;
        const char* error;  // a part of the expected message
    };
    // Each row is a whole request with one thing wrong. The seconds row asks for 80000 / 0.00001 =
    // 8,000,000,000 frames, far past the limit. In the store row "Coin" is valid and only "Level"
    // is not, as 1e3 is parsed as a floating-point number.
    const Case cases[] = {
        {R"({"cmd": "get", )", "malformed request line"},
        {R"([1, 2])", "a request is a JSON object"},
        {R"({"frames": 1})", "a request needs \"cmd\""},
        {R"({"cmd": "fly"})", "unknown request \"fly\""},
        {R"({"cmd": "info", "id": [1]})", "\"id\" must be a string, a number or null"},
        // unknown keys and bad values
        {R"({"cmd": "advance", "frame": 2})", "advance: unknown key \"frame\""},
        {R"({"cmd": "advance", "frames": -1})", "\"frames\" must be an integer from 0 to"},
        {R"({"cmd": "advance", "frames": 1.5})", "\"frames\" must be an integer"},
        {R"({"cmd": "advance", "frames": 2, "seconds": 1})", "not both"},
        {R"({"cmd": "advance", "dt": 2})", "\"dt\" must be a number from"},
        {R"({"cmd": "advance", "seconds": 80000, "dt": 0.00001})", "more than 1000000 frames"},
        {R"({"cmd": "pointer", "action": "tap", "at": [1, 2]})",
         "\"action\" must be \"down\", \"move\" or \"up\""},
        {R"({"cmd": "pointer", "action": "down"})",
         "pointer needs one of \"at\", \"world\", \"object\""},
        {R"({"cmd": "pointer", "action": "down", "at": [1, "a"]})",
         "\"at\" must be an array of 2 finite numbers"},
        {R"({"cmd": "pointer", "action": "down", "world": [0, 0, -20]})", "behind the camera"},
        {R"({"cmd": "store", "set": {"Coin": 1, "Level": 1e3}})", "32-bit integers"},
        // objects, components, fields and operations that are not there
        {R"({"cmd": "get", "object": "Root/Nope", "component": "Probe", "field": "count"})",
         "no object at path \"Root/Nope\""},
        {R"({"cmd": "get", "object": 12345678, "field": "count"})", "no object with id 12345678"},
        {R"({"cmd": "get", "object": {"tag": "Slot"}, "field": "count"})",
         "no active objects tagged \"Slot\""},
        {R"({"cmd": "get", "object": {"tag": "Number", "cmd": 1}, "field": "count"})",
         "get object: unknown key \"cmd\""},
        {R"({"cmd": "get", "object": {"tag": "Number", "index": 1}, "field": "count"})",
         "index 1 is out of range: 1 active objects tagged \"Number\""},
        {R"({"cmd": "get", "object": "Root/Piece", "component": "Nope", "field": "x"})",
         "unknown component type \"Nope\""},
        {R"({"cmd": "get", "object": "Root/Piece", "component": "Text", "field": "text"})",
         "object \"Root/Piece\" has no Text component (it has: Probe)"},
        {R"({"cmd": "get", "object": "Root/Piece", "component": "Probe", "field": "nope"})",
         "unknown field \"nope\" on Probe"},
        {R"({"cmd": "get", "object": "Root/Piece", "field": "nope"})",
         "no component of object \"Root/Piece\" has a field \"nope\""},
        {R"({"cmd": "get", "object": "Root/Piece", "component": "Probe", "field": "values[2]"})",
         "out of range"},
        {R"({"cmd": "call", "object": "Root/Piece", "component": "Probe", "op": "Fly"})",
         "Probe has no operation \"Fly\" (operations: Bump, Report)"},
        {R"({"cmd": "click", "object": "UI/Label"})", "object \"UI/Label\" has no Button"},
        {R"({"cmd": "ui", "object": "Root"})", "has no Text, WorldText, Slider, Image or Button"},
        {R"({"cmd": "types", "type": "Nope"})", "unknown component type \"Nope\""},
        {R"({"cmd": "screenshot", "path": "/tmp/x.png"})", "no renderer in headless mode"},
    };
    for (const Case& c : cases) {
        const json a = ask(c.line);
        ASSERT_TRUE(a.contains("error")) << c.line << " -> " << a.dump();
        // Only a part of the message is compared, so wording around it may change without breaking
        // the table.
        EXPECT_NE(a["error"].get<std::string>().find(c.error), std::string::npos)
            << c.line << " -> " << a["error"];
        EXPECT_FALSE(a.contains("ok"));
    }
    // Nothing of the above changed the game, and it still serves.
    EXPECT_EQ(probe->count, 0);
    // The valid half of the refused store request must not have been kept: a set is checked as a
    // whole before it is written.
    EXPECT_FALSE(w.store().hasKey("Coin"));
    // Still zero, so the advance rows were refused before their first frame, not part of the way
    // through.
    EXPECT_EQ(w.time().frameCount, 0u);
    EXPECT_EQ(ok(R"({"cmd": "info"})")["ok"], true);
}

// Writing a value out for a message recurses once per level: a deep line must be refused before.
TEST_F(DriverTest, DeeplyNestedLinesAreAnsweredWithAnErrorAndTheSessionGoesOn) {
    // Opens and closes the given number of arrays, one inside the other: nested(3) is [[[]]].
    const auto nested = [](size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    const std::string deep = nested(100000);
    struct Case {
        std::string line;
        const char* error;
    };
    // The row of opening braces is also malformed, but its depth must be what is reported. In the
    // string row an escaped quote is followed by one more bracket, so a scan that took that quote
    // for the string's end would go wrong. The last row has 60 arrays inside two objects, 62
    // levels, which is under the limit of 64 and so reaches the usual value check.
    const Case cases[] = {
        {deep, "nested deeper than 64 levels"},
        {R"({"cmd": "store", "set": {"Coin": )" + deep + "}}", "nested deeper than 64 levels"},
        {R"({"cmd": "info", "id": )" + deep + "}", "nested deeper than 64 levels"},
        {std::string(100000, '{'), "nested deeper than 64 levels"},
        // Brackets inside strings do not nest; a value within the limit gets the usual message.
        {R"({"cmd": "store", "key": ")" + std::string(5000, '[') + R"(\"["})", "\"key\""},
        {R"({"cmd": "store", "set": {"Coin": )" + nested(60) + "}}", "32-bit integers"},
    };
    for (const Case& c : cases) {
        const json a = ask(c.line);
        ASSERT_TRUE(a.contains("error")) << c.line.substr(0, 80);
        EXPECT_NE(a["error"].get<std::string>().find(c.error), std::string::npos) << a["error"];
    }
    EXPECT_FALSE(w.store().hasKey("Coin"));
    EXPECT_EQ(ok(R"({"cmd": "info"})")["ok"], true);
}

TEST_F(DriverTest, TheIdIsEchoedOnAnswersAndErrorsAndBlankLinesAreNoRequests) {
    EXPECT_EQ(ask(R"({"id": "a1", "cmd": "info"})")["id"], "a1");
    // The request is unknown, yet its id comes back, so a caller can match errors to requests as
    // well.
    EXPECT_EQ(ask(R"({"id": 7, "cmd": "fly"})")["id"], 7);
    EXPECT_FALSE(ask(R"({"cmd": "info"})").contains("id"));
    // A carriage return left from a Windows line ending counts as blank too, and gets no answer at
    // all.
    EXPECT_EQ(driver.serve("  \r"), "");
}

TEST_F(DriverTest, FindDescribesObjectsWithPathStateTransformAndScreenPoint) {
    const json byTag = ok(R"({"cmd": "find", "tag": "Number"})")["objects"];
    ASSERT_EQ(byTag.size(), 1u);
    const json& p = byTag[0];
    EXPECT_EQ(p["id"], piece->id());
    EXPECT_EQ(p["path"], "Root/Piece");
    EXPECT_EQ(p["parent"], "Root");
    EXPECT_EQ(p["layer"], 7);
    EXPECT_EQ(p["active"], true);
    // A braced list of plain strings becomes a JSON array, so this compares with a list of one
    // name.
    EXPECT_EQ(p["components"], json({"Probe"}));
    // JSON numbers compare by value, so whole numbers here match the floats in the answer.
    EXPECT_EQ(p["position"], json({0, 0, 0}));
    expectNear(p["screen"], {360, 640, 10});

    // By name: the template is left out unless asked for; by path, "template:" reaches it.
    EXPECT_EQ(ok(R"({"cmd": "find", "name": "Piece"})")["objects"].size(), 1u);
    EXPECT_EQ(ok(R"({"cmd": "find", "name": "Piece", "templates": true})")["objects"].size(), 2u);
    const json tpl = ok(R"({"cmd": "find", "path": "template:Piece"})")["objects"];
    ASSERT_EQ(tpl.size(), 1u);
    EXPECT_EQ(tpl[0]["path"], "template:Piece");
    EXPECT_EQ(tpl[0]["active"], false);
    // A path that leads nowhere gives find an empty list, while get answers the same path with an
    // error.
    EXPECT_EQ(ok(R"({"cmd": "find", "path": "Root/Nope"})")["objects"], json::array());
    const json byId =
        ok(R"({"cmd": "find", "object": )" + std::to_string(piece->id()) + "}")["objects"];
    EXPECT_EQ(byId[0]["path"], "Root/Piece");

    // A widget's screen point is its rect's centre; an inactive object is found, marked inactive.
    root->setActive(false);
    // Children come in the order they were created: Label, Bar, Play.
    const json kids = ok(R"({"cmd": "find", "children": "UI"})")["objects"];
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[2]["path"], "UI/Play");
    EXPECT_EQ(kids[2]["screen"], json({360, 100, 0}));
    // Left, bottom, right and top: 100 pixels each way around the centre (360, 100).
    EXPECT_EQ(kids[2]["rect"], json({310, 50, 410, 150}));
    // Only the parent was switched off, so "active" tells the state through the whole chain of
    // parents. A path still finds the piece, while the tag search below leaves it out.
    EXPECT_EQ(ok(R"({"cmd": "find", "path": "Root/Piece"})")["objects"][0]["active"], false);
    EXPECT_EQ(ok(R"({"cmd": "find", "tag": "Number"})")["objects"], json::array());
}

TEST_F(DriverTest, GetReadsAuthoredFieldsWithReferencesAsPaths) {
    EXPECT_EQ(
        ok(R"({"cmd": "get", "object": "Root/Piece", "component": "Probe", "field": "speed"})")
            ["value"],
        0.1);
    // No component is named here, so the field is looked for among the components of the object.
    EXPECT_EQ(ok(R"({"cmd": "get", "object": "Root/Piece", "field": "target"})")["value"], "Root");
    EXPECT_EQ(ok(R"({"cmd": "get", "object": {"tag": "Number"}, "field": "values[1]"})")["value"],
              6);
    const std::string byId =
        R"({"cmd": "get", "object": )" + std::to_string(piece->id()) + R"(, "field": "offset"})";
    EXPECT_EQ(ok(byId)["value"], json({1.5, 0, -2}));

    // A reference to nothing must be written as null, not as an empty path.
    probe->target = nullptr;
    const json all =
        ok(R"({"cmd": "get", "object": "Root/Piece", "component": "Probe"})")["fields"];
    EXPECT_EQ(all, json::parse(R"({"count": 0, "speed": 0.1, "label": "probe", "target": null,
                                   "offset": [1.5, 0, -2], "values": [4, 6]})"));
    // The template's 9, not the 0 of the piece with the same name.
    EXPECT_EQ(ok(R"({"cmd": "get", "object": "template:Piece", "field": "count"})")["value"], 9);
}

TEST_F(DriverTest, UiReadsLabelsSlidersAndFillAmounts) {
    EXPECT_EQ(ok(R"({"cmd": "ui", "object": "UI/Label"})")["text"], "Level 3");
    const json bar = ok(R"({"cmd": "ui", "object": "UI/Bar"})");
    EXPECT_EQ(bar["slider"], json::parse(R"({"value": 45, "min": 0, "max": 60})"));
    // 0.25 is exact in binary, so it can be compared without a tolerance.
    EXPECT_EQ(bar["fillAmount"], 0.25);
}

TEST_F(DriverTest, CallAndClickRunNamedOperations) {
    ok(R"({"cmd": "call", "object": "Root/Piece", "component": "Probe", "op": "Bump"})");
    // Without a component the operation is looked for on the object's components.
    ok(R"({"cmd": "call", "object": "Root/Piece", "op": "Bump"})");
    EXPECT_EQ(ok(R"({"cmd": "click", "object": "UI/Play"})")["operation"], "Bump");
    // One Bump by component, one by object alone and one through the button make three.
    EXPECT_EQ(probe->count, 3);

    // A button that is not interactable must answer with an error and leave the count at three.
    button->interactable = false;
    EXPECT_NE(ask(R"({"cmd": "click", "object": "UI/Play"})")["error"].get<std::string>().find(
                  "did not click"),
              std::string::npos);
    EXPECT_EQ(probe->count, 3);
}

TEST_F(DriverTest, PointerEventsTakeEffectAtTheNextFrame) {
    expectNear(ok(R"({"cmd": "pointer", "action": "down", "object": "Root/Piece"})")["screen"],
               {360, 640});
    // The request has only queued the event; the world sees it when the next frame runs.
    EXPECT_FALSE(w.input().pointerHeld());
    ok(R"({"cmd": "advance"})");
    EXPECT_TRUE(w.input().pointerPressed());
    EXPECT_NEAR(w.input().pointerPosition().x, 360.0f, 0.01f);

    // A world point is projected by the main camera; "up" without a point releases where it is.
    const json move = ok(R"({"cmd": "pointer", "action": "move", "world": [0, 5, 0]})");
    EXPECT_NEAR(move["screen"][0].get<float>(), 360.0f, 0.01f);
    // Screen y grows upwards, so a point 5 units above the origin lands above the centre line at
    // 640.
    EXPECT_GT(move["screen"][1].get<float>(), 640.0f);
    // The move is still queued when this is sent, so the release must end at the move's point and
    // not at that of the earlier press.
    ok(R"({"cmd": "pointer", "action": "up"})");
    ok(R"({"cmd": "advance"})");
    EXPECT_TRUE(w.input().pointerReleased());
    EXPECT_EQ(w.input().pointerPosition().y, move["screen"][1].get<float>());

    ok(R"({"cmd": "key", "action": "press", "key": "space"})");
    ok(R"({"cmd": "advance"})");
    EXPECT_TRUE(w.input().keyDown("space"));
}

TEST_F(DriverTest, AdvanceRunsFramesOrSimulatedSeconds) {
    EXPECT_EQ(ok(R"({"cmd": "advance"})")["frame"], 1);
    // One second in steps of 0.25 is 4 frames. The time checked below also holds the 1/60 second
    // of the first, default frame.
    const json a = ok(R"({"cmd": "advance", "seconds": 1, "dt": 0.25})");
    EXPECT_EQ(a["frames"], 4);
    EXPECT_NEAR(a["time"].get<double>(), 1.0 / 60 + 1.0, 1e-6);
    // The frame number counts from the start of the world: 1 + 4 + 3 = 8.
    EXPECT_EQ(ok(R"({"cmd": "advance", "frames": 3, "dt": 0.02})")["frame"], 8);
    // Zero is a valid count that runs nothing, unlike the negative one refused above.
    EXPECT_EQ(ok(R"({"cmd": "advance", "frames": 0})")["frames"], 0);
}

TEST_F(DriverTest, TheWindowsHooksRunFramesAndTakeScreenshots) {
    std::vector<float> frames;
    std::string shot;
    // The first hook runs a frame, the second takes a screenshot and returns an empty string on
    // success or the error text. Both hold references to the locals above, so those are declared
    // before the driver.
    Driver windowed(w, {[&](float dt) {
                            frames.push_back(dt);
                            w.frame(dt);
                        },
                        [&](const std::filesystem::path& file) {
                            shot = file.string();
                            return file.extension() == ".png" ? "" : "a screenshot is a .png file";
                        }});
    windowed.serve(R"({"cmd": "advance", "frames": 2, "dt": 0.05})");
    EXPECT_EQ(frames, std::vector<float>({0.05f, 0.05f}));
    // Two, not four: with a frame hook given, the driver leaves running the world's frame to it.
    EXPECT_EQ(w.time().frameCount, 2u);
    EXPECT_EQ(json::parse(windowed.serve(R"({"cmd": "screenshot", "path": "/tmp/a.png"})")),
              json::parse(R"({"ok": true, "path": "/tmp/a.png"})"));
    EXPECT_EQ(shot, "/tmp/a.png");
    EXPECT_EQ(
        json::parse(windowed.serve(R"({"cmd": "screenshot", "path": "/tmp/a.bmp"})"))["error"],
        "a screenshot is a .png file");
}

TEST_F(DriverTest, StoreLogHapticsAndAnalyticsAreReadSinceACursor) {
    // The tee takes ownership below. This pointer is kept only to look at what the tee passed on,
    // and must not be used once the world's analytics are replaced.
    auto* file = new RecordingAnalytics();  // stands in for the analytics file the tee feeds
    w.setAnalytics(std::make_unique<TeeAnalytics>(std::unique_ptr<Analytics>(file)));
    // Taken before the requests, so that lines logged earlier do not show up in the answer.
    const size_t logStart = w.log().cursor();

    ok(R"({"cmd": "store", "set": {"Level": 4, "Coin": 120}})");
    EXPECT_EQ(w.store().getInt("Level"), 4);
    EXPECT_EQ(ok(R"({"cmd": "store"})")["values"], json::parse(R"({"Coin": 120, "Level": 4})"));
    // A missing key reads as 0, and "present" tells it from a stored 0.
    EXPECT_EQ(ok(R"({"cmd": "store", "key": "Magnet"})"),
              json::parse(R"({"ok": true, "value": 0, "present": false})"));

    ok(R"({"cmd": "call", "object": "Root/Piece", "op": "Report"})");
    const json log = ok(R"({"cmd": "log", "since": )" + std::to_string(logStart) + "}");
    EXPECT_EQ(log["lines"], json({"report 0"}));
    const json haptics = ok(R"({"cmd": "haptics"})");
    EXPECT_EQ(haptics["played"], json({"light"}));
    const json events = ok(R"({"cmd": "analytics"})");
    EXPECT_EQ(
        events["events"],
        json::parse(
            R"([{"name": "game_finished", "level": "Level 2", "completed": true, "score": 0}])"));
    // The event reached the inner sink as well as the list that the analytics request reads.
    EXPECT_EQ(file->since(0).size(), 1u);

    // The cursors handed back skip what was read.
    ok(R"({"cmd": "call", "object": "Root/Piece", "op": "Bump"})");
    ok(R"({"cmd": "call", "object": "Root/Piece", "op": "Report"})");
    // The second report was made after a Bump, so reading "report 1" alone proves that the first
    // was skipped.
    EXPECT_EQ(ok(R"({"cmd": "log", "since": )" + log["next"].dump() + "}")["lines"],
              json({"report 1"}));
    EXPECT_EQ(ok(R"({"cmd": "haptics", "since": )" + haptics["next"].dump() + "}")["played"].size(),
              1u);
    EXPECT_EQ(
        ok(R"({"cmd": "analytics", "since": )" + events["next"].dump() + "}")["events"][0]["score"],
        1);

    // Takes events but keeps none, so the request has nothing to read back and must answer with an
    // error.
    struct Silent : Analytics {
        void gameStarted(const std::string&) override {}
        void gameFinished(bool, int, const std::string&) override {}
    };
    w.setAnalytics(std::make_unique<Silent>());
    EXPECT_EQ(ask(R"({"cmd": "analytics"})")["error"],
              "analytics events are not recorded in this run");
}

TEST_F(DriverTest, ServeLinesAnswersLineByLineUntilQuit) {
    // All spaces and over the limit: it must be refused for its length, not passed over as blank.
    const std::string longLine(Driver::kMaxLineBytes + 10, ' ');
    const std::string input = "{\"cmd\": \"advance\"}\n\n" + longLine +
                              "\n{oops\n{\"cmd\": \"quit\"}\n{\"cmd\": \"advance\"}\n";
    // fmemopen takes a non-const pointer, but in "r" mode it only reads, so the cast changes
    // nothing in the string.
    std::FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    ASSERT_TRUE(in && out);
    serveLines(driver, in, out);
    // The buffer and size of a memory stream are up to date only after a flush or close, so they
    // are read after this. The buffer then belongs to the caller, hence the free.
    std::fclose(in);
    std::fclose(out);
    const std::string text(buffer, size);
    std::free(buffer);

    std::vector<json> answers;
    // Takes one answer per newline; text after the last newline would be ignored.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        answers.push_back(json::parse(text.substr(start, end - start)));
    // Six lines went in. The blank one gets no answer and the one after quit is never served,
    // which leaves four.
    ASSERT_EQ(answers.size(), 4u) << text;
    EXPECT_EQ(answers[0]["frame"], 1);
    EXPECT_NE(answers[1]["error"].get<std::string>().find("longer than"), std::string::npos);
    EXPECT_NE(answers[2]["error"].get<std::string>().find("malformed"), std::string::npos);
    EXPECT_EQ(answers[3], json::parse(R"({"ok": true})"));
    EXPECT_TRUE(driver.quitRequested());
    EXPECT_EQ(w.time().frameCount, 1u);  // nothing after the quit ran
}

TEST_F(DriverTest, TypesListFieldsAndOperations) {
    const json names = ok(R"({"cmd": "types"})")["types"];
    EXPECT_NE(std::find(names.begin(), names.end(), "Probe"), names.end());
    const json t = ok(R"({"cmd": "types", "type": "Probe"})");
    EXPECT_EQ(t["operations"], json({"Bump", "Report"}));
    // Index 5 is the last field registered by Probe::describe.
    EXPECT_EQ(
        t["fields"][5],
        json::parse(R"({"name": "values", "type": {"kind": "list", "element": {"kind": "int"}}})"));
    // A mesh is one of the names the world's catalogue holds, the game's among them.
    w.meshes().add({"Gem", 0, [](int, gfx::Detail) { return gfx::MeshData{}; }});
    const json mesh = ok(R"({"cmd": "types", "type": "MeshRenderer"})")["fields"][0];
    EXPECT_EQ(mesh["name"], "mesh");
    EXPECT_EQ(mesh["type"]["kind"], "enum");
    EXPECT_EQ(mesh["type"]["values"].size(), w.meshes().size());
    EXPECT_EQ(mesh["type"]["values"].back(), "Gem");
}

}  // namespace
}  // namespace th

namespace th {
namespace {

TEST_F(DriverTest, AStoreRequestIsOneCommitAndSaysWhetherItWasSaved) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tenheap-drv-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so tmpl holds the real folder's path from
    // here on.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    w.setStore(std::make_unique<SettingsStore>(SettingsStore::open(tmpl, w.log())));
    json set = json::object();
    for (int i = 0; i < 5000; ++i) set["key" + std::to_string(i)] = i;
    // The set and the key travel in one request, and the value comes back as 4999, so the write is
    // done before the read.
    const json request{{"cmd", "store"}, {"set", set}, {"key", "key4999"}};
    EXPECT_EQ(ok(request.dump()),
              json::parse(R"({"ok": true, "saved": true, "value": 4999, "present": true})"));
    // One commit for 5000 keys, not one for each.
    EXPECT_EQ(w.store().commits(), 1u);

    // One byte over the limit, the smallest length that must be refused.
    const std::string longKey(SettingsStore::kMaxKeyBytes + 1, 'k');
    EXPECT_NE(ask(json{{"cmd", "store"}, {"set", {{longKey, 1}}}}.dump())["error"]
                  .get<std::string>()
                  .find("keys of at most 256 bytes"),
              std::string::npos);
    EXPECT_FALSE(w.store().hasKey(longKey));

    // In memory only, the answer says the value is not on disk.
    w.setStore(std::make_unique<SettingsStore>(SettingsStore::inMemory()));
    EXPECT_EQ(ok(R"({"cmd": "store", "set": {"Coin": 3}, "key": "Coin"})")["saved"], false);
    // The store on disk was replaced above, so the world no longer uses this folder.
    std::filesystem::remove_all(tmpl);
}

}  // namespace
}  // namespace th

namespace th {
namespace {

// A level that draws the same combination row twice has two groups of one name holding pieces
// of one name: every path an answer gives must lead back to its own object.
TEST_F(DriverTest, PathsInAnswersNameExactlyOneObject) {
    Scene& s = w.scene();
    ObjectRef level = s.create("LevelRoot");
    std::vector<ObjectRef> pieces;
    for (int group = 0; group < 2; ++group) {
        ObjectRef g = s.create("1", level);
        pieces.push_back(s.create("Piece2_9", g));
        pieces.push_back(s.create("Piece2_9", g));
    }
    // Written plainly, its path would read as the second object named "a". An explicit #1 settles
    // it: the first object whose name is "a#2".
    ObjectRef odd = s.create("a#2", level);  // a name that reads like an index
    ObjectRef plain = s.create("a", level);
    // The second piece of the second group, so its path needs an index at both levels.
    probe->target = pieces[3];

    // The first of several siblings with one name goes without an index and the second gets #2.
    // Each level counts for itself.
    const std::vector<std::string> expected = {"LevelRoot/1/Piece2_9", "LevelRoot/1/Piece2_9#2",
                                               "LevelRoot/1#2/Piece2_9",
                                               "LevelRoot/1#2/Piece2_9#2"};
    for (size_t i = 0; i < pieces.size(); ++i) {
        const json found = ok(json{{"cmd", "find"}, {"object", pieces[i]->id()}}.dump());
        EXPECT_EQ(found["objects"][0]["path"], expected[i]);
        // The way back: the path just given must find the object with the same id.
        EXPECT_EQ(ok(json{{"cmd", "find"}, {"path", expected[i]}}.dump())["objects"][0]["id"],
                  pieces[i]->id());
    }
    EXPECT_EQ(ok(json{{"cmd", "find"}, {"object", odd->id()}}.dump())["objects"][0]["path"],
              "LevelRoot/a#2#1");
    EXPECT_EQ(ok(R"({"cmd": "find", "path": "LevelRoot/a#2#1"})")["objects"][0]["id"], odd->id());
    EXPECT_EQ(ok(R"({"cmd": "find", "path": "LevelRoot/a"})")["objects"][0]["id"], plain->id());
    // A reference read from a field is written the same way.
    EXPECT_EQ(ok(R"({"cmd": "get", "object": "Root/Piece", "field": "target"})")["value"],
              "LevelRoot/1#2/Piece2_9#2");
    EXPECT_EQ(
        ok(R"({"cmd": "get", "object": "Root/Piece", "component": "Probe"})")["fields"]["target"],
        "LevelRoot/1#2/Piece2_9#2");
    // There are only two groups named "1", so a third index finds nothing rather than falling back
    // to another group.
    EXPECT_TRUE(ok(R"({"cmd": "find", "path": "LevelRoot/1#3/Piece2_9"})")["objects"].empty());
}

}  // namespace
}  // namespace th
