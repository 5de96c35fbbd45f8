// The player's own bests, shown on the leaderboard panel: the highest level cleared, the most
// diamonds won in one level, the fastest clear of the level shown on the main menu, the longest
// run of merges before the multiplier line ran empty, and the longest daily streak. Each is kept
// in the settings store as one entry an online board could take as it stands, under
// "Record.<name>.<field>": Level, Score, Tenths (seconds taken, in tenths), Seed (of the run),
// Date (yyyymmdd, local) and Digest (of the level's play, game/meta/play_digest.h; 0 for the
// streak, which no one level makes). A record is only ever replaced by a better one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/meta/play_digest.h"
#include "game/meta/play_events.h"
#include "platform/scene/scene.h"

namespace th {

class Text;

class PlayerRecords : public ComponentOf<PlayerRecords>, public PlayListener {
  public:
    // One record, as stored.
    struct Entry {
        std::string name;  // "Highest", "Diamonds", "Fastest.<level>", "Run", "Streak"
        int level = 0;
        int score = 0;   // the level, the diamonds, the tenths, the merges, the days
        int tenths = 0;  // seconds the clear took, in tenths; 0 when it does not apply
        int seed = 0;
        int date = 0;
        int digest = 0;  // of the play that set it; 0 when none did or the save predates it
    };

    // Values and their dates, one each in the order highest level, most diamonds, fastest
    // clear, longest run, longest streak.
    std::vector<Ref<Text>> values;
    std::vector<Ref<Text>> dates;
    // On the level-cleared panel, written at each clear: the time it took (`clearTimeRow` shows
    // only for a level on the clock), and either the mark of a new best or the best that stands.
    ObjectRef clearTimeRow;
    Ref<Text> clearTime;
    ObjectRef newBest;
    Ref<Text> bestTime;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<PlayerRecords>& t);

    void update() override;
    void onPlay(const PlayEvent& event) override;

    // The record named `name`, or none yet. A damaged field is named in the log and the record
    // dropped.
    std::optional<Entry> record(const std::string& name);
    // Every record held, for an online board.
    std::vector<Entry> entries();

  private:
    // Keeps `candidate` when there is no record of its name yet or it beats the one held; true
    // when it was kept.
    bool offer(const Entry& candidate, bool lowerIsBetter = false);
    void show();
    void showClear(int level, std::optional<int> tenths, bool best);

    int run_ = 0;    // merges since the multiplier last paid 1
    int level_ = 0;  // the level being played, which a merge's event does not carry
    PlayDigest digest_;
};

}  // namespace th
