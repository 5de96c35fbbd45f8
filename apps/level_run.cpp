/*
 * Plays a level with the bot through the game's own menus and collects what came of it.
 * preparePlay swaps the world's store and analytics for ones in memory; playLevel reads its
 * starting level from that store and watches the recording to learn that play has begun. Waits,
 * presses and play itself all advance the world through Session::step, one fixed frame at a time.
 * Time limits are in game time, and a stop signal cuts them short.
 */
#include "apps/level_run.h"

#include <cstdio>
#include <memory>

#include "apps/session_record.h"
#include "apps/stop_signal.h"
#include "game/bot/bot.h"
#include "game/flow/ui_manager.h"
#include "game/level/decimal_text.h"
#include "game/level/timer.h"
#include "platform/ui/ui.h"

namespace th {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kSpareTime = 30.0f;     // played past the clock before giving up on a result
constexpr float kCountLook = 0.25f;     // how often the player glances at the panel's count
constexpr float kCountSettled = 1.0f;   // unchanged this long: the diamonds are all in
constexpr float kCountPatience = 6.0f;  // longest wait on the panel
constexpr float kNoClockTime = 300.0f;  // the first tutorial has no clock
constexpr float kPanelTime = 3.0f;      // for a menu or panel to answer a press

// Ties the bot, its scripted input and the world together for one run. It holds the world's input
// source while it lives, so a world can serve one Session at a time.
class Session {
  public:
    Session(World& world, const LevelRunOptions& o)
        : world_(world), options_(o), bot_(world, script_, o.pace, o.seed) {
        world.input().setSource(&script_);
        // Both callbacks capture `this`, so a Session must stay where it was built, neither copied
        // nor moved.
        bot_.onSay = [this](const std::string& s) { say(s); };
        bot_.onMerge = [this](const BotMerge& m) {
            std::string sum;
            for (int v : m.values) sum += (sum.empty() ? "" : " + ") + std::to_string(v);
            const std::string mult = m.multiplier.empty() ? "?" : m.multiplier;
            say("merged " + sum + ": multiplier x" + mult + ", pays " + mult + " diamonds; " +
                std::to_string(pieceCount()) + " pieces left");
        };
    }
    // The world outlives the session, so it has to let go of script_ before that is destroyed.
    ~Session() { world_.input().setSource(nullptr); }

    void say(const std::string& what) const {
        if (!options_.say) return;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%7.2f s  ", world_.time().time);
        options_.say(stamp + what);
    }

    // The bot goes first so that its input is in place for the frame that follows; the recorder
    // then sees the world as that frame left it.
    void step() {
        bot_.tick();
        world_.frame(kFrame);
        if (options_.recorder) options_.recorder->frame(world_);
    }
    void wait(float seconds) {
        // The small margin absorbs rounding in the summed time: five frames that add up to a hair
        // under 5/60 s would otherwise be followed by a sixth.
        const double until = world_.time().time + seconds;
        while (world_.time().time < until - 1e-9 && !stopRequested()) step();
    }
    // Taps a button and waits for `done`; false when the button is not there or nothing came.
    template <class Done>
    bool press(const char* operation, Done done) {
        if (!bot_.press(operation)) return false;
        const double until = world_.time().time + kPanelTime;
        while (world_.time().time < until && !done() && !stopRequested()) step();
        // Asked once more after the loop, so an answer that came with the last frame still counts.
        return done();
    }

    int pieceCount() const {
        int n = 0;
        for (const ObjectRef& o : world_.scene().findAllWithTag("Number")) n += o ? 1 : 0;
        return n;
    }

    Bot& bot() { return bot_; }

  private:
    World& world_;
    // Held by reference: the caller's options must outlive the Session.
    const LevelRunOptions& options_;
    // Stands before bot_, whose constructor is handed it; members are built in the order of
    // declaration.
    ScriptedInput script_;
    Bot bot_;
};

UIManager* flowOf(World& world) {
    for (Component* c : world.scene().componentsOfType(UIManager::Type()))
        if (c->isActiveAndEnabled()) return static_cast<UIManager*>(c);
    return nullptr;
}

}  // namespace

void preparePlay(World& world, int level) {
    auto store = std::make_unique<SettingsStore>(SettingsStore::inMemory());
    // The player's values are read while their store is still the world's. "Level" is written
    // after the copy, or the copied value would replace it.
    for (const auto& [key, value] : world.store().all()) store->setInt(key, value);
    store->setInt("Level", level == 3 ? 2 : level);
    world.setStore(std::move(store));
    world.setAnalytics(std::make_unique<RecordingAnalytics>());
}

LevelResult playLevel(World& world, int level, const LevelRunOptions& options) {
    LevelResult result;
    result.level = level;
    result.pace = options.pace.name;
    result.seed = options.seed;
    const int first = world.store().getInt("Level", 0);
    const auto* analyticsRecord = dynamic_cast<const RecordingAnalytics*>(&world.analytics());
    if (!analyticsRecord) {
        result.problem = "the world's analytics keep no record (preparePlay first)";
        return result;
    }
    // Kept for the whole run, so the world's analytics must not be replaced before playLevel
    // returns.
    const RecordingAnalytics& analytics = *analyticsRecord;
    // The bot presses buttons as a player does: the widgets must take presses first.
    if (!world.pointerBlocker()) {
        result.problem = "the world's UI takes no presses (a game world does)";
        return result;
    }

    UIManager* ui = flowOf(world);
    if (!ui) {
        result.problem = "the scene has no UIManager";
        return result;
    }
    Session session(world, options);
    auto timer = [&]() -> Timer* { return ui->timer ? ui->timer->get<Timer>() : nullptr; };
    auto clockShown = [&] { return timer() && timer()->object().activeInHierarchy(); };
    auto cleared = [&] { return ui->levelClearedMenu && ui->levelClearedMenu->activeSelf(); };
    // Exact comparison: a remaining time of 0 counts as time up, and a hidden or missing clock
    // does not.
    auto timeUp = [&] { return clockShown() && timer()->timeRemaining == 0.0f; };
    auto menuShown = [&] { return ui->mainMenu && ui->mainMenu->activeInHierarchy(); };

    session.wait(5 * kFrame);
    // One pass is enough when the stored level is the one asked for. For level 3 the store says 2,
    // so the first pass clears level 2 and the second plays level 3.
    for (int playing = first;; playing = level) {
        // The cursor is taken before the press, so any event recorded after it tells that play has
        // begun.
        const size_t started = analytics.cursor();
        if (!session.press("HideMainMenu", [&] { return analytics.cursor() > started; })) {
            result.problem = "level " + std::to_string(playing) + " did not start";
            break;
        }
        result.pieces = session.pieceCount();
        result.startSeconds = clockShown() ? timer()->timeRemaining : -1.0f;
        session.say("level " + std::to_string(playing) +
                    " started: " + std::to_string(result.pieces) + " pieces" +
                    (clockShown() ? ", " + std::to_string(static_cast<int>(result.startSeconds)) +
                                        " s on the clock"
                                  : ", no clock"));
        // The bot's counters run on through the session; subtracting these keeps level 2's merges
        // out of level 3's result.
        const BotStats before = session.bot().stats();
        // With 60 s on the clock and a start at 2 s of game time, the deadline is at 92 s; without
        // a clock it is at 332 s.
        const double deadline =
            world.time().time + (clockShown() ? result.startSeconds : kNoClockTime) + kSpareTime;
        while (world.time().time < deadline && !cleared() && !timeUp() && !stopRequested())
            session.step();
        const BotStats& s = session.bot().stats();
        result.merges = s.merges - before.merges;
        result.bounces = s.bounces - before.bounces;
        result.magnets = s.magnets - before.magnets;
        result.freezes = s.freezes - before.freezes;
        result.unreachable = 0;
        for (const ObjectRef& o : world.scene().findAllWithTag("Number"))
            if (o && !session.bot().reached().count(o->id())) ++result.unreachable;
        // The win is tested first, so a level cleared in the frame in which a stop signal came is
        // still reported as cleared.
        if (cleared()) {
            result.cleared = true;
            result.secondsLeft = clockShown() ? timer()->timeRemaining : -1.0f;
            char left[48] = "";
            if (result.secondsLeft >= 0)
                std::snprintf(left, sizeof left, " with %.1f s left", result.secondsLeft);
            session.say("level " + std::to_string(playing) + " cleared" + left + ", " +
                        (ui->levelClearedDiamondText ? ui->levelClearedDiamondText->text : "?") +
                        " diamonds");
        } else if (stopRequested()) {
            result.problem = std::string("stopped by ") + stopSignalName();
            break;
        } else if (timeUp()) {
            result.timeUp = true;
            session.say("time up: " + std::to_string(session.pieceCount()) + " pieces left");
        } else {
            result.problem = "no result within " + std::to_string(static_cast<int>(deadline)) +
                             " s of game time";
        }
        if (!result.cleared) break;
        session.wait(0.5f);  // the panel pops in
        // A player presses on once the panel's diamond count has stopped rising: the last
        // merge's diamonds may still be flying when the panel opens.
        auto panelCount = [&] {
            return ui->levelClearedDiamondText ? ui->levelClearedDiamondText->text : std::string();
        };
        // Four equal looks in a row, 0.25 s apart, make the count settled, and a change starts
        // again from zero. After 24 looks, 6 s, the count is taken as it stands.
        for (double still = 0.0, waited = 0.0;
             still < kCountSettled && waited < kCountPatience && !stopRequested();) {
            const std::string seen = panelCount();
            session.wait(kCountLook);
            waited += kCountLook;
            still = panelCount() == seen ? still + kCountLook : 0.0;
        }
        result.diamonds = parseDecimal(panelCount()).value_or(-1);
        if (ui->levelClearedDiamondText)
            session.say("level-cleared panel shows " + panelCount() + " diamonds");
        // On the way to level 3 "next" is pressed whatever pressNext says, since level 3 starts
        // from the main menu.
        if (playing == level && !options.pressNext) break;
        if (!session.press("LevelClearedNext", menuShown)) {
            result.problem = "the level-cleared panel has no working next button";
            break;
        }
        session.say("back on the main menu: stored level " +
                    std::to_string(world.store().getInt("Level", 0)));
        if (playing == level) break;
        // Level 2 was a step on the way: its figures are dropped so that the result describes
        // `level` alone.
        result = LevelResult{};
        result.level = level;
        result.pace = options.pace.name;
        result.seed = options.seed;
        session.wait(1.0f);
    }
    // Runs for every way out of the loop, and includes the time spent on level 2 when that came
    // first.
    result.gameSeconds = world.time().time;
    return result;
}

}  // namespace th
