// End to end on the real executable: its command line, record and replay, and --verify-levels.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/game_timeout.h"

namespace {

namespace fs = std::filesystem;

// Runs the built program as a child process through the shell and judges it by its exit status,
// its two output streams and the files it leaves. The fixture gives a test its own directory under
// the system's temporary one, and captured output, save folders, recordings and edited scenes go
// there. Most tests past the option checks make or hand-write a recording and pass it to --replay.
// The statuses they expect are 0 for success, 1 for a run that failed or differed, 2 for arguments
// or files the program cannot use, and 3 for a recording that was cut short.
const fs::path kRepo = fs::path(TENHEAP_ASSETS_DIR).parent_path();
// Joined below the build directory, while kRepo drops the last component of the assets path. That
// path must therefore come without a trailing slash: "/r/assets" gives "/r", but "/r/assets/"
// would give "/r/assets".
const fs::path kBinary = fs::path(TENHEAP_BINARY_DIR) / "apps/tenheap";

// Reads the whole file in one go. One that cannot be opened gives an empty string rather than an
// error, so a missing output shows up as a failed search in an empty text.
std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Outcome {
    // Stays -1 when there is no exit code to report, a value that no test expects.
    int status = -1;
    std::string out, err;
};

// Owns the scratch directory and the one way to start the program. Captures have fixed names in
// that directory, so a second run overwrites the first one's files; the Outcome already returned
// keeps its own copies.
class App : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a missing build gives this
        // one message rather than a shell error from every call.
        ASSERT_TRUE(fs::exists(kBinary))
            << kBinary << " is missing: build the tenheap target first";
        // The process id keeps test processes running side by side apart, and the test name keeps
        // the tests of one process apart.
        dir = fs::temp_directory_path() /
              ("tenheap_session_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run never reaches TearDown, and process ids come round again, so leftovers
        // under the same name go first. Removing a directory that does not exist is not an error.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // The files go even when the test failed, which is why the assertions print the captured
    // output themselves.
    void TearDown() override { fs::remove_all(dir); }

    // Runs tenheap with `args` (shell words) and standard input from `input` when given.
    Outcome tenheap(const std::string& args, const std::string& input = "") {
        // The arguments are pasted in unquoted so that one string can hold several words; callers
        // put single quotes around paths themselves. The two streams go to separate files because
        // some tests compare stderr exactly.
        std::string command = th::test::kGameTimeout + "'" + kBinary.string() + "' " + args +
                              " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() +
                              "'";
        // Without input there is no redirection, and the child inherits the test's own standard
        // input. The temporary stream closes at the end of its statement, so the file is complete
        // before the command starts.
        if (!input.empty()) {
            std::ofstream(dir / "in") << input;
            command += " <'" + (dir / "in").string() + "'";
        }
        Outcome r;
        const int raw = std::system(command.c_str());
        // system() returns a wait status, not the exit code: on Linux exit code 2 arrives as 512,
        // and WEXITSTATUS turns it back into 2. A child ended by a signal has no exit code and
        // gives -1.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readFile(dir / "out");
        r.err = readFile(dir / "err");
        return r;
    }

    // A copy of the authored scenes that a test may change.
    fs::path copyScenes() {
        // Returns the directory of the copies. Call it once per test, since copy_file throws when
        // the target is already there.
        const fs::path to = dir / "scenes";
        fs::create_directories(to);
        // Every file is copied, not just the scene under test, because scenes include others by
        // file name, as wide.json does below. The loop does not descend, so the source directory
        // has to stay flat.
        for (const auto& f : fs::directory_iterator(kRepo / "assets/scenes"))
            fs::copy_file(f.path(), to / f.path().filename());
        return to;
    }

    // Set in SetUp before anything uses it; all paths the tests write to are built from it.
    fs::path dir;
};

// The messages are compared whole, final newline included, so a second line on stderr or a changed
// word fails the case.
TEST_F(App, BadOptionsGetOneLineNamingTheFlag) {
    struct Case {
        std::string args, message;
    };
    // The arguments are shell words: '' reaches the program as an empty argument. /dev/zero never
    // ends and /tmp is a directory, so both have to be refused by file type before any reading.
    // Level 101 is the first one past the defined range of 0 to 100.
    const Case cases[] = {
        {"--seed x", "tenheap: --seed expects a non-negative integer, got \"x\"\n"},
        {"--seed", "tenheap: --seed needs a non-negative integer\n"},
        {"--frames -1", "tenheap: --frames expects a non-negative integer, got \"-1\"\n"},
        {"--seconds soon", "tenheap: --seconds expects a non-negative number, got \"soon\"\n"},
        {"--scene ''", "tenheap: --scene needs a non-empty path\n"},
        {"--bogus", "tenheap: unknown option \"--bogus\" (see --help)\n"},
        {"--pace brisk",
         "tenheap: --pace expects slow, typical or fast (or a list: slow,fast), got \"brisk\"\n"},
        {"--verify-levels 9-3",
         "tenheap: --verify-levels expects a level or a range FIRST-LAST, got \"9-3\"\n"},
        {"--runs 0", "tenheap: --runs expects a positive integer up to 1000, got \"0\"\n"},
        {"--replay '" + (kRepo / "README.md").string() + "'",
         "tenheap: " + (kRepo / "README.md").string() + ":1: not a JSON object\n"},
        {"--replay /dev/zero", "tenheap: /dev/zero: not a regular file\n"},
        {"--replay /tmp", "tenheap: /tmp: not a regular file\n"},
        {"--runs 2147483647 --verify-levels",
         "tenheap: --runs expects a positive integer up to 1000, got \"2147483647\"\n"},
        {"--verify-levels --record x.jsonl",
         "tenheap: --record does not record --verify-levels (its runs are replayed with "
         "--play-level N --seed S --record FILE)\n"},
        {"--replay x.jsonl --record y.jsonl", "tenheap: --record does not record a --replay\n"},
        {"--verify-levels --play-level 3",
         "tenheap: --verify-levels and --play-level are two modes; give one\n"},
        {"--play-level 3 --pace slow,fast",
         "tenheap: --play-level plays at one --pace (slow, typical or fast), got 2 of them\n"},
        {"--json v.json", "tenheap: --json is an option of --verify-levels\n"},
        {"--play-level 101",
         "tenheap: --play-level: level 101 has no definition (the scene defines 0 to 100)\n"},
    };
    // EXPECT rather than ASSERT, so one wrong message does not hide the cases after it; the
    // arguments are printed to tell them apart.
    for (const Case& c : cases) {
        const Outcome r = tenheap(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
    }
    const Outcome help = tenheap("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* flag :
         {"--verify-levels", "--record", "--replay", "--pace", "--play-level", "--version"})
        EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
    const Outcome version = tenheap("--version");
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the start, so this is a "starts with" check that
    // leaves the version itself open.
    EXPECT_EQ(version.out.rfind("tenheap ", 0), 0u) << version.out;
}

// The first tutorial level driven like a player: play, two drags onto the slots, pause, resume.
const char* kTutorialSession = R"({"cmd": "advance", "frames": 150}
{"cmd": "click", "object": "Canvas/MainMenu/PlayButton"}
{"cmd": "advance", "seconds": 2.5}
{"cmd": "pointer", "action": "down", "object": {"name": "Piece1_1"}}
{"cmd": "advance", "frames": 3}
{"cmd": "pointer", "action": "move", "object": "Slots/Slot2"}
{"cmd": "advance", "frames": 40}
{"cmd": "pointer", "action": "up"}
{"cmd": "advance", "seconds": 1}
{"cmd": "pointer", "action": "down", "object": {"name": "Piece1_9"}}
{"cmd": "advance", "frames": 3}
{"cmd": "pointer", "action": "move", "object": "Slots/Slot2"}
{"cmd": "advance", "frames": 40}
{"cmd": "pointer", "action": "up"}
{"cmd": "advance", "seconds": 2}
{"cmd": "pointer", "action": "down", "object": "Canvas/Hud/PauseButton"}
{"cmd": "advance", "frames": 2}
{"cmd": "pointer", "action": "up"}
{"cmd": "advance", "seconds": 1}
{"cmd": "pointer", "action": "down", "object": "Canvas/PauseMenu/ResumeButton"}
{"cmd": "advance", "frames": 2}
{"cmd": "pointer", "action": "up"}
{"cmd": "advance", "seconds": 1}
)";

TEST_F(App, ARecordedSessionReplaysToTheSameDigestsAndAChangedSceneStopsAtItsFirstFrame) {
    // The second half edits a level, so the session has to be recorded on a copy from the start:
    // the replay loads the scene from the path in the recording.
    const fs::path scenes = copyScenes();
    const std::string common = "--scene '" + (scenes / "game.json").string() + "' --save-dir '" +
                               (dir / "save").string() + "'";
    // In drive mode the requests come from standard input, one JSON object per line.
    const Outcome drive = tenheap(
        "--drive --headless " + common + " --record '" + (dir / "session.jsonl").string() + "'",
        kTutorialSession);
    ASSERT_EQ(drive.status, 0) << drive.err;
    const std::string recording = readFile(dir / "session.jsonl");
    // Both forms must be there: pointer presses as input events, and the click as the request it
    // came in.
    EXPECT_NE(recording.find("\"e\":\"down\""), std::string::npos);
    EXPECT_NE(recording.find("\"request\":{\"cmd\":\"click\""), std::string::npos);

    // Only the file is given. Scene, seed and starting store values come from its header, so the
    // replay needs neither --scene nor --save-dir.
    const Outcome same = tenheap("--replay '" + (dir / "session.jsonl").string() + "'");
    EXPECT_EQ(same.status, 0) << same.err;
    // The requests add up to about 690 frames besides the click's own. With a digest every 60
    // frames and one on the end line, that makes about 12, so the pattern leaves room for small
    // changes in length.
    EXPECT_TRUE(std::regex_search(same.err, std::regex("all 1[0-9] digests match"))) << same.err;

    // The tutorial's 3 lies elsewhere: nothing shows it before the level starts at frame 151.
    const fs::path levels = scenes / "levels.json";
    const std::string before = readFile(levels);
    const std::string after =
        std::regex_replace(before, std::regex(R"(\[0\.0, 0\.22, 2\.2\])"), "[0.3, 0.22, 2.2]");
    // If levels.json were reformatted, the pattern would match nothing, the replay would run on
    // unchanged levels and the checks below would fail for a misleading reason. This stops the
    // test at the real cause.
    ASSERT_NE(before, after);
    std::ofstream(levels) << after;
    const Outcome changed = tenheap("--replay '" + (dir / "session.jsonl").string() + "'");
    EXPECT_EQ(changed.status, 1);
    EXPECT_NE(changed.err.find("has changed since the recording"), std::string::npos)
        << changed.err;
    // Digests fall on frames 60, 120, 180 and so on. The level starts at frame 151, so the first
    // two still match and 180 is the first that can show the moved piece.
    EXPECT_NE(changed.err.find("replay differs from the recording at frame 180 (3.00 s"),
              std::string::npos)
        << changed.err;
}

// A scripted headless session presses the Play button: the replay must hand the press to the
// widget first too (it once reached the scene behind it and parted at the next digest).
TEST_F(App, AHeadlessSessionPressingAWidgetReplaysToTheSameDigests) {
    // Each line is a time in seconds, an action and, for a press, a screen point. The release
    // comes 0.1 s later at no point of its own.
    std::ofstream(dir / "play.txt") << "1.00 down 360 486\n1.10 up\n";
    const std::string recording = (dir / "headless.jsonl").string();
    const Outcome run =
        tenheap("--headless --seconds 4 --script '" + (dir / "play.txt").string() +
                "' --save-dir '" + (dir / "save").string() + "' --record '" + recording + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // The replay's command line names nothing but the file, so the recording itself has to say
    // that presses are offered to widgets first.
    EXPECT_NE(readFile(recording).find("\"uiHitTest\":true"), std::string::npos);
    const Outcome replay = tenheap("--replay '" + recording + "'");
    EXPECT_EQ(replay.status, 0) << replay.err;
    // Four seconds at 60 frames a second are 240 frames, with digests at 60, 120, 180 and 240.
    EXPECT_NE(replay.err.find("all 4 digests match"), std::string::npos) << replay.err;
}

// The bot looks at the heap with rays between frames; a replay has no bot, so looking must not
// change the simulation (level 50 once parted from its recording after 11 s).
TEST_F(App, ABotSessionReplaysToTheSameDigests) {
    const std::string recording = (dir / "bot.jsonl").string();
    const Outcome play = tenheap("--play-level 50 --seed 1 --save-dir '" + (dir / "save").string() +
                                 "' --record '" + recording + "'");
    ASSERT_EQ(play.status, 0) << play.err;
    const Outcome replay = tenheap("--replay '" + recording + "'");
    EXPECT_EQ(replay.status, 0) << replay.err;
    // The count is left open because the session's length depends on how the bot's play goes.
    EXPECT_TRUE(std::regex_search(replay.err, std::regex("all [0-9]+ digests match")))
        << replay.err;

    // The bot's session and its replay name the same records, each with the digest of the
    // play that set it: what a board that is sent a record and its recording compares.
    const std::regex record(
        "record Highest: level 50, score 50, tenths [1-9][0-9]*, seed 1, "
        "date [0-9]{8}, digest [0-9a-f]{8}");
    // The matches point into the searched strings, so play.out and replay.err must outlive them.
    // The session prints its record on stdout, the replay on stderr.
    std::smatch played, replayed;
    ASSERT_TRUE(std::regex_search(play.out, played, record)) << play.out;
    ASSERT_TRUE(std::regex_search(replay.err, replayed, record)) << replay.err;
    EXPECT_EQ(played.str(), replayed.str());
    // Eight zeros would fit the pattern's digest too, so they are ruled out separately.
    EXPECT_EQ(played.str().find("digest 00000000"), std::string::npos);
}

// A valid header and a few lines; each case spoils one value.
const std::string kHeader =
    R"({"format":"tenheap-session","version":1,"seed":1,"scene":")" +
    (kRepo / "assets/scenes/test_scene.json").string() +
    R"(","screen":[720,1280],"fixedDeltaTime":0.02,"startFrame":0,"store":{"Level":4})";

// kHeader is left without its closing brace so that a case can append a field. An appended "seed"
// then appears twice in the object, and the message must be about the later one.
TEST_F(App, ARecordingWithABadValueIsRefusedNamingItsLine) {
    struct Case {
        std::string header, line, message;
    };
    // A valid second line, so that in the header cases nothing but the header is at fault; the
    // step is 1/60 s as a float.
    const std::string ok = R"({"f":1,"dt":0.016666668})";
    const Case cases[] = {
        {R"(,"seed":"1")", ok, ":1: expected \"seed\" to be a non-negative integer, got \"1\""},
        {R"(,"seed":null)", ok, ":1: expected \"seed\" to be a non-negative integer, got null"},
        {R"(,"screen":[])", ok, ":1: expected \"screen\" to be [width, height]"},
        {R"(,"startFrame":-1)", ok, ":1: expected \"startFrame\" to be an integer from 0 to"},
        {R"(,"fixedDeltaTime":1e-6)", ok,
         ":1: expected \"fixedDeltaTime\" to be a number from 0.001 to 0.1"},
        {R"(,"store":{"Level":99999999999})", ok,
         ":1: expected the store's \"Level\" to be a 32-bit integer"},
        {R"(,"store":[1])", ok, ":1: expected \"store\" to be an object"},
        {"", R"({"f":4294967296,"dt":0.016666668})",
         ":2: expected \"f\" to be an integer from 0 to 5184000"},
        {"", R"({"f":1,"dt":"x"})", ":2: expected \"dt\" to be a number from 0 to 1"},
        {"", R"({"f":1,"e":"down","x":"x","y":3})", ":2: expected \"x\" to be a number"},
        {"", R"({"f":1,"e":"down"})",
         ":2: expected \"x\" to be a number from -1e+06 to 1e+06, got null"},
        {"", R"({"f":1,"e":"keydown","key":null})", ":2: expected \"key\" to be a string"},
        {"", R"({"f":1,"e":"resize","w":-4,"h":3})", ":2: expected \"w\" to be an integer"},
        {"", R"({"f":1,"digest":7})", ":2: expected \"digest\" to be a string"},
        {"", R"({"f":1,"request":{"cmd":"advance","frames":1000000}})",
         ":2: expected \"request\" to be a driver request that a recording holds"},
        {"",
         R"({"f":1,"request":{"cmd":"click","object":)" + std::string(40, '[') +
             std::string(40, ']') + "}}",
         ":2: not a JSON object"},
        {"",
         R"({"f":1,"t":0.02,"digest":"0123456789abcdef","end":true})"
         "\n"
         R"({"f":2,"dt":0.1})",
         ":3: a line after the end line"},
        {"",
         R"({"f":5,"dt":0.1})"
         "\n"
         R"({"f":2,"dt":0.1})",
         ":3: frame 2 after frame 5; the lines of a recording come in frame order"},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / "bad.jsonl";
        std::ofstream(file) << kHeader << c.header << "}\n" << c.line << "\n";
        const Outcome r = tenheap("--replay '" + file.string() + "'");
        EXPECT_EQ(r.status, 2) << c.header << c.line << "\n" << r.err;
        // Only the start is compared, since some messages go on with the value found or the upper
        // bound.
        EXPECT_EQ(r.err.rfind("tenheap: " + file.string() + c.message, 0), 0u)
            << c.header << c.line << "\n"
            << r.err;
    }
    // A scene that is not a regular file is refused before anything reads it whole.
    std::ofstream(dir / "zero.jsonl")
        << std::regex_replace(kHeader, std::regex(R"("scene":"[^"]*")"), R"("scene":"/dev/zero")")
        << "}\n";
    const Outcome zero = tenheap("--replay '" + (dir / "zero.jsonl").string() + "'");
    // Status 1, not 2: the recording itself is well formed, and what fails is loading the scene it
    // names.
    EXPECT_EQ(zero.status, 1);
    EXPECT_NE(zero.err.find("/dev/zero: cannot read the file: not a regular file"),
              std::string::npos)
        << zero.err;
    // Opening a FIFO for reading blocks until a writer comes, and none does here. The program has
    // to look at the file type before it opens the file.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const Outcome fifo = tenheap("--replay '" + (dir / "fifo").string() + "'");
    EXPECT_EQ(fifo.status, 2);
    EXPECT_NE(fifo.err.find("not a regular file"), std::string::npos) << fifo.err;
}

// A scene whose include list would overflow a recursive pattern: read as JSON, it records.
TEST_F(App, ASceneWithALongIncludeListRecordsAndReplays) {
    const fs::path scenes = copyScenes();
    // The 200000 spaces lie inside the array, where JSON ignores them, so the file is valid and
    // includes just one scene.
    std::ofstream(scenes / "wide.json")
        << R"({"include": ["test_scene.json")" << std::string(200000, ' ') << "]}";
    const std::string recording = (dir / "wide.jsonl").string();
    const Outcome record =
        tenheap("--headless --frames 70 --scene '" + (scenes / "wide.json").string() +
                "' --save-dir '" + (dir / "save").string() + "' --record '" + recording + "'");
    ASSERT_EQ(record.status, 0) << record.err;
    const Outcome replay = tenheap("--replay '" + recording + "'");
    EXPECT_EQ(replay.status, 0) << replay.err;
    // Seventy frames give one digest at frame 60 and one on the end line at frame 70.
    EXPECT_NE(replay.err.find("all 2 digests match"), std::string::npos) << replay.err;
}

TEST_F(App, ACutShortRecordingSaysSoAndATornLastLineIsLeftOut) {
    const std::string full = (dir / "full.jsonl").string();
    ASSERT_EQ(tenheap("--headless --frames 130 --save-dir '" + (dir / "save").string() +
                      "' --record '" + full + "'")
                  .status,
              0);
    std::vector<std::string> lines;
    {
        std::istringstream in(readFile(full));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    // The indexes below rest on this layout: 0 is the header, 1 the frame step, written once
    // because it does not change, 2 the digest at frame 60, 3 the one at 120, and 4 the end line
    // at 130.
    ASSERT_EQ(lines.size(), 5u);  // header, dt, two digests, end
    // Writes the first `count` lines whole, then `tail` with no newline added, and returns the
    // arguments that replay the file. The stream closes as the lambda returns, before the program
    // starts.
    auto write = [&](const std::string& name, size_t count, const std::string& tail) {
        std::ofstream out(dir / name);
        for (size_t i = 0; i < count; ++i) out << lines[i] << "\n";
        out << tail;
        return "--replay '" + (dir / name).string() + "'";
    };
    // With only the header there is no frame to play, so the replay ends at frame 0 and reports
    // the cut through status 3, not as a match.
    const Outcome header = tenheap(write("header.jsonl", 1, ""));
    EXPECT_EQ(header.status, 3) << header.err;
    EXPECT_NE(header.err.find("cut short at frame 0"), std::string::npos) << header.err;
    // Header, step and the digest at frame 60: what is there matches, yet the status is still 3
    // because no end line confirms that the session was complete.
    const Outcome cut = tenheap(write("cut.jsonl", 3, ""));
    EXPECT_EQ(cut.status, 3) << cut.err;
    EXPECT_NE(cut.err.find("all 1 digests match"), std::string::npos) << cut.err;
    EXPECT_NE(cut.err.find("cut short at frame 60"), std::string::npos) << cut.err;
    // Four whole lines and the first 20 characters of the end line, as a process stopped in the
    // middle of a write would leave them.
    const Outcome torn = tenheap(write("torn.jsonl", 4, lines[4].substr(0, 20)));
    EXPECT_EQ(torn.status, 3) << torn.err;
    EXPECT_NE(torn.err.find("torn.jsonl:5: the last line is cut short; replaying up to line 4"),
              std::string::npos)
        << torn.err;
    // The digests at 60 and 120 count; the end line's own is lost with the torn line.
    EXPECT_NE(torn.err.find("all 2 digests match"), std::string::npos) << torn.err;
    // A torn line is only forgiven at the end.
    const Outcome middle =
        tenheap(write("middle.jsonl", 2, lines[2].substr(0, 20) + "\n" + lines[3] + "\n"));
    // The same kind of torn line with a whole one after it is a damaged file, not a short one,
    // hence status 2 instead of 3.
    EXPECT_EQ(middle.status, 2) << middle.err;
    EXPECT_NE(middle.err.find("middle.jsonl:3: not a JSON object"), std::string::npos)
        << middle.err;
}

// --record onto a file the session reads or writes is refused before anything is opened.
TEST_F(App, ARecordingOntoAFileTheSessionUsesIsRefusedAndTheFileKept) {
    const fs::path save = dir / "save";
    const std::string saveArg = " --save-dir '" + save.string() + "'";
    // This run creates the save folder and its database with known values. It has to come first,
    // because the hard link below needs an existing file.
    ASSERT_EQ(tenheap("--drive --headless" + saveArg,
                      R"({"cmd": "store", "set": {"Level": 42, "Coin": 999, "Diamond": 55}})"
                      "\n")
                  .status,
              0);
    const fs::path scenes = copyScenes();
    std::ofstream(dir / "script.txt") << "wait 0.1\n";
    // A second name for the same file: comparing paths would not notice it, only comparing the
    // files' identity does.
    fs::create_hard_link(save / "progress.sqlite", dir / "linked.sqlite");
    const std::string scene = " --scene '" + (scenes / "game.json").string() + "'";
    // Not all of these appear on the command line: the database and its write-ahead log follow
    // from --save-dir, and ui.json is a scene file that no argument names.
    const fs::path targets[] = {save / "progress.sqlite",     dir / "linked.sqlite",
                                save / "progress.sqlite-wal", scenes / "game.json",
                                scenes / "ui.json",           dir / "script.txt"};
    for (const fs::path& target : targets) {
        // The write-ahead log may not exist at this point; an empty text then stands for it both
        // before and after.
        const std::string before = fs::exists(target) ? readFile(target) : "";
        const Outcome r =
            tenheap("--headless --frames 10" + saveArg + scene + " --script '" +
                    (dir / "script.txt").string() + "' --record '" + target.string() + "'");
        EXPECT_EQ(r.status, 2) << target;
        EXPECT_NE(r.err.find("recording there would overwrite it"), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(target) ? readFile(target) : "", before) << target;
    }
    // A new process reads the values back, which shows that the database still opens and holds
    // them. The answer lists the keys alphabetically, not in the order they were set.
    const Outcome kept = tenheap("--drive --headless" + saveArg, R"({"cmd": "store"})"
                                                                 "\n");
    EXPECT_NE(kept.out.find(R"("Coin":999,"Diamond":55,"Level":42)"), std::string::npos)
        << kept.out;
}

// A recording that cannot be written says so when it happens: stderr, the driver's info (and so
// the banner, which shows the same warnings), and the exit status.
TEST_F(App, ARecordingWriteFailureIsAWarningAtOnce) {
    // On Linux each write to /dev/full fails with "No space left on device". No request advances
    // the game, so the failure must show at frame 0.
    const Outcome r = tenheap(
        "--drive --headless --save-dir '" + (dir / "save").string() + "' --record /dev/full",
        R"({"cmd": "info"})"
        "\n");
    // The driver answered its request normally; the lost recording alone makes the status 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(R"("warnings":["Recording stopped: No space left on device"])"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("--record: cannot write /dev/full: No space left on device; the "
                         "recording ends at frame 0"),
              std::string::npos)
        << r.err;
}

// Level 3 runs on what level 2's clock leaves, so level 2's clock holds level 3's minute on top
// of its own 40 s: its row counts the clock without that minute.
TEST_F(App, VerifyLevelsMeasuresLevelTwoWithoutTheMinuteItHoldsForTheTutorial) {
    // A single run is enough, as the test reads the level's clock and not how often it is cleared.
    // One frame at 60 a second leaves 40 - 1/60 = 39.983 s, so the pattern takes 39.9 as well as
    // 40.0.
    const Outcome r =
        tenheap("--verify-levels 2 --runs 1 --jobs 1 --json '" + (dir / "v.json").string() + "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The clock has run a frame when play begins.
    EXPECT_TRUE(std::regex_search(readFile(dir / "v.json"),
                                  std::regex(R"("levelSeconds": (39\.9|40\.0)[0-9]*,)")))
        << readFile(dir / "v.json");
}

TEST_F(App, VerifyLevelsFailsOnALevelMadeTooShortAndNamesIt) {
    const fs::path scenes = copyScenes();
    const fs::path levels = scenes / "levels.json";
    const std::string text = readFile(levels);
    // The newline is part of the marker; without it "// level 10" would match as well.
    const auto at = text.find("// level 1\n");
    ASSERT_NE(at, std::string::npos);
    // The text before the marker is kept as it is, and format_first_only changes just the first
    // timer after it, so the other levels keep their clocks.
    const std::string shortened =
        text.substr(0, at) + std::regex_replace(text.substr(at), std::regex(R"("timer": \d+)"),
                                                "\"timer\": 3",
                                                std::regex_constants::format_first_only);
    std::ofstream(levels) << shortened;
    const Outcome r =
        tenheap("--scene '" + (scenes / "game.json").string() +
                "' --verify-levels 1 --runs 2 --jobs 2 --json '" + (dir / "v.json").string() +
                "' --svg '" + (dir / "v.svg").string() + "'");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    // Three seconds are too few for either run, and the report must name the level, the pace and
    // the count.
    EXPECT_NE(r.out.find("level 1 misses its bar at the typical pace: cleared in 0 of 2 runs"),
              std::string::npos)
        << r.out;
    // Progress goes to stderr, which keeps the report on stdout free of it.
    EXPECT_NE(r.err.find("verify: 2 of 2 runs"), std::string::npos) << r.err;
    EXPECT_NE(readFile(dir / "v.json").find("\"pass\": false"), std::string::npos);
    EXPECT_NE(readFile(dir / "v.svg").find("<polyline"), std::string::npos);
    // The level is still the shortened one, which alone would give status 1. Status 2 shows that a
    // report that cannot be written takes precedence over a missed bar.
    const Outcome full = tenheap("--scene '" + (scenes / "game.json").string() +
                                 "' --verify-levels 1 --runs 1 --json /dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_NE(full.err.find("tenheap: --json: cannot write /dev/full: No space left on device"),
              std::string::npos)
        << full.err;
}

}  // namespace
