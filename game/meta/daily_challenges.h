// Three goals a day, drawn by the local date from an authored table, counted from what the
// player does (PlayListener), each paying its reward once when reached and a bonus for all three;
// a new set at the player's local midnight (the world's calendar), and a streak of days on which
// at least one goal was reached, broken by a day without.
//
// Kept in the settings store, written when progress is made, under keys of its own:
// "Daily.Day" (the local day of the set),
// "Daily.Progress.<1-3>", "Daily.Paid.<1-3>", "Daily.Bonus", "Daily.Streak", "Daily.LastDay" (the
// last day that counted for the streak). A clock set back, or a time zone further west, keeps
// the set it has: a new set comes only with a later day than the one it was drawn for.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/meta/play_events.h"
#include "platform/scene/scene.h"

namespace th {

class Text;

enum class ChallengeKind { Tens, Levels, Multiplier, PowerUps, SecondsLeft };
std::vector<std::string> enumNames(ChallengeKind);

class DailyChallenges : public ComponentOf<DailyChallenges>, public PlayListener {
  public:
    static constexpr int kGoals = 3;

    // One goal of the table.
    struct Goal {
        ChallengeKind kind = ChallengeKind::Tens;
        int target = 1;
        std::string text;  // "{n}" is replaced by the target
        int coins = 0;
        std::string powerUp;  // "Magnet", "Freeze" or empty
        int powerUps = 0;

        static void describe(RecordBuilder<Goal>& b);
    };

    std::vector<Goal> goals;               // the table the day's three are drawn from
    int bonusCoins = 0;                    // for reaching all three
    std::vector<Ref<Text>> goalTexts;      // three
    std::vector<Ref<Text>> progressTexts;  // three
    Ref<Text> streakText;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<DailyChallenges>& t);

    void start() override;
    void update() override;
    void onPlay(const PlayEvent& event) override;

    // The table rows of the day's goals (distinct, drawn from the day number alone).
    std::array<int, kGoals> todaysGoals();
    int progress(int goal);  // 0 to 2
    bool paid(int goal);
    // The streak as it stands today: 0 once a day went by without a goal reached.
    int streak();
    // Writes a fresh set for today when the stored one is of an earlier day.
    void rollDay();

    static std::string key(const char* what, int goal) {
        return std::string("Daily.") + what + "." + std::to_string(goal + 1);
    }

  private:
    // The day of the set in force: today, or the later day a set was drawn for (a clock set
    // back); `fresh` when today's set is not stored yet (nothing counted today).
    int64_t setDay(bool& fresh);
    // Why the table cannot be used, or empty.
    std::string tableProblem() const;
    void count(int goal, int progress);
    void show();

    bool usable_ = false;
};

// The rows of a table of `rows` entries that day `day` draws, distinct when there are enough.
std::array<int, DailyChallenges::kGoals> drawGoals(int64_t day, int rows);

}  // namespace th
