// The game's flow between the main menu and a level, and the panels around a level. It mirrors
// the stored level into the level labels and the level ring every frame, holds the clock while
// the pause panel is open, starts a level (slot reset, analytics, spawn or tutorial set, drop),
// watches for the win and opens the level-cleared panel once per win, and on "next" banks the
// level's diamonds, advances the stored level and returns to the main menu. On the main menu a
// full chest meter opens one of five chests, and diamonds and coins fly to what they filled. A
// level that loses the focus or goes to the background comes back paused.
//
// The player's progress is read and written through Progress (game/level/progress.h); the stored
// level is the truth for the level number, which the labels mirror.
//
// It alone decides, every frame, whether the clock runs (PauseCheck): not while the pause panel
// is open, a power-up holds it or the level stands won. It runs before the clock (executionOrder
// in ui_manager.cpp), so that the clock counts down on what was decided for the frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/level/level_settings.h"
#include "platform/core/math.h"
#include "platform/scene/scene.h"
#include "platform/schedule/scheduler.h"
#include "platform/sinks/haptics.h"

namespace th {

// The two tutorial levels: the first has no clock, the second runs on the clock the level before
// it leaves (which holds the second's seconds on top of its own).
inline constexpr int kTutorialLevel = 0;
inline constexpr int kSecondTutorialLevel = 3;

class PowerUpManager;
class Text;

class UIManager : public ComponentOf<UIManager> {
  public:
    static constexpr int kLastLevel = 100;  // clearing it replays it
    static constexpr int kAddTimeSeconds = 30;

    ObjectRef pauseMenu;  // with OnEnableDisableScale; while active the clock is held
    ObjectRef mainMenu;
    ObjectRef powerUpManager;  // with PowerUpManager
    ObjectRef timer;           // with Timer
    ObjectRef chestMenu1, chestMenu1Lock, chestMenu2, chestMenu2Lock, chestMenu3, chestMenu3Lock,
        chestMenu4, chestMenu4Lock, chestMenu5, chestMenu5Lock;
    ObjectRef chestSlider;     // with Slider: the chest meter
    ObjectRef circularSlider;  // with Slider: the level ring
    ObjectRef coinMenu;
    ObjectRef dailyChallenges;
    ObjectRef leaderboard;
    ObjectRef diamondManager;
    Ref<Text> levelText;          // level number during play
    Ref<Text> mainMenuLevelText;  // level number on the main menu; where a level start reads it
    Ref<Text> levelClearedDiamondText;  // the level's diamonds, as banked by LevelClearedNext
    Ref<Text> diamondText;              // in-level diamond counter
    ObjectRef tutorialObjects;          // template: the hand-made set of level 0
    ObjectRef levelSettings;            // the level root, with LevelSettings
    ObjectRef pool;                     // read by no operation
    ObjectRef levelClearedMenu;         // with OnEnableDisableScale
    // With a Button: pressable only once the level's diamonds have all landed on the counter
    // that it banks.
    ObjectRef levelClearedNextButton;
    ObjectRef slotManager;   // with SlotManager
    ObjectRef bloockerWall;  // switched on by every level start, never off
    ObjectRef loadingMenu;
    bool levelClearedShowedOnce = false;
    ObjectRef movingDiamond, movingDiamondParent, chest, movingCoin, movingCoinParent;
    Vec3 chestPunchScale{0.0f}, coinPunchScale{0.0f};
    bool punchScaledChest = false, punchScaledCoin = false;
    int randomChest = 0;
    ObjectRef addTimeButtonDeactivate;     // the blocker over the add-time button
    std::vector<ObjectRef> level2Objects;  // templates of the level-3 set
    // Box in which the level-3 set is scattered; each coordinate from min to max + 1.
    float minXPosition = 0.0f, maxXPosition = 0.0f, minYPosition = 0.0f, maxYPosition = 0.0f,
          minZPosition = 0.0f, maxZPosition = 0.0f;
    ObjectRef blackness;  // dimming overlay behind panels
    // Shown on the main menu while the level it shows is a hard one (LevelSettings::Levels::hard).
    ObjectRef hardLevelMark;
    ObjectRef meta;  // told of clears and banked diamonds (game/meta/play_events.h); may be unset
    // Templates of the two lessons (TutorialGuide), copied with the sets of levels 0 and 3.
    ObjectRef tutorialGuide, level2Guide;
    // Template of the other levels' hint: a guide whose hand shows only after the player has been
    // still for a while (TutorialGuide::idleDelay). May be unset.
    ObjectRef hintGuide;
    // Seconds from the win to the level-cleared panel, so that the last merge's ten model and
    // diamonds are seen first; the celebration plays meanwhile.
    float levelClearedDelay = 0.0f;
    ObjectRef confetti;  // template of the win's celebration, copied under the level root
    Vec3 confettiPosition{0.0f};

    static const TypeInfo& Type();
    static void describe(TypeBuilder<UIManager>& t);

    void start() override;
    void update() override;
    void Play(HapticType vibrationType);

    // Level flow.
    void HideMainMenu();  // starts the level shown on the main menu
    void ShowMainMenu();  // leaves the level
    void HideLoading();
    void WinCheck();
    void LevelEnd();
    void LevelClearedNext();
    void LevelUp();
    void LevelDown();
    void fakeDrop();
    void moveToZero();
    void UseMagnet();
    void UseFreeze();
    void TutorialObjectsSpawn();
    void Tutorial2ObjectsSpawn();

    // Panels around a level.
    // Decides whether the clock runs this frame: held by the pause panel, a power-up or a win.
    void PauseCheck();
    void ShowPauseMenu();
    void HidePauseMenu();
    void TimesUpAddTime();
    void TimesUpGiveUp();
    void ShowChallenges();
    void HideChallenges();
    void ShowLeaderBoard();
    void HideLeaderBoard();
    // A level left for another window or the background comes back paused.
    void onApplicationFocus(bool hasFocus) override;
    void onApplicationPause(bool paused) override;

    // Chest menu and main-menu flights.
    void ShowChest();  // opens a random chest panel if the meter is full
    void HideChest();  // empties the meter, pays the open chest once, starts the coin flight
    // The flights of five items to the chest meter and to the coin counter; the caller starts
    // them on this component (the keys are already paid: they only show it).
    Routine DiamondAnimationMainMenu();
    Routine CoinAnimationMainMenu();

    // Why level `level` cannot be started now, or empty.
    std::string startProblem(int level) const;

  private:
    struct Flight;  // the objects of one kind of main-menu flight

    // The clear as won: the stored level and diamond total it wrote, for NEXT to report.
    struct Banked {
        int level;     // the level cleared
        int diamonds;  // "Diamond" with this level's diamonds in it
    };

    void clearLevelRoot();
    // The definition of the stored level, or none (tutorial placeholders have one too).
    const LevelSettings::Levels* storedLevelDefinition() const;
    // A cleared level's bonus joins the diamonds it won, so that the panel shows and banks both.
    void payClearBonus();
    // The share of the level's time left, 0 to 1; 1 for a level without a clock.
    float shareOfTimeLeft() const;
    // The win's moment for the meta-game: the clear bonus, the stars, the records' clear.
    void recordWin();
    // Stores the clear the moment it is won, so that a game closed on the level-cleared panel
    // keeps it: the level's diamonds (the number on `counter` and `onTheWay` still flying to it)
    // and the next level.
    void bankClear(int gained, int onTheWay);
    // The level's diamonds so far, as the rewards count them (0 without them).
    int levelDiamonds() const;
    void celebrate();
    void spawnGuide(ObjectRef guide);
    // The level shown on the main menu; when its label is no number, says so with `otherwise`.
    std::optional<int> menuLevel(const char* otherwise) const;
    void pauseForAbsence();
    Routine flight(const Flight& f);
    // `last`: the flight's final item, which lands whatever its coins have left.
    void spawnFlightItem(const Flight& f, bool last);
    void landFlightItem(const Flight& f, bool last);
    // The power-ups' component on powerUpManager, null without one; `use` names what is not
    // used then.
    PowerUpManager* powerUps(const char* use) const;
    // The freeze or a magnet's show holds the clock.
    bool powerUpHoldsClock() const;
    // No piece left, time left and the main menu closed.
    bool levelWon() const;
    // The two main-menu side panels open over the menu and bring it back when they close.
    void showSidePanel(ObjectRef panel);
    void hideSidePanel(ObjectRef panel);

    // A chest drawn by ShowChest and not yet paid: HideChest pays it once, however often its
    // collect button is pressed while the panel pops out.
    bool chestUnpaid_ = false;
    int coinShare_ = 0;  // coins each landing of the chest's flight adds to the counter
    // On the clock when the level in play started (0 for a level without a clock), and the
    // seconds bought since: together the clock time the level had.
    float startSeconds_ = 0.0f;
    float boughtSeconds_ = 0.0f;
    std::optional<Banked> banked_;  // from the win to NEXT
    int panelDiamonds_ = 0;         // what the level-cleared panel shows, and NEXT banks
};

}  // namespace th
