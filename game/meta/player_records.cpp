/*
 * Keeps the player's bests in the settings store and writes them to the leaderboard texts. Play
 * events arrive through onPlay(), which fills an Entry and passes it to offer(); offer() compares
 * it with what record() reads back and stores it only when it is better. update() feeds the frame
 * to the digest, offers the daily streak and refreshes the rows. A level's start resets the digest
 * and its clear freezes it, so events after the clear still carry the digest of that play.
 */
#include "game/meta/player_records.h"

#include <cmath>
#include <limits>

#include "game/level/progress.h"
#include "game/meta/stored_value.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {

namespace {

constexpr int kMaxInt = std::numeric_limits<int>::max();
const char* const kShown[] = {"Highest", "Diamonds", "Fastest", "Run", "Streak"};

std::string field(const std::string& name, const char* f) {
    return "Record." + name + "." + f;
}

// Works in whole tenths, so no float rounding shows: 83 gives "8.3 s".
std::string secondsText(int tenths) {
    char b[32];
    std::snprintf(b, sizeof b, "%d.%d s", tenths / 10, tenths % 10);
    return b;
}

// Splits yyyymmdd by division: 20240307 gives 2024, 3 and 7, padded to "2024-03-07".
std::string dateText(int date) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    return b;
}

}  // namespace

const TypeInfo& PlayerRecords::Type() {
    static const TypeInfo t = makeTypeInfo<PlayerRecords>("PlayerRecords");
    return t;
}

void PlayerRecords::describe(TypeBuilder<PlayerRecords>& t) {
    t.field("values", &PlayerRecords::values)
        .field("dates", &PlayerRecords::dates)
        .field("clearTimeRow", &PlayerRecords::clearTimeRow)
        .field("clearTime", &PlayerRecords::clearTime)
        .field("newBest", &PlayerRecords::newBest)
        .field("bestTime", &PlayerRecords::bestTime);
}

std::optional<PlayerRecords::Entry> PlayerRecords::record(const std::string& name) {
    SettingsStore& store = world().store();
    // The Score key alone decides whether a record exists; entries() finds records by the same
    // key.
    if (!store.hasKey(field(name, "Score"))) return std::nullopt;
    Entry e;
    e.name = name;
    std::string bad;
    // Collects each field below its minimum into one message. Zero passes even where the minimum
    // is higher, because Date 0 marks an emptied record and must not be reported as damage again.
    auto read = [&](const char* f, int& into, int min) {
        into = store.getInt(field(name, f), 0);
        if (into < min && !(into == 0 && min > 0))
            bad += (bad.empty() ? "" : ", ") + std::string(f) + " " + std::to_string(into);
    };
    read("Level", e.level, 0);
    read("Score", e.score, 0);
    read("Tenths", e.tenths, 0);
    read("Seed", e.seed, 0);
    read("Date", e.date, 19700101);
    e.digest = store.getInt(field(name, "Digest"), 0);  // any 32 bits
    if (!bad.empty()) {
        // Dropped, not trusted: an emptied record (Date 0) is what the next clear replaces.
        world().log()("progress record \"Record." + name + "\" is damaged (" + bad + "); dropped");
        store.setInts({{field(name, "Level"), 0},
                       {field(name, "Score"), 0},
                       {field(name, "Tenths"), 0},
                       {field(name, "Seed"), 0},
                       {field(name, "Date"), 0},
                       {field(name, "Digest"), 0}});
        return std::nullopt;
    }
    // An emptied record still has its keys, so it is told from a real one by its date and counts
    // as absent.
    if (e.date == 0) return std::nullopt;
    return e;
}

std::vector<PlayerRecords::Entry> PlayerRecords::entries() {
    std::vector<Entry> all;
    for (const auto& [key, value] : world().store().all()) {
        const std::string prefix = "Record.", suffix = ".Score";
        // Needs at least one character between prefix and suffix: "Record.Fastest.7.Score" yields
        // the name "Fastest.7".
        if (key.rfind(prefix, 0) != 0 || key.size() <= prefix.size() + suffix.size() ||
            key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string name =
            key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
        if (std::optional<Entry> e = record(name)) all.push_back(*e);
    }
    return all;
}

// The comparison is strict, so a tie keeps the older entry with its date and seed. That also lets
// update() offer the same streak repeatedly without writing to the store each time.
bool PlayerRecords::offer(const Entry& candidate, bool lowerIsBetter) {
    if (const std::optional<Entry> held = record(candidate.name)) {
        const bool better =
            lowerIsBetter ? candidate.score < held->score : candidate.score > held->score;
        if (!better) return false;
    }
    const std::string& n = candidate.name;
    // All six fields are replaced together, so that a score is never paired with the seed, date or
    // digest of an earlier play.
    world().store().setInts({{field(n, "Level"), candidate.level},
                             {field(n, "Score"), candidate.score},
                             {field(n, "Tenths"), candidate.tenths},
                             {field(n, "Seed"), candidate.seed},
                             {field(n, "Date"), candidate.date},
                             {field(n, "Digest"), candidate.digest}});
    return true;
}

// Expects the clear to have been offered already: `best` is the outcome of that offer, and the
// time read back below is the one that stands after it.
void PlayerRecords::showClear(int level, std::optional<int> tenths, bool best) {
    if (clearTimeRow) clearTimeRow->setActive(tenths.has_value());
    if (!tenths) return;
    setText(clearTime.get(), secondsText(*tenths));
    if (newBest) newBest->setActive(best);
    if (Text* held = bestTime.get()) {
        held->object().setActive(!best);
        if (const std::optional<Entry> e = record("Fastest." + std::to_string(level)))
            setText(held, "BEST " + secondsText(e->score));
    }
}

void PlayerRecords::onPlay(const PlayEvent& event) {
    Entry e;
    // Level and seed are kept non-negative, since record() treats a negative one as damage and
    // would drop the whole entry; the mask keeps the seed's low 31 bits.
    e.level = std::max(0, event.level);
    e.seed = static_cast<int>(world().seed() & 0x7fffffffu);
    e.date = dateNumber(localDay(world().calendar()));
    // Frozen before the value is taken, so that diamonds banked after the clear get the same
    // digest as the clear itself.
    if (event.kind == PlayEvent::Kind::LevelCleared) digest_.end();
    e.digest = digest_.value();
    switch (event.kind) {
        case PlayEvent::Kind::LevelStarted:
            digest_.begin(world().seed(), event.level);
            level_ = e.level;
            break;
        case PlayEvent::Kind::Merge:
            // Counts merges, not the multiplier's size: payments of 1, 2, 2, 1 give runs of 1, 2,
            // 3, 1. The merge that pays 1 is itself the first of a new run.
            run_ = event.value <= 1 ? 1 : run_ + 1;
            e.name = "Run";
            e.level = level_;
            e.score = run_;
            offer(e);
            break;
        case PlayEvent::Kind::LevelCleared:
            // Without a clock the time is negative and tenths stay 0. Otherwise it is rounded to
            // the nearest tenth, 12.34 seconds becoming 123, and capped before the cast so that it
            // fits an int.
            if (event.secondsTaken >= 0.0f)
                e.tenths = static_cast<int>(
                    std::min(std::lround(event.secondsTaken * 10.0f), static_cast<long>(kMaxInt)));
            e.name = "Highest";
            e.score = e.level;
            offer(e);
            if (event.secondsTaken >= 0.0f) {
                e.name = "Fastest." + std::to_string(e.level);
                e.score = e.tenths;
                // The offer is evaluated as an argument, so the store is up to date before
                // showClear() reads the best time from it.
                showClear(e.level, e.tenths, offer(e, true));
            } else {
                showClear(e.level, std::nullopt, false);
            }
            break;
        case PlayEvent::Kind::DiamondsBanked:
            e.name = "Diamonds";
            e.score = std::max(0, event.value);
            offer(e);
            break;
        case PlayEvent::Kind::PowerUpUsed:
            break;
    }
}

void PlayerRecords::update() {
    // Called on every update; the digest itself ignores frames outside a running level.
    digest_.frame(world().time().deltaTime, world().input().frameEvents());
    // The streak is the daily challenges' own count; its best is kept here with the others.
    const int streak = readStored(world().store(), world().log(), "Daily.Streak", 0, kMaxInt, 0);
    if (streak > 0) {
        Entry e;
        e.name = "Streak";
        // Level, tenths and digest keep their zeros, as a streak belongs to no single play.
        e.score = streak;
        e.seed = static_cast<int>(world().seed() & 0x7fffffffu);
        e.date = dateNumber(localDay(world().calendar()));
        offer(e);
    }
    show();
}

namespace {

std::string counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void PlayerRecords::show() {
    const int level = Progress(world().store()).get(ProgressKey::Level);
    // The fastest row follows the stored current level, so its record name is built anew on each
    // call instead of taken from kShown.
    for (size_t i = 0; i < std::size(kShown); ++i) {
        const std::string name =
            i == 2 ? "Fastest." + std::to_string(level) : std::string(kShown[i]);
        const std::optional<Entry> e = record(name);
        std::string value = "-", date;
        if (e) {
            date = dateText(e->date);
            switch (i) {
                case 0:
                    value = "level " + std::to_string(e->score);
                    break;
                case 1:
                    value = std::to_string(e->score) + " on level " + std::to_string(e->level);
                    break;
                case 2:
                    value = secondsText(e->score);
                    break;
                case 3:
                    value = counted(e->score, "merge", "merges");
                    break;
                default:
                    value = counted(e->score, "day", "days");
            }
        } else if (i == 2) {
            value = "level " + std::to_string(level) + ": -";
        }
        // Rows beyond the authored texts are skipped; a row without a record gets a dash and an
        // empty date, which clears what it showed before.
        if (i < values.size()) setText(values[i].get(), value);
        if (i < dates.size()) setText(dates[i].get(), date);
    }
}

}  // namespace th
