// SIGKILL at random moments while the real game commits progress: after every restart each
// acknowledged value must be there, the file must open without a warning, and a request's keys
// must land together or not at all. TENHEAP_KILLS sets the number of kills (default 50).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "tests/reliability/game_process.h"

namespace th::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What one store request sets: three keys that change together.
json valuesFor(int n) {
    return {{"Coin", n}, {"Diamond", n * 3}, {"Level", n % 101}};
}

TEST(reliability_Kill, EveryAcknowledgedWriteSurvivesASigkill) {
    ASSERT_TRUE(fs::exists(kBinary)) << kBinary;
    const char* env = std::getenv("TENHEAP_KILLS");
    const int kills = env && std::atoi(env) > 0 ? std::atoi(env) : 50;
    std::string tmpl = (fs::temp_directory_path() / "tenheap-kill-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    const std::vector<std::string> args = {
        "--drive",    "--headless",
        "--seed",     "3",
        "--save-dir", (dir / "save").string(),
        "--scene",    (kRepo / "assets/scenes/test_scene.json").string()};
    std::mt19937 random(20261223);

    int acknowledged = 0;  // the n of the last set answered as saved
    int inFlight = 0;      // the n sent when the kill came, 0 when none was
    int losses = 0, torn = 0, warned = 0;
    for (int kill = 0; kill <= kills; ++kill) {
        GameProcess game(args, dir / "stderr.txt");
        ASSERT_TRUE(game.started());
        // Every fifth kill lands during start-up: opening, migrating, the first commit.
        const bool early = kill < kills && kill % 5 == 0;
        if (!early || kill == kills) {
            const auto state = game.request(R"({"cmd": "store"})");
            const auto info = game.request(R"({"cmd": "info"})");
            ASSERT_TRUE(state && info) << "the game did not answer after kill " << kill;
            const json& v = (*state)["values"];
            const int coin = v.value("Coin", 0);
            if (coin != acknowledged && coin != inFlight) ++losses;
            if (coin != 0 && v != valuesFor(coin)) ++torn;
            if (!(*info)["warnings"].empty() || !(*info)["store"]["persistent"].get<bool>())
                ++warned;
            EXPECT_TRUE(coin == acknowledged || coin == inFlight)
                << "kill " << kill << ": Coin " << coin << ", acknowledged " << acknowledged;
            EXPECT_TRUE(coin == 0 || v == valuesFor(coin)) << v;
            EXPECT_TRUE((*info)["warnings"].empty()) << (*info)["warnings"];
            acknowledged = coin;
            inFlight = 0;
        }
        if (kill == kills) break;
        if (early) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
            game.kill();
            continue;
        }
        // A stream of writes with a frame between them, killed while a write is being served.
        const int writes = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < writes; ++i) {
            const int n = acknowledged + 1;
            const json set{{"cmd", "store"}, {"set", valuesFor(n)}};
            if (i + 1 == writes) {
                inFlight = n;
                game.send(set.dump());
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
                break;
            }
            const auto a = game.request(set.dump());
            ASSERT_TRUE(a && (*a)["ok"] == true) << (a ? a->dump() : "no answer");
            if ((*a)["saved"] == true) acknowledged = n;
            game.request(R"({"cmd": "advance", "frames": 1})");
        }
        game.kill();
    }
    RecordProperty("kills", kills);
    RecordProperty("losses", losses);
    std::printf("%d kills: %d lost acknowledged writes, %d torn requests, %d warnings\n", kills,
                losses, torn, warned);
    fs::remove_all(dir);
}

// A level cleared and killed on its level-cleared panel, before NEXT: the restarted game is on
// the next level with the level's diamonds banked.
TEST(reliability_Kill, AClearKilledBeforeNextIsKept) {
    ASSERT_TRUE(fs::exists(kBinary)) << kBinary;
    std::string tmpl = (fs::temp_directory_path() / "tenheap-clear-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    const std::vector<std::string> args = {
        "--drive",    "--headless",
        "--seed",     "5",
        "--save-dir", (dir / "save").string(),
        "--scene",    (kRepo / "assets/scenes/game.json").string()};
    {
        GameProcess game(args, dir / "stderr.txt");
        ASSERT_TRUE(game.started());
        ASSERT_TRUE(game.request(R"({"cmd": "store", "set": {"Level": 1, "Diamond": 4}})"));
        game.request(R"({"cmd": "advance", "frames": 1})");
        game.request(R"({"cmd": "click", "object": "Canvas/MainMenu/PlayButton"})");
        game.request(R"({"cmd": "advance", "seconds": 3})");
        // Level 1 is one ten: every piece goes onto the slots.
        const auto found = game.request(R"({"cmd": "find", "tag": "Number"})");
        ASSERT_TRUE(found);
        const json pieces = (*found)["objects"];
        ASSERT_GE(pieces.size(), 2u);
        for (const json& piece : pieces) {
            const json down = {{"cmd", "pointer"}, {"action", "down"}, {"object", piece["id"]}};
            game.request(down.dump());
            game.request(R"({"cmd": "advance", "frames": 6})");
            game.request(R"({"cmd": "pointer", "action": "move", "world": [0, 2, -2.5]})");
            game.request(R"({"cmd": "advance", "seconds": 0.5})");
            game.request(R"({"cmd": "pointer", "action": "up"})");
            game.request(R"({"cmd": "advance", "seconds": 0.6})");
        }
        bool cleared = false;
        for (int step = 0; step < 100 && !cleared; ++step) {
            game.request(R"({"cmd": "advance", "seconds": 0.05})");
            const auto left = game.request(R"({"cmd": "find", "tag": "Number"})");
            cleared = left && (*left)["objects"].empty();
        }
        ASSERT_TRUE(cleared) << "the ten did not merge";
        game.request(R"({"cmd": "advance", "frames": 2})");
        game.kill();
    }
    GameProcess again(args, dir / "stderr.txt");
    const auto state = again.request(R"({"cmd": "store"})");
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["values"].value("Level", 0), 2);
    EXPECT_EQ((*state)["values"].value("Diamond", 0), 7)
        << "the merge paid one diamond and the level its clear bonus of two";
    again.request(R"({"cmd": "advance", "frames": 1})");
    const auto label = again.request(R"({"cmd": "ui", "object": "Canvas/MainMenu/LevelNumber"})");
    ASSERT_TRUE(label);
    EXPECT_EQ((*label)["text"], "2");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace th::test
