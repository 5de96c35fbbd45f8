#include "game/bot/bot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

#include "platform/ui/ui.h"

namespace th {

namespace {

constexpr float kEventStep = 1.0f / 60.0f;  // pointer moves are sent at this spacing
constexpr float kHoldShare = 0.3f;          // of a carry, spent still over the target
constexpr float kLookEvery = 0.1f;          // seconds between two looks while waiting
constexpr float kHandReach = 90.0f;         // pixels from the hand's press to the piece it shows
constexpr float kDropVerdict = 1.5f;        // after a release: on a slot by then, or refused
constexpr float kSettle = 0.5f;             // after moving a piece aside or taking it back
constexpr float kButtonVerdict = 1.5f;      // after a power-up press: did anything change
constexpr float kTenWait = 3.0f;            // a ten in the slots that does not merge by then
constexpr float kMoving = 3.0f;             // pixels between two looks: the piece still moves
constexpr float kStuckPatience = 1.0f;      // before a power-up is worth pressing
constexpr float kFreezeBelow = 30.0f;       // clock seconds under which a freeze helps
// A merge shows its ten model between the doors for about a second and a half after the pieces
// vanish; a piece dropped on the slots before the doors close can lose its slot to the closing.
constexpr float kMergeShow = 1.6f;
constexpr int kTries = 2;        // presses of a power-up that changed nothing
constexpr int kSplitLimit = 24;  // pieces of a family beyond which splits are not tried

InputEvent pointerEvent(InputEvent::Kind kind, Vec2 at) {
    InputEvent e;
    e.kind = kind;
    e.position = at;
    return e;
}

float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

int sumOf(const std::vector<SeenPiece>& pieces) {
    int s = 0;
    for (const SeenPiece& p : pieces) s += p.value;
    return s;
}

// Whether face values (counts[v] pieces of value v) split into tens of two or three pieces: the
// smallest value left goes with one or two of the others.
bool splitsIntoTens(std::array<int, 10>& counts, int left) {
    if (left == 0) return true;
    int v = 1;
    while (counts[static_cast<size_t>(v)] == 0) ++v;
    --counts[static_cast<size_t>(v)];
    bool ok = false;
    const int pair = 10 - v;
    if (pair >= v && pair <= 9 && counts[static_cast<size_t>(pair)] > 0) {
        --counts[static_cast<size_t>(pair)];
        ok = splitsIntoTens(counts, left - 2);
        ++counts[static_cast<size_t>(pair)];
    }
    for (int a = v; !ok && a <= 9; ++a) {
        const int b = 10 - v - a;
        if (b < a) break;
        auto& ca = counts[static_cast<size_t>(a)];
        auto& cb = counts[static_cast<size_t>(b)];
        if (ca == 0 || cb == 0 || (a == b && cb < 2)) continue;
        --ca;
        --cb;
        ok = splitsIntoTens(counts, left - 3);
        ++ca;
        ++cb;
    }
    ++counts[static_cast<size_t>(v)];
    return ok;
}

float distance(const std::vector<SeenPiece>& pieces, Vec2 to) {
    float d = 0.0f;
    for (const SeenPiece& p : pieces) d += glm::length(p.screen - to);
    return d;
}

}  // namespace

Bot::Bot(World& world, ScriptedInput& input, BotPace pace, uint64_t seed)
    : world_(world), input_(input), pace_(std::move(pace)), random_(seed) {}

double Bot::now() const {
    return world_.time().time;
}

bool Bot::busy() const {
    return watch_ != Watch::None || now() < gestureEnd_;
}

void Bot::say(const std::string& what) {
    if (onSay) onSay(what);
}

void Bot::tick() {
    noteMerges();
    if (now() < readyAt_ || now() < gestureEnd_) return;
    if (watch_ != Watch::None) {
        // Waiting for an outcome needs only a glance at the slots, the counts and the clock.
        view_ = lookAt(world_, false);
        noteRow();
        settleWatch();
        if (watch_ != Watch::None) return;
    }
    previous_ = std::move(seen_);
    view_ = lookAt(world_);
    seen_ = view_;
    for (const SeenPiece& p : view_.free) {
        reached_.insert(p.object->id());
        known_[p.object->id()] = p;
    }
    std::erase_if(known_, [](const auto& k) { return !k.second.object; });
    noteRow();
    decide();
}

void Bot::noteRow() {
    for (const auto& s : view_.slots)
        if (s && std::none_of(inRow_.begin(), inRow_.end(),
                              [&](const auto& r) { return r.first == s->object; }))
            inRow_.push_back({s->object, s->value});
}

void Bot::noteMerges() {
    BotMerge merge;
    std::erase_if(inRow_, [&](const auto& r) {
        if (r.first) return false;
        merge.values.push_back(r.second);
        return true;
    });
    if (merge.values.empty()) return;
    merge.multiplier = view_.multiplier;
    lastMerge_ = now();
    ++stats_.merges;
    if (onMerge) onMerge(merge);
}

void Bot::settleWatch() {
    readyAt_ = now() + kLookEvery;
    switch (watch_) {
        case Watch::Drop: {
            bool onSlot = !watched_;  // gone already: merged straight away
            for (const auto& s : view_.slots) onSlot = onSlot || (s && s->object == watched_);
            if (onSlot) {
                ++stats_.placed;
                say("placed " + std::to_string(watchedValue_) + " in the slots");
            } else if (now() >= watchUntil_) {
                std::erase_if(inRow_, [&](const auto& r) { return r.first == watched_; });
                ++stats_.bounces;
                say("refused " + std::to_string(watchedValue_));
            } else {
                return;
            }
            break;
        }
        case Watch::TakeBack:
        case Watch::Shuffle:
            if (now() < watchUntil_) return;
            break;
        case Watch::Button:
            if (now() < watchUntil_) return;
            if (watchedButton_ == "UseMagnet") {
                if (view_.piecesShown < shownBefore_) {
                    ++stats_.magnets;
                    say("magnet took " + std::to_string(shownBefore_ - view_.piecesShown) +
                        " pieces");
                } else {
                    magnetTries_ = kTries;
                }
            } else {
                if (view_.clockSeconds && view_.clockSeconds == clockBefore_) {
                    ++stats_.freezes;
                    say("clock frozen");
                } else {
                    ++freezeTries_;
                }
            }
            break;
        case Watch::None:
            break;
    }
    watch_ = Watch::None;
    watched_ = nullptr;
}

std::vector<SeenPiece> Bot::plan() const {
    std::vector<SeenPiece> row;
    for (const auto& s : view_.slots)
        if (s) row.push_back(*s);
    const Vec2 drop = view_.slotPoints[1];
    // The nearest set whose family's other pieces in reach still split into tens (a ten taken
    // from two of the spawned sets can leave pieces that make none), else the nearest.
    auto leavesTens = [&](const std::vector<SeenPiece>& set) {
        std::array<int, 10> counts{};
        int left = 0;
        for (const auto& [id, seen] : known_) {
            const ObjectRef& piece = seen.object;
            if (!piece || seen.look != set.front().look ||
                std::any_of(set.begin(), set.end(),
                            [&](const SeenPiece& q) { return q.object == piece; }) ||
                std::any_of(row.begin(), row.end(),
                            [&](const SeenPiece& q) { return q.object == piece; }))
                continue;
            ++counts[static_cast<size_t>(std::clamp(seen.value, 0, 9))];
            ++left;
        }
        if (counts[0] > 0 || left > kSplitLimit) return true;
        // With the row, the set makes a ten; what else of the family is left must split too.
        return splitsIntoTens(counts, left);
    };
    // Sets that leave tens first, then the fewer pieces (a pair before a triple), then the nearest.
    auto bestOf = [&](const std::vector<std::vector<SeenPiece>>& sets) {
        const std::vector<SeenPiece>* best = nullptr;
        std::tuple<bool, size_t, float> bestKey{true, 0, 0.0f};
        for (const auto& s : sets) {
            const std::tuple<bool, size_t, float> key{!leavesTens(s), s.size(), distance(s, drop)};
            if (!best || key < bestKey) {
                best = &s;
                bestKey = key;
            }
        }
        return best ? *best : std::vector<SeenPiece>{};
    };
    // Pieces that complete `need` with `count` of them, of one look.
    auto completions = [&](uint32_t look, int need, int count) {
        std::vector<std::vector<SeenPiece>> sets;
        const auto& f = view_.free;
        for (size_t i = 0; i < f.size(); ++i) {
            if (f[i].look != look) continue;
            if (count == 1) {
                if (f[i].value == need) sets.push_back({f[i]});
                continue;
            }
            for (size_t j = i + 1; j < f.size(); ++j)
                if (f[j].look == look && f[i].value + f[j].value == need)
                    sets.push_back({f[i], f[j]});
        }
        return sets;
    };
    if (!row.empty()) {
        const int need = 10 - sumOf(row);
        const int room = 3 - static_cast<int>(row.size());
        if (need <= 0) return {};
        auto sets = completions(row.front().look, need, 1);
        if (room >= 2)
            for (auto& two : completions(row.front().look, need, 2)) sets.push_back(std::move(two));
        return bestOf(sets);
    }
    std::vector<std::vector<SeenPiece>> sets;
    for (const SeenPiece& a : view_.free)
        for (const auto& rest : completions(a.look, 10 - a.value, 1))
            if (!(rest[0].object == a.object) && a.value <= rest[0].value)
                sets.push_back({a, rest[0]});
    for (const SeenPiece& a : view_.free)
        for (auto& rest : completions(a.look, 10 - a.value, 2)) {
            if (rest[0].object == a.object || rest[1].object == a.object) continue;
            rest.insert(rest.begin(), a);
            sets.push_back(std::move(rest));
        }
    return bestOf(sets);
}

void Bot::decide() {
    readyAt_ = now() + kLookEvery;
    if (!view_.slotsFound) return;
    if (followHand) {
        followTheHand();
        return;
    }
    if (!heapCentre_ && !view_.free.empty()) {
        Vec2 sum(0.0f);
        for (const SeenPiece& p : view_.free) sum += p.screen;
        heapCentre_ = sum / static_cast<float>(view_.free.size());
    }
    std::vector<SeenPiece> row;
    for (const auto& s : view_.slots)
        if (s) row.push_back(*s);
    const int rowSum = sumOf(row);
    // A piece that lay on a slot and is neither there nor back on the floor flies to a merge.
    const bool merging = std::any_of(inRow_.begin(), inRow_.end(), [&](const auto& r) {
        return r.first && std::none_of(view_.slots.begin(), view_.slots.end(),
                                       [&](const auto& s) { return s && s->object == r.first; });
    });
    if ((row.size() >= 2 && rowSum == 10) || merging) {
        // A ten lies in the slots, or is merging: it finishes by itself.
        if (rowWaitSince_ < 0) rowWaitSince_ = now();
        if (now() - rowWaitSince_ < kTenWait) return;
        // It did not: what left the slots is no longer counted as part of the row.
        std::erase_if(inRow_, [&](const auto& r) {
            return std::none_of(view_.slots.begin(), view_.slots.end(),
                                [&](const auto& s) { return s && s->object == r.first; });
        });
    }
    rowWaitSince_ = -1.0;

    if (row.size() < 3 || rowSum != 10) {
        const std::vector<SeenPiece> next = plan();
        if (!next.empty()) {
            const SeenPiece& p = next.front();
            // Pieces that still slide or roll are picked up once they lie still.
            if (const SeenPiece* before = previous_.find(p.object);
                !before || glm::length(before->screen - p.screen) > kMoving)
                return;
            stuckSince_ = -1.0;
            // Let go over the slots only once the last merge has finished showing.
            const double early =
                lastMerge_ + kMergeShow - (now() + pace_.reactionDelay + pace_.carrySeconds());
            if (early > 0) {
                readyAt_ = now() + early;
                return;
            }
            drag(p, view_.slotPoints[1], Watch::Drop);
            return;
        }
    }
    if (!row.empty()) {
        // The ten cannot be completed from what is in reach: the last piece goes back.
        for (int i = 2; i >= 0; --i)
            if (const auto& s = view_.slots[static_cast<size_t>(i)];
                s && reachable(world_, *s->object, s->screen)) {
                ++stats_.takenBack;
                say("took " + std::to_string(s->value) + " back out of the slots");
                std::erase_if(inRow_, [&](const auto& r) { return r.first == s->object; });
                drag(*s, asidePoint(), Watch::TakeBack);
                return;
            }
        return;
    }
    stuck();
}

bool Bot::stuck() {
    if (view_.piecesShown == 0) return false;
    if (stuckSince_ < 0) stuckSince_ = now();
    const bool patient = now() - stuckSince_ < kStuckPatience;
    if (!patient) {
        if (const SeenButton* b = view_.button("UseMagnet");
            b && b->interactable && magnetTries_ < kTries) {
            ++magnetTries_;
            watchedButton_ = "UseMagnet";
            shownBefore_ = view_.piecesShown;
            tap(b->screen, Watch::Button);
            return true;
        }
        if (const SeenButton* b = view_.button("UseFreeze");
            b && b->interactable && freezeTries_ < kTries && view_.clockSeconds &&
            *view_.clockSeconds < kFreezeBelow) {
            watchedButton_ = "UseFreeze";
            clockBefore_ = view_.clockSeconds;
            tap(b->screen, Watch::Button);
            return true;
        }
    }
    if (view_.free.empty()) return false;
    // Nothing in reach makes a ten: move one aside to see what lies under and around it.
    const SeenPiece& p =
        view_.free[static_cast<size_t>(random_.range(0, static_cast<int>(view_.free.size())))];
    ++stats_.shuffles;
    drag(p, asidePoint(), Watch::Shuffle);
    return true;
}

void Bot::followTheHand() {
    if (!view_.hand) return;
    // The piece under the hand's press: on the floor (to place) or in a slot (to take back).
    const SeenPiece* pick = nullptr;
    bool inSlot = false;
    float nearest = kHandReach;
    for (const SeenPiece& p : view_.free)
        if (const float d = glm::length(p.screen - view_.hand->from); d < nearest) {
            nearest = d;
            pick = &p;
        }
    for (const auto& s : view_.slots)
        if (s)
            if (const float d = glm::length(s->screen - view_.hand->from); d < nearest) {
                nearest = d;
                pick = &*s;
                inSlot = true;
            }
    if (!pick) return;
    if (const SeenPiece* before = previous_.find(pick->object);
        !inSlot && (!before || glm::length(before->screen - pick->screen) > kMoving))
        return;
    say(std::string(inSlot ? "took " : "placed ") + std::to_string(pick->value) +
        " where the hand showed");
    if (inSlot) ++stats_.takenBack;
    drag(*pick, view_.hand->to, inSlot ? Watch::TakeBack : Watch::Drop);
}

Vec2 Bot::asidePoint() {
    const Vec2 size = world_.screenSize();
    const Vec2 centre = heapCentre_.value_or(Vec2(size.x * 0.5f, size.y * 0.6f));
    Vec2 at = centre;
    for (int i = 0; i < 8; ++i) {
        at = centre + Vec2(random_.range(-160.0f, 160.0f), random_.range(-120.0f, 120.0f));
        at = glm::clamp(at, Vec2(20.0f), size - Vec2(20.0f));
        if (!UiHitTester(world_).hitTest(at)) break;
    }
    return at;
}

void Bot::drag(const SeenPiece& piece, Vec2 to, Watch watch) {
    using K = InputEvent::Kind;
    const double t0 = now() + pace_.reactionDelay;
    const float carry = pace_.carrySeconds();
    const float travel = carry * (1.0f - kHoldShare);
    input_.at(t0, pointerEvent(K::PointerDown, piece.screen));
    const int steps = std::max(1, static_cast<int>(std::lround(travel / kEventStep)));
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        input_.at(t0 + travel * t,
                  pointerEvent(K::PointerMove, glm::mix(piece.screen, to, smooth(t))));
    }
    gestureEnd_ = t0 + carry;
    input_.at(gestureEnd_, pointerEvent(K::PointerUp, to));
    watch_ = watch;
    watched_ = piece.object;
    watchedValue_ = piece.value;
    // On its way to the slots: if it merges before a look finds it there, it still counts.
    if (watch == Watch::Drop && std::none_of(inRow_.begin(), inRow_.end(), [&](const auto& r) {
            return r.first == piece.object;
        }))
        inRow_.push_back({piece.object, piece.value});
    watchUntil_ = gestureEnd_ + (watch == Watch::Drop ? kDropVerdict : kSettle);
    readyAt_ = gestureEnd_;
}

void Bot::tap(Vec2 at, Watch watch) {
    using K = InputEvent::Kind;
    const double t0 = now() + pace_.reactionDelay;
    input_.at(t0, pointerEvent(K::PointerDown, at));
    gestureEnd_ = t0 + 2 * kEventStep;
    input_.at(gestureEnd_, pointerEvent(K::PointerUp, at));
    watch_ = watch;
    watchUntil_ = gestureEnd_ + kButtonVerdict;
    readyAt_ = gestureEnd_;
}

bool Bot::press(std::string_view operation) {
    const View shown = lookAt(world_);
    const SeenButton* b = shown.button(operation);
    if (!b || !b->interactable) return false;
    tap(b->screen, Watch::None);
    return true;
}

}  // namespace th
