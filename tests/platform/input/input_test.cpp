/*
 * Parses input scripts, in text and JSON form, and checks what an Input reports as it is stepped
 * through them. A parsed script is attached by address with setSource and must outlive the Input's
 * use of it. beginFrame then takes rising times in seconds, and each expectation reads the state
 * left by the latest call, so the order of steps matters. Rejected scripts follow one pattern: the
 * result tests false and one log line names the script and the reason.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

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
    // Times are absolute, not steps: 0.1 takes in both the down and the move stamped 0.10, while
    // the up at 0.30 is still to come.
    in.beginFrame(0.1);
    EXPECT_TRUE(in.pointerPressed());
    EXPECT_TRUE(in.pointerHeld());
    // The press is where it went down, even when a move follows in the same frame.
    EXPECT_EQ(in.pressPosition(), Vec2(100, 200));
    EXPECT_EQ(in.pointerPosition(), Vec2(150, 260));
    // No event is stamped between 0.1 and 0.2, so the press, which lasts one frame, is over while
    // the hold goes on.
    in.beginFrame(0.2);
    EXPECT_FALSE(in.pointerPressed());
    EXPECT_TRUE(in.pointerHeld());
    in.beginFrame(0.3);
    EXPECT_TRUE(in.pointerReleased());
    EXPECT_FALSE(in.pointerHeld());
    // A "key" event is a press with no hold; the "keydown" at 0.40 does hold, which is what drives
    // the axis to -1.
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
    // The leading newline in the second case shows that blank lines count towards the line number.
    // The bracketed cases get JSON errors although the name ends in .txt, so the content selects
    // the format.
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
        // Asserted, not merely expected, because the next line indexes the first log entry.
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
    // The up event carries no x or y, so the pointer stays where the down put it.
    EXPECT_EQ(in.pointerPosition(), Vec2(5, 6));
}

// A script file is read whole before the run: anything but a regular file of bounded size is
// refused at once instead of eating memory or blocking.
TEST(Input, ScriptFilesMustBeRegularAndBounded) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "tenheap-script-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs the string's own buffer, and the path is
    // taken only afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    const fs::path large = dir / "large.txt";
    std::ofstream(large) << "0.1 down 1 2\n";
    // Grows the file to one byte past the limit; its first line is a valid script, so size is the
    // only ground for refusal.
    fs::resize_file(large, ScriptedInput::kMaxScriptBytes + 1);
    const fs::path good = dir / "good.txt";
    std::ofstream(good) << "0.1 down 1 2\n0.2 up\n";

    struct Case {
        fs::path file;
        const char* message;  // empty: loads
    };
    std::vector<Case> cases = {
        {"/dev/zero", "not a regular file"},
        {dir, "not a regular file"},
        {dir / "missing.txt", "No such file"},
        {large, "larger than 16 MiB"},
        {good, ""},
    };
#ifndef __EMSCRIPTEN__
    // node's file system makes no FIFOs.
    const fs::path fifo = dir / "fifo";
    // Opening a FIFO with no writer normally blocks, so a load that did that before checking the
    // file type would hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({fifo, "not a regular file"});
#endif
    for (const Case& c : cases) {
        Log log;
        const auto script = ScriptedInput::load(c.file, log);
        if (!*c.message) {
            EXPECT_TRUE(script) << c.file;
            continue;
        }
        EXPECT_FALSE(script) << c.file;
        ASSERT_EQ(log.cursor(), 1u) << c.file;
        const std::string line = log.since(0)[0];
        EXPECT_NE(line.find(c.file.string()), std::string::npos) << line;
        EXPECT_NE(line.find(c.message), std::string::npos) << line;
    }
    fs::remove_all(dir);
}
