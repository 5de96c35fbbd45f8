#include "platform/input/input.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"

using namespace th;

TEST(Input, ScriptDrivesPointerAndKeysFrameByFrame) {
    Log log;
    auto script = ScriptedInput::parse(
        "# a drag and a key\n"
        "0.10 down 100 200\n"
        "0.10 move 150 260\n"
        "0.30 up\n"
        "0.30 key c\n"
        "0.40 keydown left\n",
        "drag.txt", log);
    ASSERT_TRUE(script);
    Input in;
    in.setSource(&*script);

    in.beginFrame(0.05);
    EXPECT_FALSE(in.pointerHeld());
    in.beginFrame(0.1);
    EXPECT_TRUE(in.pointerPressed());
    EXPECT_TRUE(in.pointerHeld());
    // The press is where it went down, even when a move follows in the same frame.
    EXPECT_EQ(in.pressPosition(), Vec2(100, 200));
    EXPECT_EQ(in.pointerPosition(), Vec2(150, 260));
    in.beginFrame(0.2);
    EXPECT_FALSE(in.pointerPressed());
    EXPECT_TRUE(in.pointerHeld());
    in.beginFrame(0.3);
    EXPECT_TRUE(in.pointerReleased());
    EXPECT_FALSE(in.pointerHeld());
    EXPECT_TRUE(in.keyDown("c"));
    EXPECT_FALSE(in.keyHeld("c"));
    in.beginFrame(0.4);
    EXPECT_FALSE(in.keyDown("c"));
    EXPECT_EQ(in.axis("Horizontal"), -1.0f);
    EXPECT_EQ(in.axis("Vertical"), 0.0f);
    EXPECT_TRUE(script->finished());
}

TEST(Input, BadScriptsNameTheFileLineAndExpectation) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"soon down 1 2", "s.txt:1: expected a time in seconds, found \"soon\""},
        {"\n0.1 tap 1 2", "s.txt:2: unknown event type \"tap\""},
        {"0.1 down 1", "s.txt:1: expected two numbers x y in pixels"},
        {"0.1 down", "s.txt:1: \"down\" needs x and y in pixels"},
        {"0.1 key", "s.txt:1: \"key\" needs a key name"},
        {"[{\"t\": 1}]",
         "s.txt: event [0]: expected an object with a number \"t\" and a string \"type\""},
        {"[1, 2", "s.txt: not a JSON array of input events"},
    };
    for (const Case& c : cases) {
        Log log;
        EXPECT_FALSE(ScriptedInput::parse(c.text, "s.txt", log)) << c.text;
        ASSERT_EQ(log.cursor(), 1u) << c.text;
        EXPECT_NE(log.since(0)[0].find(c.message), std::string::npos) << log.since(0)[0];
    }
}

TEST(Input, JsonScriptMatchesTextScript) {
    Log log;
    auto script = ScriptedInput::parse(
        R"([{"t": 0, "type": "down", "x": 5, "y": 6}, {"t": 0.5, "type": "up"}])", "s.json", log);
    ASSERT_TRUE(script);
    Input in;
    in.setSource(&*script);
    in.beginFrame(0.0);
    EXPECT_TRUE(in.pointerPressed());
    EXPECT_EQ(in.pointerPosition(), Vec2(5, 6));
    in.beginFrame(0.5);
    EXPECT_TRUE(in.pointerReleased());
    EXPECT_EQ(in.pointerPosition(), Vec2(5, 6));
}
