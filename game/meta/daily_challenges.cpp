/*
 * Gives each calendar day its own set of goals, tracks them and pays their rewards. The set is not
 * stored: drawGoals computes it again from the day number, and the store holds only the day,
 * progress, paid marks, bonus mark and streak. onPlay turns a play event into a new value for each
 * goal it concerns, and count stores that value and pays on reaching the target. setDay decides
 * which day applies; on a fresh day the stored marks read as zero until rollDay resets them.
 * Nothing is counted or shown unless start found the goal table usable.
 */
#include "game/meta/daily_challenges.h"

#include <algorithm>
#include <limits>

#include "game/level/progress.h"
#include "game/meta/stored_value.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {

namespace {

constexpr int kMaxInt = std::numeric_limits<int>::max();

// Puts the target in place of the first {n} only; a text without one is returned as it is.
std::string goalText(const DailyChallenges::Goal& g) {
    std::string t = g.text;
    if (const size_t at = t.find("{n}"); at != std::string::npos)
        t.replace(at, 3, std::to_string(g.target));
    return t;
}

// Adds in long long and keeps the result within 0 to the int maximum, so a stored -50 plus 20
// becomes 0.
void addTo(SettingsStore& store, const std::string& key, int amount) {
    const long long v = static_cast<long long>(store.getInt(key, 0)) + amount;
    store.setInt(key, static_cast<int>(std::clamp<long long>(v, 0, kMaxInt)));
}

}  // namespace

std::vector<std::string> enumNames(ChallengeKind) {
    return {"Tens", "Levels", "Multiplier", "PowerUps", "SecondsLeft"};
}

std::array<int, DailyChallenges::kGoals> drawGoals(int64_t day, int rows) {
    std::array<int, DailyChallenges::kGoals> picked{};
    // Avoids a division by zero below. The zeros returned are no valid rows of an empty table, so
    // callers index goals only once usable_ is set.
    if (rows <= 0) return picked;
    // A small generator of its own: the day's goals must not take draws from the game's
    // random source, and must be the same for every run on that day.
    uint64_t x = static_cast<uint64_t>(day) * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
    auto next = [&x] {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        return x;
    };
    for (int i = 0; i < DailyChallenges::kGoals; ++i) {
        // With 5 rows, a draw of 3 followed by another 3 moves the second on to 4, and a 4 that is
        // taken wraps to 0. Once i reaches the number of rows each row is in use, so repeats are
        // let through.
        int row = static_cast<int>(next() % static_cast<uint64_t>(rows));
        // Distinct while the table has enough rows: step on past those already drawn.
        for (int tries = 0;
             tries < rows && i < rows &&
             std::find(picked.begin(), picked.begin() + i, row) != picked.begin() + i;
             ++tries)
            row = (row + 1) % rows;
        picked[i] = row;
    }
    return picked;
}

void DailyChallenges::Goal::describe(RecordBuilder<Goal>& b) {
    b.field("kind", &Goal::kind)
        .field("target", &Goal::target)
        .field("text", &Goal::text)
        .field("coins", &Goal::coins)
        .field("powerUp", &Goal::powerUp)
        .field("powerUps", &Goal::powerUps);
}

const TypeInfo& DailyChallenges::Type() {
    static const TypeInfo t = makeTypeInfo<DailyChallenges>("DailyChallenges");
    return t;
}

void DailyChallenges::describe(TypeBuilder<DailyChallenges>& t) {
    t.field("goals", &DailyChallenges::goals)
        .field("bonusCoins", &DailyChallenges::bonusCoins)
        .field("goalTexts", &DailyChallenges::goalTexts)
        .field("progressTexts", &DailyChallenges::progressTexts)
        .field("streakText", &DailyChallenges::streakText);
}

std::string DailyChallenges::tableProblem() const {
    if (goals.empty()) return "goals is empty";
    for (size_t i = 0; i < goals.size(); ++i) {
        const Goal& g = goals[i];
        const std::string where = "goals[" + std::to_string(i) + "]";
        // A target of 0 could never be reached: count caps the value at the target and ignores a
        // value that is not above the stored progress.
        if (g.target < 1)
            return where + ".target is " + std::to_string(g.target) + ", expected 1 or more";
        if (g.coins < 0 || g.powerUps < 0) return where + ": a reward is negative";
        // The name doubles as the store key that count adds the reward to, so it has to match a
        // key name in kProgressKeys exactly.
        if (!g.powerUp.empty() && g.powerUp != "Magnet" && g.powerUp != "Freeze")
            return where + ".powerUp is \"" + g.powerUp +
                   "\", expected \"Magnet\", \"Freeze\" or none";
    }
    return {};
}

void DailyChallenges::start() {
    const std::string problem = tableProblem();
    usable_ = problem.empty();
    if (!usable_)
        world().log()("DailyChallenges on " + object().path() + ": " + problem +
                      "; no daily challenges");
}

// Returns the day whose goals apply; fresh means that the store holds nothing for it yet. If day
// 200 is stored, today 201 is fresh, while a clock set back to 199 stays on day 200 and keeps its
// goals and paid marks.
int64_t DailyChallenges::setDay(bool& fresh) {
    SettingsStore& store = world().store();
    const int64_t today = localDay(world().calendar());
    const bool known = store.hasKey("Daily.Day");
    const int held = readStored(store, world().log(), "Daily.Day", 0, kMaxInt, 0);
    fresh = !known || today > held;
    return fresh ? today : held;
}

std::array<int, DailyChallenges::kGoals> DailyChallenges::todaysGoals() {
    bool fresh = false;
    return drawGoals(setDay(fresh), static_cast<int>(goals.size()));
}

void DailyChallenges::rollDay() {
    bool fresh = false;
    const int64_t day = setDay(fresh);
    // Makes repeated calls on the same day harmless: progress already made is not reset.
    if (!fresh) return;
    std::vector<std::pair<std::string, int>> reset{{"Daily.Day", static_cast<int>(day)},
                                                   {"Daily.Bonus", 0}};
    for (int g = 0; g < kGoals; ++g) {
        reset.emplace_back(key("Progress", g), 0);
        reset.emplace_back(key("Paid", g), 0);
    }
    world().store().setInts(reset);
}

int DailyChallenges::progress(int goal) {
    bool fresh = false;
    setDay(fresh);
    // The stored number still belongs to an earlier day until rollDay runs, so it must not be read
    // as today's.
    if (fresh) return 0;
    return readStored(world().store(), world().log(), key("Progress", goal), 0, kMaxInt, 0);
}

bool DailyChallenges::paid(int goal) {
    bool fresh = false;
    setDay(fresh);
    if (fresh) return false;
    return readStored(world().store(), world().log(), key("Paid", goal), 0, 1, 0) == 1;
}

int DailyChallenges::streak() {
    SettingsStore& store = world().store();
    Log& log = world().log();
    const int days = readStored(store, log, "Daily.Streak", 0, kMaxInt, 0);
    const int64_t last = readStored(store, log, "Daily.LastDay", 0, kMaxInt, 0);
    // With a last day of 100, the streak stands on day 101 and is lost on day 102. The loss is
    // written to the store here, so merely reading the streak can change it.
    if (days > 0 && last < localDay(world().calendar()) - 1) {
        store.setInt("Daily.Streak", 0);  // a day went by without a goal reached
        return 0;
    }
    return days;
}

// Takes the goal's new total, not an increment. With a target of 5 and progress 3, a value of 3 is
// ignored, 4 is stored, and 9 is stored as 5 and pays.
void DailyChallenges::count(int goal, int value) {
    const Goal& g = goals[static_cast<size_t>(todaysGoals()[goal])];
    SettingsStore& store = world().store();
    const int now = std::min(value, g.target);
    if (now <= progress(goal) || paid(goal)) return;
    // Has to precede the write below, because on a fresh day it zeroes the progress of all goals.
    rollDay();  // the first progress of a day writes its set
    store.setInt(key("Progress", goal), now);
    if (now < g.target) return;

    // Reached: paid once, with the streak counted for today on the first goal of the day.
    store.setInt(key("Paid", goal), 1);
    addTo(store, progressKeyName(ProgressKey::Coin), g.coins);
    if (!g.powerUp.empty()) addTo(store, g.powerUp, g.powerUps);
    const int64_t today = localDay(world().calendar());
    const int64_t last = store.getInt("Daily.LastDay", 0);
    if (last != today) {
        // Reaching a goal the day after the last one extends the streak, so 4 becomes 5; after a
        // longer gap it starts again at 1. A second goal on the same day skips this block.
        const int days = last == today - 1 ? streak() + 1 : 1;
        store.setInts({{"Daily.Streak", days}, {"Daily.LastDay", static_cast<int>(today)}});
    }
    bool all = true;
    // The goal just reached was marked paid above, so it counts here too.
    for (int i = 0; i < kGoals; ++i) all = all && paid(i);
    // The mark lets the bonus be paid once per set; rollDay clears it for the next one.
    if (all && store.getInt("Daily.Bonus", 0) == 0) {
        store.setInt("Daily.Bonus", 1);
        addTo(store, progressKeyName(ProgressKey::Coin), bonusCoins);
    }
}

void DailyChallenges::onPlay(const PlayEvent& event) {
    if (!usable_) return;
    const std::array<int, kGoals> today = todaysGoals();
    for (int i = 0; i < kGoals; ++i) {
        const Goal& g = goals[static_cast<size_t>(today[i])];
        const int have = progress(i);
        switch (g.kind) {
            case ChallengeKind::Tens:
                if (event.kind == PlayEvent::Kind::Merge) count(i, have + 1);
                break;
            case ChallengeKind::Levels:
                if (event.kind == PlayEvent::Kind::LevelCleared) count(i, have + 1);
                break;
            case ChallengeKind::Multiplier:
                // Passes the event's own value instead of a sum. As count ignores lower values,
                // the goal keeps the best merge of the day.
                if (event.kind == PlayEvent::Kind::Merge) count(i, event.value);
                break;
            case ChallengeKind::PowerUps:
                if (event.kind == PlayEvent::Kind::PowerUpUsed) count(i, have + 1);
                break;
            case ChallengeKind::SecondsLeft:
                // All or nothing: with a target of 20, clearing with 25 seconds left completes the
                // goal and clearing with 15 leaves its progress unchanged.
                if (event.kind == PlayEvent::Kind::LevelCleared && event.secondsLeft >= g.target)
                    count(i, g.target);
                break;
        }
    }
}

void DailyChallenges::update() {
    if (!usable_) return;
    show();
}

void DailyChallenges::show() {
    const std::array<int, kGoals> today = todaysGoals();
    for (int i = 0; i < kGoals; ++i) {
        const Goal& g = goals[static_cast<size_t>(today[i])];
        // The label lists may be shorter than the set of goals; goals past their end are tracked
        // but not shown.
        if (static_cast<size_t>(i) < goalTexts.size()) setText(goalTexts[i].get(), goalText(g));
        if (static_cast<size_t>(i) < progressTexts.size())
            setText(
                progressTexts[i].get(),
                paid(i) ? "DONE" : std::to_string(progress(i)) + " / " + std::to_string(g.target));
    }
    const int days = streak();
    setText(streakText.get(), "Streak: " + std::to_string(days) + (days == 1 ? " day" : " days") +
                                  ", bonus for all: +" + std::to_string(bonusCoins));
}

}  // namespace th
