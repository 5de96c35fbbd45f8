// The game in its window, as a person sees and plays it: the real executable on the test scene,
// its screenshot read back as pixels, and a real mouse drag sent through the X server (xdotool).
// Needs a display (the test command provides Xvfb); skipped without one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/game_types.h"
#include "game/pieces/number.h"
#include "platform/camera/camera.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"
#include "platform/visual/mesh_renderer.h"
#include "platform/world/world.h"
#include "tests/support/game_timeout.h"
#include "tests/support/png.h"

namespace th {
namespace {

namespace fs = std::filesystem;
using test::Png;
using test::Rgb;
using namespace std::chrono_literals;

const fs::path kBinary = fs::path(TENHEAP_BINARY_DIR) / "apps/tenheap";
const fs::path kScene = fs::path(TENHEAP_ASSETS_DIR) / "scenes/test_scene.json";
constexpr float kDt = 1.0f / 60.0f;

// How a test starts the game: under a time limit, and for a sanitizer build without the leak
// check (closing the window unloads the OpenGL driver, after which the leak checker can no longer
// name, nor so suppress, what the driver keeps to the end; leaks of our own code are checked
// in-process by the renderer's and the scene's tests).
const std::string kLaunch =
    test::kGameTimeout + "env ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"";

bool haveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs a shell command and returns what it printed, or nullopt when it failed.
std::optional<std::string> output(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    if (pclose(pipe) != 0) return std::nullopt;
    return out;
}

// The test scene as the game loads it, headless, to know where things are on the screen.
struct Scene {
    World w;
    bool loaded = false;

    Scene(Vec2 screen, int frames) {
        registerGameTypes(w);
        w.setScreenSize(screen);
        loaded = loadScene(w, kScene);
        for (int i = 0; loaded && i < frames; ++i) w.frame(kDt);
    }
    Object* at(const std::string& path) { return w.scene().findByPath(path).get(); }
    Vec2 screenOf(Vec3 p) { return Vec2(w.mainCamera()->worldToScreen(p, w.screenSize())); }
    // What the pointer's ray meets first at a screen point.
    Object* hitAt(Vec2 p) {
        const auto hit = w.physics().raycast(w.mainCamera()->screenPointToRay(p, w.screenSize()));
        return hit ? hit->object.get() : nullptr;
    }
};

float difference(Rgb a, Rgb b) {
    const Rgb d = glm::abs(a - b);
    return std::max(d.x, std::max(d.y, d.z));
}

// The mix of the channels, whatever the light: lit and shaded faces of one colour share it.
Rgb chroma(Rgb c) {
    return c / std::max(c.x + c.y + c.z, 1.0f);
}

std::string describe(Rgb c) {
    return "(" + std::to_string(int(c.x)) + ", " + std::to_string(int(c.y)) + ", " +
           std::to_string(int(c.z)) + ")";
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBinary))
            << kBinary << " is missing: build the tenheap target first";
        dir = fs::temp_directory_path() /
              ("tenheap_window_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string args() const {
        return kLaunch + " '" + kBinary.string() + "' --scene '" + kScene.string() +
               "' --save-dir '" + (dir / "save").string() + "'";
    }

    fs::path dir;
};

TEST_F(WindowTest, ScreenshotShowsTheFloorTheSlotsThePiecesAndTheLabel) {
    if (!haveDisplay()) GTEST_SKIP() << "no display (DISPLAY is not set)";
    const fs::path png = dir / "s.png";
    const int status = std::system((args() + " --window --screenshot '" + png.string() +
                                    "' --frames 30 2>'" + (dir / "stderr.txt").string() + "'")
                                       .c_str());
    ASSERT_EQ(status, 0) << readFile(dir / "stderr.txt");
    const auto shot = Png::load(png);
    ASSERT_TRUE(shot) << "no readable PNG at " << png;
    ASSERT_EQ(shot->width, 720);
    ASSERT_EQ(shot->height, 1280);

    // The screenshot advances by 1/60 s a frame: the same 30 frames headless are the same scene.
    Scene s({720, 1280}, 30);
    ASSERT_TRUE(s.loaded) << s.w.log().since(0).back();
    const Rgb sky = Vec3(s.w.mainCamera()->backgroundColor) * 255.0f;

    // The floor's colour near the middle of the screen, where no piece lies.
    const Object* floor = s.at("Floor");
    ASSERT_TRUE(floor);
    const Rgb floorColor = Vec3(floor->get<MeshRenderer>()->color) * 255.0f;
    std::optional<Vec2> onFloor;
    for (float r = 0; r < 300 && !onFloor; r += 20)
        for (Vec2 p :
             {Vec2(360, 640 - r), Vec2(360 - r, 640), Vec2(360 + r, 640), Vec2(360, 640 + r)})
            if (s.hitAt(p) == floor) onFloor = p;
    ASSERT_TRUE(onFloor) << "the floor is not under the middle of the screen";
    const Rgb atFloor = shot->at(*onFloor);
    EXPECT_LT(difference(chroma(atFloor), chroma(floorColor)) * 255.0f, 12.0f) << describe(atFloor);
    EXPECT_GT(difference(atFloor, sky), 40.0f);

    // Each slot's marker where the camera puts it: light and grey, unlike the floor.
    for (int n = 1; n <= 3; ++n) {
        const Object* marker = s.at("Slots/Slot" + std::to_string(n) + "/Marker");
        ASSERT_TRUE(marker);
        const Rgb c = shot->at(s.screenOf(marker->position()));
        EXPECT_GT(std::min(c.x, std::min(c.y, c.z)), 140.0f) << "slot " << n << " " << describe(c);
        EXPECT_LT(difference(chroma(c), Rgb(1.0f / 3)) * 255.0f, 12.0f)
            << "slot " << n << " " << describe(c);
    }

    // Pieces show their family's colour where the pointer would press them.
    int checked = 0;
    for (const ObjectRef& piece : s.w.scene().findAllWithTag("Number")) {
        const Vec2 p = s.screenOf(piece->position());
        const MeshRenderer* look = piece->get<MeshRenderer>();
        if (s.hitAt(p) != piece.get() || !look || look->pattern != SurfacePattern::Plain) continue;
        const Rgb c = shot->at(p);
        EXPECT_LT(difference(chroma(c), chroma(Vec3(look->color) * 255.0f)) * 255.0f, 20.0f)
            << piece->path() << " " << describe(c);
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no plain piece could be checked";

    // The title label: glyph pixels in its rect, over the sky around them.
    const Object* title = s.at("Hud/Title");
    ASSERT_TRUE(title);
    const ScreenRect rect = screenRectOf(*title, s.w.screenSize());
    int glyph = 0, total = 0;
    for (float y = rect.min.y; y < rect.max.y; y += 2)
        for (float x = rect.min.x; x < rect.max.x; x += 2, ++total)
            if (difference(shot->at({x, y}), sky) > 60.0f) ++glyph;
    EXPECT_GT(glyph, total / 30) << "the label drew " << glyph << " of " << total << " pixels";
    EXPECT_LT(difference(shot->at(rect.min + Vec2(2)), sky), 8.0f)
        << describe(shot->at(rect.min + Vec2(2)));
}

TEST_F(WindowTest, ScreenshotWithoutADisplayIsOneClearError) {
    const fs::path png = dir / "s.png";
    const int status =
        std::system(("unset DISPLAY WAYLAND_DISPLAY; " + args() + " --screenshot '" + png.string() +
                     "' --frames 2 2>'" + (dir / "stderr.txt").string() + "'")
                        .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(readFile(dir / "stderr.txt"),
              "tenheap: --screenshot needs a display to render with OpenGL (neither DISPLAY nor "
              "WAYLAND_DISPLAY is set); run it under xvfb-run\n");
    EXPECT_FALSE(fs::exists(png));
}

// A machine without a sound card: the sound library's own errors would come first, several lines
// of them; the game says once, in a line of its own, that it plays on without sound. A device
// name that names nothing makes any machine one.
TEST_F(WindowTest, WithoutASoundDeviceTheGameSaysOnceThatItRunsSilent) {
    if (!haveDisplay()) GTEST_SKIP() << "no display (DISPLAY is not set)";
    const fs::path err = dir / "stderr.txt";
    const int status = std::system(("SDL_AUDIODRIVER=alsa AUDIODEV=tenheap_no_such_device " +
                                    args() + " --window --frames 5 2>'" + err.string() + "'")
                                       .c_str());
    const std::string text = readFile(err);
    ASSERT_EQ(status, 0) << text;
    EXPECT_EQ(text.find("ALSA"), std::string::npos) << text;
    const std::string silent = "tenheap: no sound device; the game runs silent\n";
    const size_t at = text.find(silent);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(silent, at + 1), std::string::npos) << text;
}

// The window mode loads the scene on another thread while its window opens: a scene that cannot
// be loaded must still end the game with the message and status it gets headless (where the
// scene loads first and alone), before any window, device or missing display has its say.
TEST_F(WindowTest, ASceneThatCannotBeLoadedIsReportedAsHeadless) {
    const fs::path malformed = dir / "malformed.json";
    std::ofstream(malformed) << "{\"objects\": [";
    const fs::path png = dir / "s.png";
    const struct {
        const char* what;
        std::string mode;
    } modes[] = {
        {"window", "--window --frames 30"},
        {"screenshot", "--screenshot '" + png.string() + "' --frames 2"},
        {"no display", "--screenshot '" + png.string() + "' --frames 2"},
    };
    for (const fs::path& scene : {malformed, dir / "missing.json"}) {
        const auto run = [&](const std::string& prefix, const std::string& mode) {
            const fs::path err = dir / "stderr.txt";
            const int status =
                std::system((prefix + kLaunch + " '" + kBinary.string() + "' --scene '" +
                             scene.string() + "' --save-dir '" + (dir / "save").string() + "' " +
                             mode + " 2>'" + err.string() + "'")
                                .c_str());
            EXPECT_TRUE(WIFEXITED(status));
            return std::make_pair(WEXITSTATUS(status), readFile(err));
        };
        const auto headless = run("", "--headless --frames 2");
        EXPECT_EQ(headless.first, 1);
        ASSERT_NE(headless.second.find(scene.string()), std::string::npos) << headless.second;
        for (const auto& m : modes) {
            const bool display = std::string(m.what) != "no display";
            if (display && !haveDisplay()) continue;
            const auto shown = run(display ? "" : "unset DISPLAY WAYLAND_DISPLAY; ", m.mode);
            EXPECT_EQ(shown, headless) << m.what << ", " << scene.filename();
            EXPECT_FALSE(fs::exists(png)) << m.what;
        }
    }
}

// The game in a visible window, started with posix_spawn so that it can be stopped by its id.
class RunningGame {
  public:
    // `command` is a shell command line; the shell is replaced by the game, so the id is the
    // game's.
    bool start(const std::string& command, const fs::path& stderrFile) {
        const std::string line = "exec " + command;
        char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                        const_cast<char*>(line.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool ok = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!ok) pid_ = -1;
        return ok;
    }
    // SIGTERM reaches the window as a quit; returns the exit status, or -1 if it had to be killed.
    int stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(100ms);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
    }
    ~RunningGame() { stop(); }

  private:
    pid_t pid_ = -1;
};

// Waits until `file` holds a line starting with `line` (whole: ending there too) after the
// line `after` (empty: anywhere).
bool waitForLine(const fs::path& file, const std::string& line, const std::string& after,
                 std::chrono::seconds limit, bool whole = true) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        const std::string text = "\n" + readFile(file);
        size_t from = after.empty() ? 0 : text.find("\n" + after + "\n");
        if (from != std::string::npos &&
            text.find("\n" + line + (whole ? "\n" : ""), from) != std::string::npos)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST_F(WindowTest, MouseDragCarriesAPieceOntoTheSlotsAndItIsPlaced) {
    if (!haveDisplay()) GTEST_SKIP() << "no display (DISPLAY is not set)";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed";

    const fs::path log = dir / "stderr.txt";
    RunningGame game;
    ASSERT_TRUE(game.start(args() + " --window --verbose", log));
    const auto found =
        output("timeout 30 xdotool search --sync --onlyvisible --name '^tenheap$' | head -n 1");
    ASSERT_TRUE(found && !found->empty()) << "no tenheap window appeared\n" << readFile(log);
    const std::string window = found->substr(0, found->find('\n'));
    const auto geometry = output("xdotool getwindowgeometry --shell " + window);
    ASSERT_TRUE(geometry);
    int width = 0, height = 0;
    std::sscanf(geometry->substr(geometry->find("WIDTH=")).c_str(), "WIDTH=%d\nHEIGHT=%d", &width,
                &height);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);

    // Where the camera shows a piece the pointer can take, and the slot area, in this window.
    Scene s(Vec2(width, height), 60);
    ASSERT_TRUE(s.loaded);
    Object* piece = nullptr;
    for (const ObjectRef& p : s.w.scene().findAllWithTag("Number"))
        if (!piece && s.hitAt(s.screenOf(p->position())) == p.get()) piece = p.get();
    ASSERT_TRUE(piece) << "no piece can be pressed at its centre";
    const Vec2 from = s.screenOf(piece->position());
    const Vec2 to = s.screenOf(s.at("SlotArea")->position());
    const std::string family = std::to_string(piece->get<Number>()->modelID);

    // Pixels of the window, from its top-left corner.
    auto move = [&](Vec2 p) {
        return "mousemove --window " + window + " " + std::to_string(int(p.x)) + " " +
               std::to_string(height - int(p.y));
    };
    // Once the window draws, the heap settles as it did headless. A press before the first frame
    // would reach the game together with the moves after it, at the end of the drag.
    ASSERT_TRUE(waitForLine(log, "window: ", "", 60s, false)) << readFile(log);
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(std::system(("xdotool " + move(from) + " mousedown 1").c_str()), 0);
    std::this_thread::sleep_for(300ms);
    for (int i = 1; i <= 8; ++i) {
        ASSERT_EQ(std::system(("xdotool " + move(glm::mix(from, to, i / 8.0f))).c_str()), 0);
        std::this_thread::sleep_for(60ms);
    }
    // Held over the slot area, the carried piece enters it: its family becomes the current one.
    const bool carried = waitForLine(log, family, "", 10s);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
    EXPECT_TRUE(carried) << piece->path() << " never reached the slot area\n" << readFile(log);
    EXPECT_TRUE(waitForLine(log, "model aynı bir şey yap", family, 10s))
        << piece->path() << " was not placed\n"
        << readFile(log);
    EXPECT_EQ(game.stop(), 0) << readFile(log);
}

}  // namespace
}  // namespace th
