/*
 * Drives the menus around a level: it starts the chosen level, watches for a win, banks the
 * reward, and moves between main menu, pause, side and chest panels. Each frame update() rewrites
 * the stored level and its labels, then runs WinCheck() and PauseCheck(), so win and clock state
 * are derived afresh instead of being pushed by events. HideMainMenu() fills the level root, and
 * clearLevelRoot() empties it on each way out. A win is stored as soon as it is seen and held in
 * banked_ until NEXT or the main menu reports it. Coins and diamonds that fly across the menu are
 * display only, since their amounts are stored beforehand.
 */
#include "game/flow/ui_manager.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "game/audio/game_sounds.h"
#include "game/level/decimal_text.h"
#include "game/level/level_settings.h"
#include "game/level/progress.h"
#include "game/level/stored_count.h"
#include "game/level/timer.h"
#include "game/meta/level_stars.h"
#include "game/meta/play_events.h"
#include "game/panels/on_enable_disable_scale.h"
#include "game/powerups/power_up_manager.h"
#include "game/rewards/diamond_manager.h"
#include "game/slots/slot.h"
#include "game/slots/slot_manager.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {

namespace {

// After PowerUpManager, before Timer (110).
constexpr int kExecutionOrder = 100;
constexpr float kRingTweenTime = 0.5f;
// HideMainMenu() starts both delays together, so the drop at 0.9 s begins 0.1 s before the loading
// panel goes at 1.0 s.
constexpr float kLoadingTime = 1.0f;
constexpr float kDropDelay = 0.9f;
constexpr float kMoveToZeroDelay = 0.1f;
// Five items 0.15 s apart leave at about 0, 0.15, 0.3, 0.45 and 0.6 s; with 0.35 s of travel the
// last one lands near 0.95 s.
constexpr int kFlightItems = 5;
constexpr float kFlightGap = 0.15f;
constexpr float kFlightMoveTime = 0.35f;
constexpr float kFlightPunchTime = 0.05f;
constexpr int kFlightPunchVibrato = 2;
constexpr float kFlightPunchElasticity = 1.0f;

// Gives null both for an unset reference and for an object without the component, so callers need
// a single test.
template <class T>
T* componentOn(ObjectRef o) {
    return o ? o->get<T>() : nullptr;
}

void setActive(ObjectRef o, bool active) {
    if (o) o->setActive(active);
}

// An unset object counts as inactive: without a pause panel, for instance, PauseCheck() does not
// see the game as paused.
bool activeInHierarchy(ObjectRef o) {
    return o && o->activeInHierarchy();
}

// Callers add in long long and narrow here, so a sum beyond the int range stops at its limit
// instead of overflowing.
int saturate(long long v) {
    return static_cast<int>(
        std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The five chests, indexed by randomChest - 1. The locks follow the power-ups' own: the magnet is
// usable from level 6, the freeze from level 10.
struct Chest {
    // Members are named by pointer-to-member so that one constant table serves whichever UIManager
    // reads it, through this->*c.panel.
    ObjectRef UIManager::*panel;
    ObjectRef UIManager::*lock;
    // Inclusive: with 5 here the lock shows at level 5 and is gone at level 6.
    int lockedUpToLevel;
    int coins;
    ProgressKey powerUp;
    int count;
};
// The order is part of the contract: randomChest is a 1-based position in this table, and
// ShowChest() and HideChest() must find the same row with it.
const Chest kChests[] = {
    {&UIManager::chestMenu1, &UIManager::chestMenu1Lock, 5, 100, ProgressKey::Magnet, 1},
    {&UIManager::chestMenu2, &UIManager::chestMenu2Lock, 9, 100, ProgressKey::Freeze, 1},
    {&UIManager::chestMenu3, &UIManager::chestMenu3Lock, 5, 50, ProgressKey::Magnet, 2},
    {&UIManager::chestMenu4, &UIManager::chestMenu4Lock, 9, 50, ProgressKey::Freeze, 2},
    {&UIManager::chestMenu5, &UIManager::chestMenu5Lock, 9, 200, ProgressKey::Freeze, 2},
};
constexpr int kChestCount = static_cast<int>(std::size(kChests));

// The levels the menu can show: those the level root defines (the game's 0 to 100), and the two
// tutorials, which need no definition.
int definedLevels(ObjectRef levelRoot) {
    // The result is a count, not the highest level. Without a LevelSettings it falls back to
    // kLastLevel + 1, and it is never so small that the second tutorial drops out.
    const auto* settings = componentOn<LevelSettings>(levelRoot);
    return std::max(settings ? settings->levelCount() : UIManager::kLastLevel + 1,
                    kSecondTutorialLevel + 1);
}

}  // namespace

// Describes one kind of flight by pointers to members, so the same launch and landing code serves
// both diamonds and coins. The callbacks keep references to it, so an instance must outlive the
// whole animation.
struct UIManager::Flight {
    ObjectRef UIManager::*item;    // template copied for each item
    ObjectRef UIManager::*start;   // start point and parent of the copies
    ObjectRef UIManager::*target;  // where the copies fly (its position when each is made)
    ObjectRef UIManager::*punched;
    Vec3 UIManager::*punch;
    bool UIManager::*punching;  // one punch of the target at a time
    bool coins;                 // each landing adds its share to the coin counter, with a ping
};

const TypeInfo& UIManager::Type() {
    static const TypeInfo t = makeTypeInfo<UIManager>("UIManager");
    return t;
}

// The op names are also used as strings inside this class: invoke() is given "HideLoading",
// "fakeDrop", "moveToZero" and "LevelEnd". Renaming one of these means changing its invoke() call
// as well.
void UIManager::describe(TypeBuilder<UIManager>& t) {
    t.field("pauseMenu", &UIManager::pauseMenu)
        .field("mainMenu", &UIManager::mainMenu)
        .field("powerUpManager", &UIManager::powerUpManager)
        .field("timer", &UIManager::timer)
        .field("chestMenu1", &UIManager::chestMenu1)
        .field("chestMenu1Lock", &UIManager::chestMenu1Lock)
        .field("chestMenu2", &UIManager::chestMenu2)
        .field("chestMenu2Lock", &UIManager::chestMenu2Lock)
        .field("chestMenu3", &UIManager::chestMenu3)
        .field("chestMenu3Lock", &UIManager::chestMenu3Lock)
        .field("chestMenu4", &UIManager::chestMenu4)
        .field("chestMenu4Lock", &UIManager::chestMenu4Lock)
        .field("chestMenu5", &UIManager::chestMenu5)
        .field("chestMenu5Lock", &UIManager::chestMenu5Lock)
        .field("chestSlider", &UIManager::chestSlider)
        .field("circularSlider", &UIManager::circularSlider)
        .field("coinMenu", &UIManager::coinMenu)
        .field("dailyChallenges", &UIManager::dailyChallenges)
        .field("leaderboard", &UIManager::leaderboard)
        .field("diamondManager", &UIManager::diamondManager)
        .field("levelText", &UIManager::levelText)
        .field("mainMenuLevelText", &UIManager::mainMenuLevelText)
        .field("levelClearedDiamondText", &UIManager::levelClearedDiamondText)
        .field("diamondText", &UIManager::diamondText)
        .field("tutorialObjects", &UIManager::tutorialObjects)
        .field("levelSettings", &UIManager::levelSettings)
        .field("pool", &UIManager::pool)
        .field("levelClearedMenu", &UIManager::levelClearedMenu)
        .field("levelClearedNextButton", &UIManager::levelClearedNextButton)
        .field("slotManager", &UIManager::slotManager)
        .field("bloockerWall", &UIManager::bloockerWall)
        .field("loadingMenu", &UIManager::loadingMenu)
        .field("levelClearedShowedOnce", &UIManager::levelClearedShowedOnce)
        .field("movingDiamond", &UIManager::movingDiamond)
        .field("movingDiamondParent", &UIManager::movingDiamondParent)
        .field("chest", &UIManager::chest)
        .field("movingCoin", &UIManager::movingCoin)
        .field("movingCoinParent", &UIManager::movingCoinParent)
        .field("chestPunchScale", &UIManager::chestPunchScale)
        .field("coinPunchScale", &UIManager::coinPunchScale)
        .field("punchScaledChest", &UIManager::punchScaledChest)
        .field("punchScaledCoin", &UIManager::punchScaledCoin)
        .field("randomChest", &UIManager::randomChest)
        .field("addTimeButtonDeactivate", &UIManager::addTimeButtonDeactivate)
        .field("level2Objects", &UIManager::level2Objects)
        .field("minXPosition", &UIManager::minXPosition)
        .field("maxXPosition", &UIManager::maxXPosition)
        .field("minYPosition", &UIManager::minYPosition)
        .field("maxYPosition", &UIManager::maxYPosition)
        .field("minZPosition", &UIManager::minZPosition)
        .field("maxZPosition", &UIManager::maxZPosition)
        .field("blackness", &UIManager::blackness)
        .field("hardLevelMark", &UIManager::hardLevelMark)
        .field("meta", &UIManager::meta)
        .field("tutorialGuide", &UIManager::tutorialGuide)
        .field("level2Guide", &UIManager::level2Guide)
        .field("hintGuide", &UIManager::hintGuide)
        .field("levelClearedDelay", &UIManager::levelClearedDelay)
        .field("confetti", &UIManager::confetti)
        .field("confettiPosition", &UIManager::confettiPosition)
        .op("HideMainMenu", &UIManager::HideMainMenu)
        .op("ShowMainMenu", &UIManager::ShowMainMenu)
        .op("HideLoading", &UIManager::HideLoading)
        .op("WinCheck", &UIManager::WinCheck)
        .op("LevelEnd", &UIManager::LevelEnd)
        .op("LevelClearedNext", &UIManager::LevelClearedNext)
        .op("LevelUp", &UIManager::LevelUp)
        .op("LevelDown", &UIManager::LevelDown)
        .op("fakeDrop", &UIManager::fakeDrop)
        .op("moveToZero", &UIManager::moveToZero)
        .op("UseMagnet", &UIManager::UseMagnet)
        .op("UseFreeze", &UIManager::UseFreeze)
        .op("TutorialObjectsSpawn", &UIManager::TutorialObjectsSpawn)
        .op("Tutorial2ObjectsSpawn", &UIManager::Tutorial2ObjectsSpawn)
        .op("PauseCheck", &UIManager::PauseCheck)
        .op("ShowPauseMenu", &UIManager::ShowPauseMenu)
        .op("HidePauseMenu", &UIManager::HidePauseMenu)
        .op("TimesUpAddTime", &UIManager::TimesUpAddTime)
        .op("TimesUpGiveUp", &UIManager::TimesUpGiveUp)
        .op("ShowChallenges", &UIManager::ShowChallenges)
        .op("HideChallenges", &UIManager::HideChallenges)
        .op("ShowLeaderBoard", &UIManager::ShowLeaderBoard)
        .op("HideLeaderBoard", &UIManager::HideLeaderBoard)
        .op("ShowChest", &UIManager::ShowChest)
        .op("HideChest", &UIManager::HideChest)
        .executionOrder(kExecutionOrder);
}

// Missing references are logged and not treated as fatal; later code tests each one where it uses
// it. The stored level is then read against the number of defined levels and written back, so
// label and store agree from the first frame.
void UIManager::start() {
    // One line for the whole set of references the flow cannot work without.
    const std::pair<const char*, bool> required[] = {
        {"pauseMenu", bool(pauseMenu)},
        {"mainMenu", bool(mainMenu)},
        {"timer", bool(timer)},
        {"circularSlider", bool(circularSlider)},
        {"levelText", bool(levelText)},
        {"mainMenuLevelText", bool(mainMenuLevelText)},
        {"levelClearedDiamondText", bool(levelClearedDiamondText)},
        {"diamondText", bool(diamondText)},
        {"tutorialObjects", bool(tutorialObjects)},
        {"levelSettings", bool(levelSettings)},
        {"levelClearedMenu", bool(levelClearedMenu)},
        {"slotManager", bool(slotManager)},
        {"loadingMenu", bool(loadingMenu)},
        {"blackness", bool(blackness)},
    };
    // Collects the unset names into one comma-separated string, so a badly wired scene gives a
    // single log line.
    std::string missing;
    for (const auto& [name, set] : required)
        if (!set) missing += (missing.empty() ? "" : ", ") + std::string(name);
    if (!missing.empty())
        world().log()("UIManager on " + object().path() + ": fields not set: " + missing);

    Progress progress(world().store());
    const int level = storedLevel(world(), definedLevels(levelSettings));
    setText(mainMenuLevelText.get(), std::to_string(level));
    progress.set(ProgressKey::Level, level);
}

// The order relative to other components matters: this runs before Timer, so the timerIsRunning
// that PauseCheck() sets is already in place when Timer updates in the same frame.
void UIManager::update() {
    Progress progress(world().store());
    int level = storedLevel(world(), definedLevels(levelSettings));
    progress.set(ProgressKey::Level, level);
    // A banked clear has stored the next level already; the labels keep the one just cleared
    // until NEXT.
    if (banked_) level = banked_->level;
    const std::string text = std::to_string(level);
    setText(mainMenuLevelText.get(), text);
    setText(levelText.get(), text);

    // A new ring tween every frame, none killed or replaced: about half a second's worth of
    // frames of them run at once, all easing the ring toward the level.
    if (auto* ring = componentOn<Slider>(circularSlider)) {
        // The tween callback holds the object reference and looks the Slider up again at every
        // step. A raw Slider pointer could dangle if the ring were destroyed during the half
        // second the tween runs.
        ObjectRef target = circularSlider;
        world().tweens().floatTo(
            ring->value(), static_cast<float>(level), kRingTweenTime,
            [target](float v) {
                if (auto* s = componentOn<Slider>(target)) s->setValue(v);
            },
            target);
    }

    // The mark is optional, and a level without a definition counts as not hard.
    if (hardLevelMark) {
        const LevelSettings::Levels* shown = storedLevelDefinition();
        setActive(hardLevelMark, shown && shown->hard);
    }

    WinCheck();
    PauseCheck();
}

// Goes by the stored level, not by the menu label. Null means no LevelSettings or no definition
// for that level, and callers must test for it. Once bankClear() has run, this describes the next
// level.
const LevelSettings::Levels* UIManager::storedLevelDefinition() const {
    const auto* settings = componentOn<LevelSettings>(levelSettings);
    return settings ? settings->level(Progress(world().store()).get(ProgressKey::Level)) : nullptr;
}

// The bonus goes onto the level's earned diamonds, not straight into the store, so that
// bankClear() saves it together with the rest: 30 earned and a bonus of 20 bank as 50. It
// therefore has to run before the bank.
void UIManager::payClearBonus() {
    const LevelSettings::Levels* cleared = storedLevelDefinition();
    auto* rewards = componentOn<DiamondManager>(diamondManager);
    if (!cleared || cleared->clearBonus <= 0 || !rewards) return;
    rewards->setDiamondsEarned(
        saturate(static_cast<long long>(rewards->diamondsEarned()) + cleared->clearBonus));
}

void UIManager::Play(HapticType vibrationType) {
    world().haptics().play(vibrationType);
}

// Returns an empty string when the level can start, else the full log line. The two tutorials are
// tested only for the objects they spawn, since they need no level definition; other levels need
// both a valid definition and a usable clock.
std::string UIManager::startProblem(int level) const {
    const std::string where =
        "UIManager on " + object().path() + ": level " + std::to_string(level) + " cannot start: ";
    if (!levelSettings) return where + "field levelSettings is not set";
    if (level == kTutorialLevel) {
        if (!tutorialObjects) return where + "field tutorialObjects is not set";
        return {};
    }
    if (level == kSecondTutorialLevel) {
        // Names the first unset entry by its index, so the slot can be found in the scene.
        for (size_t i = 0; i < level2Objects.size(); ++i)
            if (!level2Objects[i])
                return where + "level2Objects[" + std::to_string(i) + "] is not set";
        return {};
    }
    const auto* settings = componentOn<LevelSettings>(levelSettings);
    if (!settings) return where + "field levelSettings has no LevelSettings";
    if (std::string p = settings->levelProblem(level); !p.empty()) return where + p;
    const auto* clock = componentOn<Timer>(timer);
    if (!clock) return where + "field timer has no Timer";
    if (std::string p = clock->setTimeProblem(); !p.empty()) return where + p;
    return {};
}

// Takes the level from the label the player sees, not from the store. Nothing is returned when the
// text is not a whole decimal number; the log then ends with the caller's phrase for what did not
// happen.
std::optional<int> UIManager::menuLevel(const char* otherwise) const {
    const std::string label = mainMenuLevelText ? mainMenuLevelText->text : std::string();
    const std::optional<int> level = parseDecimal(label);
    if (!level)
        world().log()("UIManager on " + object().path() + ": main-menu level label \"" + label +
                      "\" is not a decimal integer; " + otherwise);
    return level;
}

void UIManager::HideMainMenu() {
    // Everything is checked before anything changes: a level that cannot start leaves the main
    // menu as it was.
    const std::optional<int> parsed = menuLevel("no level started");
    if (!parsed) return;
    const int level = *parsed;
    if (std::string p = startProblem(level); !p.empty()) {
        world().log()(p);
        return;
    }

    // From here on the start goes through; the loading panel covers the screen while the old slot
    // state is reset and the pieces are created.
    setActive(blackness, false);
    setActive(loadingMenu, true);
    // The last level's merge state has to go before new pieces arrive. A modelID of 0 means no
    // family is chosen yet, and a sumOnce left true would make TutorialGuide::nextMove() show no
    // move at all.
    if (auto* slots = componentOn<SlotManager>(slotManager)) {
        slots->killMultiplierMotion();
        slots->modelID = 0;
        slots->sumOnce = false;
        // Only the first slot: the others re-detect their content every frame.
        if (Slot* first = slots->slot(1)) first->empty();
    }
    setActive(bloockerWall, true);
    setActive(mainMenu, false);
    setActive(pauseMenu, false);

    world().analytics().gameStarted(std::to_string(level));

    if (level == kTutorialLevel) {
        // A times-up panel left open by giving up is closed by the next clock that runs; this
        // level's clock does not, so the panel would stand over it for good.
        if (Timer* clock = componentOn<Timer>(timer)) setActive(clock->timesUpUI, false);
        setActive(timer, false);
        TutorialObjectsSpawn();
    } else if (level == kSecondTutorialLevel) {
        // The clock is not armed: it runs on from the time it holds. With none left (a times-up
        // given up, or a level cleared on its last frame) the level would be lost at once, so
        // then it gets the seconds of its own definition.
        setActive(timer, true);
        if (Timer* clock = componentOn<Timer>(timer); clock && clock->timeRemaining <= 0.0f)
            clock->SetTime(level);
        Tutorial2ObjectsSpawn();
    } else {
        setActive(timer, true);
        // The component is used without a null test because startProblem() has already refused an
        // ordinary level that has no LevelSettings.
        componentOn<LevelSettings>(levelSettings)->InstantiateWithSettings(level);
        setActive(tutorialObjects, false);
        spawnGuide(hintGuide);
    }

    tellMeta(meta, {PlayEvent::Kind::LevelStarted, level});
    // levelDiamonds() reads this counter as the level's own gain, so it must start from zero or
    // the last level's diamonds would be banked again.
    if (auto* rewards = componentOn<DiamondManager>(diamondManager)) rewards->setDiamondsEarned(0);
    setText(diamondText.get(), "0");
    const Timer* clock = componentOn<Timer>(timer);
    // Read after the branches above, which may show, hide or set the clock. Zero stands for a
    // level without a running clock, and shareOfTimeLeft() and recordWin() both rely on that
    // meaning.
    startSeconds_ = clock && activeInHierarchy(timer) ? clock->timeRemaining : 0.0f;
    boughtSeconds_ = 0.0f;
    invoke("HideLoading", kLoadingTime);
    invoke("fakeDrop", kDropDelay);
}

// Leaves a level for the main menu from any state. The loading panel is raised over the switch and
// lowered again by the delayed HideLoading().
void UIManager::ShowMainMenu() {
    // Left through the pause panel before the level-cleared panel opened: the clear is kept, and
    // reported as NEXT would have.
    if (banked_) {
        world().analytics().gameFinished(true, banked_->diamonds, std::to_string(banked_->level));
        // Dropping the bank also lets update() move the labels on to the stored next level.
        banked_.reset();
    }
    setActive(blackness, false);
    invoke("moveToZero", kMoveToZeroDelay);
    setActive(loadingMenu, true);
    setActive(mainMenu, true);
    setActive(pauseMenu, false);
    clearLevelRoot();
    invoke("HideLoading", kLoadingTime);
}

void UIManager::HideLoading() {
    setActive(loadingMenu, false);
}

// A win needs an empty board, time on the clock and a hidden main menu. The last condition matters
// because the board is empty behind the menu too, which would otherwise count as a win every
// frame.
bool UIManager::levelWon() const {
    const Timer* clock = componentOn<Timer>(timer);
    return !scene().findWithTag("Number") && clock && clock->timeRemaining != 0.0f &&
           !activeInHierarchy(mainMenu);
}

// Runs every frame, with levelClearedShowedOnce as a latch so that one win is recorded and banked
// once. Pieces on the board or a spent clock close the panel and release the latch. In the
// remaining case, an empty board with time left behind the main menu, nothing changes, so the
// latch stays set until the next level's pieces appear.
void UIManager::WinCheck() {
    const bool piecesLeft = static_cast<bool>(scene().findWithTag("Number"));
    Timer* clock = componentOn<Timer>(timer);
    const bool timeLeft = clock && clock->timeRemaining != 0.0f;
    if (levelWon()) {
        if (!levelClearedShowedOnce) {
            levelClearedShowedOnce = true;
            // Before the bank, which moves the stored level on: the stars, the records and the
            // bonus are this level's.
            recordWin();
            // The last merge's diamonds may still be on their way: they are the level's too.
            auto* rewards = componentOn<DiamondManager>(diamondManager);
            // levelDiamonds() is read after recordWin(), so the clear bonus is already part of the
            // sum.
            bankClear(levelDiamonds(), rewards ? rewards->diamondsOnTheWay() : 0);
            if (levelClearedDelay > 0.0f) {
                celebrate();
                invoke("LevelEnd", levelClearedDelay);
            } else {
                LevelEnd();
            }
        }
    } else if (piecesLeft || !timeLeft) {
        setActive(levelClearedMenu, false);
        levelClearedShowedOnce = false;
    }
    // Refreshed every frame so that the panel follows diamonds that land after the win.
    // LevelClearedNext() banks this number if no win was banked.
    panelDiamonds_ = levelDiamonds();
    setText(levelClearedDiamondText.get(), std::to_string(panelDiamonds_));
    if (auto* next = componentOn<Button>(levelClearedNextButton)) {
        auto* rewards = componentOn<DiamondManager>(diamondManager);
        // NEXT waits until no diamond is still on its way. Without a DiamondManager there is
        // nothing to wait for and the button stays usable.
        next->interactable = !rewards || rewards->diamondsOnTheWay() == 0;
    }
}

// Bought seconds count as part of the total, so buying time does not raise the share: a start of
// 120 s, 60 s bought and 45 s left give 45 / 180 = 0.25. A level without a clock gets the full
// 1.0.
float UIManager::shareOfTimeLeft() const {
    const Timer* clock = componentOn<Timer>(timer);
    if (!clock || startSeconds_ <= 0.0f) return 1.0f;
    return std::clamp(clock->timeRemaining / (startSeconds_ + boughtSeconds_), 0.0f, 1.0f);
}

// Everything here refers to the level just won, so it reads the stored level before bankClear()
// advances it. Bonus first, then stars, then the event.
void UIManager::recordWin() {
    payClearBonus();
    const int level = Progress(world().store()).get(ProgressKey::Level);
    if (auto* stars = componentOn<LevelStars>(levelClearedMenu))
        stars->Award(level, shareOfTimeLeft());
    const Timer* clock = componentOn<Timer>(timer);
    const bool clocked = clock && startSeconds_ > 0.0f;
    // Sends seconds left and seconds used, or -1 for both when the level had no clock. Starting
    // with 120 s, buying 60 s and finishing with 45 s left reports 45 and 135.
    tellMeta(meta, {PlayEvent::Kind::LevelCleared, level, 0, clocked ? clock->timeRemaining : -1.0f,
                    clocked ? std::max(0.0f, startSeconds_ + boughtSeconds_ - clock->timeRemaining)
                            : -1.0f});
}

// Opens the level-cleared panel. Without a delay WinCheck() calls it directly at the win; with one
// it arrives later through invoke() and must first make sure that the win still stands.
void UIManager::LevelEnd() {
    // Called late, the win may have been left meanwhile (for the main menu, through the pause
    // panel); an open pause panel keeps the panel waiting until it closes.
    if (levelClearedDelay > 0.0f) {
        if (!levelClearedShowedOnce || activeInHierarchy(mainMenu)) return;
        if (activeInHierarchy(pauseMenu)) {
            // Asks again every second while the pause panel is open, so the two panels do not
            // stack and the win is not forgotten.
            invoke("LevelEnd", kLoadingTime);
            return;
        }
    }
    // The overlay also tells pauseForAbsence() that a panel is open, so losing focus here does not
    // raise the pause panel on top.
    setActive(blackness, true);
    popInModal(levelClearedMenu);
    if (levelClearedDelay > 0.0f) return;  // the celebration was the win's moment
    Play(HapticType::Success);
    world().sounds().play(Sound::LevelCleared);
}

// Used only when the panel is delayed: haptic and sound mark the win itself, and LevelEnd() then
// leaves them out.
void UIManager::celebrate() {
    Play(HapticType::Success);
    world().sounds().play(Sound::LevelCleared);
    if (!confetti || !levelSettings) return;
    ObjectRef copy = scene().instantiate(confetti, confettiPosition, Quat(1, 0, 0, 0));
    // Under the level root the confetti is removed by clearLevelRoot() along with the pieces,
    // however the level is left.
    copy->setParent(levelSettings, true);
}

int UIManager::levelDiamonds() const {
    const auto* rewards = componentOn<DiamondManager>(diamondManager);
    return rewards ? rewards->diamondsEarned() : 0;
}

// Stores the reward and the next level at the moment of the win, so leaving before NEXT loses
// neither. banked_ keeps the cleared level and the new diamond total for the labels and for the
// later analytics report.
void UIManager::bankClear(int gained, int onTheWay) {
    Progress progress(world().store());
    const int level = progress.get(ProgressKey::Level);
    const int diamonds =
        progress.add(ProgressKey::Diamond, static_cast<long long>(gained) + onTheWay);
    // The last level repeats: kLastLevel stays as it is, while any other level moves up by one, 7
    // to 8 for example.
    progress.set(ProgressKey::Level, level == kLastLevel ? kLastLevel : saturate(level + 1LL));
    banked_ = Banked{level, diamonds};
    tellMeta(meta, {PlayEvent::Kind::DiamondsBanked, level,
                    saturate(static_cast<long long>(gained) + onTheWay)});
}

// Everything spawned for a level hangs under this root, so emptying it ends the level for pieces,
// guides and confetti alike.
void UIManager::clearLevelRoot() {
    if (!levelSettings) return;
    // A copy: deactivation runs handlers, and destruction only takes effect at the frame's end.
    const std::vector<ObjectRef> children = levelSettings->children();
    for (const ObjectRef& child : children) {
        if (!child) continue;
        // Switching off first takes the child out of play at once, as destruction waits for the
        // frame's end. It also gives a TutorialGuide its onDisable(), which hides the shared hint
        // panel and hand that are not its children.
        child->setActive(false);
        scene().destroy(child);
    }
}

// Closes a won level and returns to the main menu. The bank has to exist before the report, which
// dereferences banked_, and is reset after it so that ShowMainMenu() cannot report the same clear
// twice.
void UIManager::LevelClearedNext() {
    Play(HapticType::Selection);
    clearLevelRoot();

    // The clear was stored when it was won; without a win (NEXT pressed by other means) it is
    // stored now, from the panel's count.
    if (!banked_) bankClear(panelDiamonds_, 0);
    world().analytics().gameFinished(true, banked_->diamonds, std::to_string(banked_->level));
    banked_.reset();

    setActive(mainMenu, true);
    // Plain activation: the open pause panel holds the clock until the next level starts.
    setActive(pauseMenu, true);
    setActive(levelClearedMenu, false);
    // The diamonds are in the store already; this flight only shows them going to the chest meter.
    world().scheduler().start(*this, DiamondAnimationMainMenu());
}

// Label and store are changed together, because update() rewrites the label from the store every
// frame and would undo a change to the label alone.
void UIManager::LevelUp() {
    Play(HapticType::SoftImpact);
    const std::optional<int> level = menuLevel("level unchanged");
    if (!level) return;
    const auto* settings = componentOn<LevelSettings>(levelSettings);
    const long long next = *level + 1LL;
    // levelCount() is one past the last level: with 101 levels, 99 goes to 100 and 100 stays. The
    // step is computed in long long so that a label at the int limit cannot overflow.
    if (settings && next < settings->levelCount()) {
        setText(mainMenuLevelText.get(), std::to_string(next));
        Progress(world().store()).set(ProgressKey::Level, static_cast<int>(next));
    }
}

void UIManager::LevelDown() {
    Play(HapticType::SoftImpact);
    const std::optional<int> level = menuLevel("level unchanged");
    if (!level) return;
    const long long next = *level - 1LL;
    // Level 0 is the lowest; a step below it leaves both label and store alone.
    if (next >= 0) {
        setText(mainMenuLevelText.get(), std::to_string(next));
        Progress(world().store()).set(ProgressKey::Level, static_cast<int>(next));
    }
}

// Reached through a delayed invoke(), so LevelSettings is looked up when the call fires and not
// when it was scheduled.
void UIManager::fakeDrop() {
    if (auto* settings = componentOn<LevelSettings>(levelSettings)) settings->FakeDrop();
}

void UIManager::moveToZero() {
    if (auto* settings = componentOn<LevelSettings>(levelSettings)) settings->MoveToZero();
}

// A manager already marked for destruction counts as missing. Passing null for use keeps the
// lookup silent, which powerUpHoldsClock() needs because it asks every frame and would otherwise
// flood the log.
PowerUpManager* UIManager::powerUps(const char* use) const {
    auto* powerUps = componentOn<PowerUpManager>(powerUpManager);
    if (powerUps && !powerUps->destroyRequested()) return powerUps;
    if (use)
        world().log()("UIManager on " + object().path() +
                      ": field powerUpManager has no PowerUpManager; " + use + " not used");
    return nullptr;
}

void UIManager::UseMagnet() {
    if (PowerUpManager* p = powerUps("Magnet")) p->Magnet();
}

void UIManager::UseFreeze() {
    if (PowerUpManager* p = powerUps("Freeze")) p->Freeze();
}

bool UIManager::powerUpHoldsClock() const {
    const PowerUpManager* p = powerUps(nullptr);
    return p && p->holdsClock();
}

// The copy, not the template, goes under the level root, so clearing the level leaves the template
// for the next run. HideMainMenu() switches the template off again when an ordinary level starts.
void UIManager::TutorialObjectsSpawn() {
    if (!tutorialObjects || !levelSettings) return;
    tutorialObjects->setActive(true);
    ObjectRef copy = scene().instantiate(tutorialObjects, Vec3(0.0f), Quat(1, 0, 0, 0));
    copy->setParent(levelSettings, true);
    spawnGuide(tutorialGuide);
}

// Guides are optional, so an unset one is skipped without a log. The copy sits under the level
// root and ends with the level.
void UIManager::spawnGuide(ObjectRef guide) {
    if (!guide || !levelSettings) return;
    ObjectRef copy = scene().instantiate(guide, Vec3(0.0f), Quat(1, 0, 0, 0));
    copy->setParent(levelSettings, true);
}

void UIManager::Tutorial2ObjectsSpawn() {
    // The lesson's pieces lie as the level's do (face up where the scene says so), so that they
    // are not seen turning over as they settle.
    auto* settings = componentOn<LevelSettings>(levelSettings);
    if (!settings) return;
    Random& random = world().random();
    for (const ObjectRef& piece : level2Objects) {
        // Each upper bound is the field plus 1, so fields of -2 and 2 spread the pieces between -2
        // and 3 on that axis.
        const float x = random.range(minXPosition, maxXPosition + 1.0f);
        const float y = random.range(minYPosition, maxYPosition + 1.0f);
        const float z = random.range(minZPosition, maxZPosition + 1.0f);
        const Quat rotation = settings->randomTurn();
        // The test comes after the random draws, so an unset entry uses up as many random numbers
        // as a set one and does not shift the places of the pieces after it.
        if (!piece) continue;
        ObjectRef copy = scene().instantiate(piece, Vec3(x, y, z), rotation);
        copy->setParent(levelSettings, true);
    }
    spawnGuide(level2Guide);
}

// Recomputes the flag from scratch every frame, so a value set elsewhere lasts only until the next
// update. The clock must also stop on a win: if it ran out during the celebration delay,
// levelWon() would turn false and WinCheck() would release the latch, and the cleared panel would
// not open.
void UIManager::PauseCheck() {
    Timer* clock = componentOn<Timer>(timer);
    if (!clock) return;
    clock->timerIsRunning = !activeInHierarchy(pauseMenu) && !powerUpHoldsClock() && !levelWon();
}

void UIManager::ShowPauseMenu() {
    setActive(blackness, true);
    Play(HapticType::LightImpact);
    setActive(mainMenu, false);
    popInModal(pauseMenu);
}

void UIManager::HidePauseMenu() {
    setActive(blackness, false);
    Play(HapticType::LightImpact);
    // Closing the pause panel does not bring the main menu back.
    setActive(mainMenu, false);
    popOut(pauseMenu);
}

// Does nothing beyond the haptic while the addTimeButtonDeactivate object is showing.
void UIManager::TimesUpAddTime() {
    Play(HapticType::Selection);
    if (activeInHierarchy(addTimeButtonDeactivate)) return;
    if (Timer* clock = componentOn<Timer>(timer)) {
        const float before = clock->timeRemaining;
        clock->AddTime(kAddTimeSeconds);
        // Counts what the clock really gained, not the nominal kAddTimeSeconds, so that the total
        // used by shareOfTimeLeft() matches the clock. A negative difference counts as zero.
        boughtSeconds_ += std::max(0.0f, clock->timeRemaining - before);
    }
}

// Reports a loss with no diamonds and leaves the stored level alone, so the main menu offers the
// same level again.
void UIManager::TimesUpGiveUp() {
    Play(HapticType::Selection);
    clearLevelRoot();
    const int level = Progress(world().store()).get(ProgressKey::Level);
    world().analytics().gameFinished(false, 0, std::to_string(level));
    setActive(mainMenu, true);
}

// The main menu stays as it is underneath; hideSidePanel() switches it on in any case, whatever
// state it was in.
void UIManager::showSidePanel(ObjectRef panel) {
    Play(HapticType::Selection);
    setActive(panel, true);
}

void UIManager::hideSidePanel(ObjectRef panel) {
    Play(HapticType::Selection);
    setActive(panel, false);
    setActive(mainMenu, true);
}

void UIManager::ShowChallenges() {
    showSidePanel(dailyChallenges);
}
void UIManager::HideChallenges() {
    hideSidePanel(dailyChallenges);
}
void UIManager::ShowLeaderBoard() {
    showSidePanel(leaderboard);
}
void UIManager::HideLeaderBoard() {
    hideSidePanel(leaderboard);
}

// Losing focus and being paused lead to the same place. If both events come, the second finds the
// pause panel or the overlay active and does nothing.
void UIManager::onApplicationFocus(bool hasFocus) {
    if (!hasFocus) pauseForAbsence();
}

void UIManager::onApplicationPause(bool paused) {
    if (paused) pauseForAbsence();
}

void UIManager::pauseForAbsence() {
    // Only a level in play: the main menu has no clock to stop, and an open panel (the overlay
    // is on under each of them) already waits for the player.
    if (activeInHierarchy(mainMenu) || activeInHierarchy(pauseMenu) || activeInHierarchy(blackness))
        return;
    ShowPauseMenu();
}

// Opens a random chest once the meter is full, which is an exact match of its value with maxValue.
// The haptic answers the press even when the chest stays shut.
void UIManager::ShowChest() {
    Play(HapticType::Success);
    const auto* meter = componentOn<Slider>(chestSlider);
    if (!meter || meter->value() != meter->maxValue) return;
    const std::optional<int> level = menuLevel("no chest opened");
    if (!level) return;
    // The upper bound is exclusive, so the draw gives 1 to 5 and the table index below runs from 0
    // to 4.
    randomChest = world().random().range(1, kChestCount + 1);
    const Chest& c = kChests[randomChest - 1];
    popInModal(this->*c.panel);
    world().sounds().play(Sound::ChestOpen);
    // The lock is display only: HideChest() pays the power-up whether or not it shows.
    setActive(this->*c.lock, *level <= c.lockedUpToLevel);
    chestUnpaid_ = true;
}

// Pays the chest on closing. chestUnpaid_ makes a second press harmless, and the range test
// protects the table index, since randomChest is a registered field and can hold a value that
// ShowChest() did not draw.
void UIManager::HideChest() {
    if (!chestUnpaid_ || randomChest < 1 || randomChest > kChestCount) return;
    auto* rewards = componentOn<DiamondManager>(diamondManager);
    // Tested before chestUnpaid_ is cleared, so the reward stays due and a later press can still
    // collect it.
    if (!rewards) {
        world().log()("UIManager on " + object().path() +
                      ": field diamondManager has no DiamondManager; the chest stays unpaid");
        return;
    }
    chestUnpaid_ = false;
    rewards->EmptyChest();
    const Chest& c = kChests[randomChest - 1];
    popOut(this->*c.panel);
    Progress progress(world().store());
    // The full reward is stored before any coin flies, so quitting during the animation costs the
    // player nothing. holdCoins() is then told the amount that the flight will land bit by bit.
    progress.add(ProgressKey::Coin, c.coins);
    progress.add(c.powerUp, c.count);
    rewards->holdCoins(c.coins);
    // Rounds up: 100 coins give 104 / 5 = 20 for each item, and 52 would give 56 / 5 = 11. The
    // last item lands whatever is still in flight, so shares need not divide evenly.
    coinShare_ = (c.coins + kFlightItems - 1) / kFlightItems;
    world().scheduler().start(*this, CoinAnimationMainMenu());
}

Routine UIManager::DiamondAnimationMainMenu() {
    // Static because flight() and its callbacks hold this by reference long after the function has
    // returned; a local object would be gone at the first wait. The diamonds fly to the meter,
    // while the chest is what gets punched.
    static const Flight diamonds{&UIManager::movingDiamond,
                                 &UIManager::movingDiamondParent,
                                 &UIManager::chestSlider,
                                 &UIManager::chest,
                                 &UIManager::chestPunchScale,
                                 &UIManager::punchScaledChest,
                                 false};
    return flight(diamonds);
}

Routine UIManager::CoinAnimationMainMenu() {
    // Here the coin menu is both the target and the object punched, and the final true makes each
    // landing feed the coin counter.
    static const Flight coins{&UIManager::movingCoin,
                              &UIManager::movingCoinParent,
                              &UIManager::coinMenu,
                              &UIManager::coinMenu,
                              &UIManager::coinPunchScale,
                              &UIManager::punchScaledCoin,
                              true};
    return flight(coins);
}

// Launches one item per step and waits between them, without waiting for landings, so items
// overlap in the air: each needs 0.35 s and the next leaves after 0.15 s.
Routine UIManager::flight(const Flight& f) {
    // The callbacks hold a reference instead of this and resolve it when they fire, because the
    // component may be destroyed while tweens are still pending.
    const ComponentRef self = ref();
    for (int i = 0; i < kFlightItems; ++i) {
        world()
            .tweens()
            .sequence()
            .appendInterval(0.0f)
            .setTarget(objectRef())
            .onComplete([self, &f, last = i == kFlightItems - 1] {
                if (auto* me = static_cast<UIManager*>(self.get())) me->spawnFlightItem(f, last);
            });
        co_await Wait{kFlightGap};
    }
}

// Only coins have a counter to advance. The last item takes all that remains in flight instead of
// its share, which absorbs the rounding in coinShare_.
void UIManager::landFlightItem(const Flight& f, bool last) {
    if (!f.coins) return;
    world().sounds().play(Sound::Coin);
    if (auto* rewards = componentOn<DiamondManager>(diamondManager))
        rewards->landCoins(last ? rewards->coinsInFlight() : coinShare_);
}

void UIManager::spawnFlightItem(const Flight& f, bool last) {
    const ObjectRef item = this->*f.item, start = this->*f.start, target = this->*f.target;
    if (!item || !start || !target) {
        // With nothing to show, the item still counts as landed; otherwise its coins would stay
        // held and the counter would never reach the stored amount.
        landFlightItem(f, last);
        return;
    }
    const ObjectRef copy = scene().instantiate(item, start->position(), Quat(1, 0, 0, 0));
    copy->setParent(start, true);
    const ComponentRef self = ref();
    // Kept apart from the component reference so that the copy can be destroyed on landing even if
    // the UIManager has gone by then.
    Scene* where = &scene();
    world()
        .tweens()
        .move(copy, target->position(), kFlightMoveTime)
        .onComplete([self, copy, where, &f, last] {
            auto* me = static_cast<UIManager*>(self.get());
            if (me) me->landFlightItem(f, last);
            const ObjectRef punched = me ? me->*f.punched : ObjectRef();
            // An item that lands while a punch is running gives no second punch or haptic, so
            // scale tweens do not pile up on one object. The flag is released when the punch
            // completes.
            if (me && punched && !(me->*f.punching)) {
                me->Play(HapticType::SoftImpact);
                me->*f.punching = true;
                me->world()
                    .tweens()
                    .punchScale(punched, me->*f.punch, kFlightPunchTime, kFlightPunchVibrato,
                                kFlightPunchElasticity)
                    .onComplete([self, &f] {
                        if (auto* m = static_cast<UIManager*>(self.get())) m->*f.punching = false;
                    });
            }
            where->destroy(copy);
        });
}

}  // namespace th
