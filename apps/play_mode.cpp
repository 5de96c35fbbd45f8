// --play-level N: plays one level headless with a scripted pointer, the way a player would, and
// prints one line per event on stdout. The bot presses the main menu's play button, then again
// and again picks a ten-set of one family from the pieces it can reach (a pair if it can, else a
// triple), drags its pieces one by one onto the slot row and lets them go there, until the level
// is cleared (it then presses "next") or the time is up. The player's saved progress and the
// analytics log are left alone: the run uses a copy of the store in memory.
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps/app.h"
#include "game/flow/ui_manager.h"
#include "game/level/timer.h"
#include "game/pieces/drag_velocity.h"
#include "game/pieces/number.h"
#include "game/slots/slot.h"
#include "game/slots/slot_manager.h"
#include "platform/ui/ui.h"

namespace th {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kSettleTime = 2.5f;     // after the press on play: loading cover, drop, landing
constexpr float kCarryTime = 0.6f;      // pointer travel from the piece to the slot row
constexpr float kPlaceTimeout = 2.0f;   // for a let-go piece to be taken into a slot
constexpr float kMergeTimeout = 3.0f;   // for a complete ten to merge
constexpr float kSpareTime = 30.0f;     // played past the level's seconds before giving up
constexpr float kRestingHeight = 1.2f;  // pieces above this are still falling or carried

InputEvent pointer(InputEvent::Kind kind, Vec2 at) {
    InputEvent e;
    e.kind = kind;
    e.position = at;
    return e;
}

std::string seconds(float s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

struct Piece {
    ObjectRef object;
    int value = 0;
    int family = 0;
};

class Bot {
  public:
    Bot(World& world, int level) : world_(world), level_(level) {}

    int run() {
        ui_ = find<UIManager>();
        if (!ui_) return fail("the scene has no UIManager");
        for (int i = 0; i < 5; ++i) step();
        const auto& analytics = static_cast<RecordingAnalytics&>(world_.analytics());
        const size_t logCursor = world_.log().cursor();
        if (!click("HideMainMenu")) return fail("no play button on the main menu");
        if (analytics.since(0).empty()) {
            for (const std::string& line : world_.log().since(logCursor))
                std::printf("  log: %s\n", line.c_str());
            return fail("level " + std::to_string(level_) + " did not start");
        }
        const Timer* clock = timer();
        const bool clockShown = clock && clock->object().activeInHierarchy();
        say("level " + std::to_string(level_) + " started: " + std::to_string(pieces().size()) +
            " pieces" +
            (clockShown ? ", " + seconds(clock->timeRemaining) + " on the clock" : ", no clock"));
        const double deadline =
            world_.time().time + (clockShown ? clock->timeRemaining : 300.0f) + kSpareTime;
        wait(kSettleTime);

        while (world_.time().time < deadline) {
            if (won()) return finishWon();
            if (timeUp()) {
                say("time up: " + std::to_string(pieces().size()) + " pieces left");
                return 0;
            }
            if (!playOneSet()) wait(0.5f);
        }
        return fail("no result within " + std::to_string(static_cast<int>(deadline)) +
                    " s of game time");
    }

  private:
    template <class T>
    T* find() {
        for (Component* c : world_.scene().componentsOfType(T::Type()))
            if (c->isActiveAndEnabled()) return static_cast<T*>(c);
        return nullptr;
    }

    Timer* timer() const { return ui_->timer ? ui_->timer->get<Timer>() : nullptr; }
    SlotManager* slots() const {
        return ui_->slotManager ? ui_->slotManager->get<SlotManager>() : nullptr;
    }

    bool won() const { return ui_->levelClearedMenu && ui_->levelClearedMenu->activeSelf(); }
    bool timeUp() const {
        const Timer* t = timer();
        return t && t->object().activeInHierarchy() && t->timeRemaining == 0.0f;
    }

    int finishWon() {
        const Timer* t = timer();
        say("level cleared" +
            (t && t->object().activeInHierarchy() ? " with " + seconds(t->timeRemaining) + " left"
                                                  : std::string()) +
            ", " + (ui_->levelClearedDiamondText ? ui_->levelClearedDiamondText->text : "?") +
            " diamonds");
        wait(0.5f);  // the panel pops in
        if (!click("LevelClearedNext")) return fail("no next button on the level-cleared panel");
        say("back on the main menu: stored level " +
            std::to_string(world_.store().getInt("Level", 0)));
        return 0;
    }

    int fail(const std::string& why) {
        say("stopped: " + why);
        return 1;
    }

    void say(const std::string& what) {
        std::printf("%7.2f s  %s\n", world_.time().time, what.c_str());
        std::fflush(stdout);
    }

    void step() {
        world_.frame(kFrame);
        noteMerges();
    }

    void wait(float seconds) {
        const double until = world_.time().time + seconds;
        while (world_.time().time < until - 1e-9) step();
    }

    // Presses and releases the pointer over the active button that calls `operation`.
    bool click(const std::string& operation) {
        for (Component* c : world_.scene().componentsOfType(Button::Type())) {
            const auto* button = static_cast<Button*>(c);
            if (button->operation != operation || !c->object().activeInHierarchy()) continue;
            const ScreenRect r = screenRectOf(c->object(), world_.screenSize());
            const Vec2 at = (r.min + r.max) * 0.5f;
            world_.input().push(pointer(InputEvent::Kind::PointerDown, at));
            step();
            world_.input().push(pointer(InputEvent::Kind::PointerUp, at));
            step();
            return true;
        }
        return false;
    }

    std::vector<Piece> pieces() {
        std::vector<Piece> out;
        for (const ObjectRef& o : world_.scene().findAllWithTag("Number"))
            if (const Number* n = o->get<Number>()) out.push_back({o, n->numberValue, n->modelID});
        return out;
    }

    // Pieces lying in the slot row, by slot.
    std::vector<Piece> slotted() {
        std::vector<Piece> out;
        SlotManager* sm = slots();
        for (int n = 1; sm && n <= 3; ++n)
            if (const Slot* s = sm->slot(n); s && s->holdsPiece())
                if (const Number* num = s->thisSlotsObject->get<Number>())
                    out.push_back({s->thisSlotsObject, num->numberValue, num->modelID});
        return out;
    }

    bool inSlotRow(ObjectRef o) {
        for (const Piece& p : slotted())
            if (p.object == o) return true;
        const DragVelocity* d = o->get<DragVelocity>();
        return d && d->hasPlacedToSlot;
    }

    // The screen point over the piece, when the pointer's ray there reaches it first.
    std::optional<Vec2> reach(ObjectRef o) {
        Camera* camera = world_.mainCamera();
        if (!camera) return std::nullopt;
        const Vec3 s = camera->worldToScreen(o->position(), world_.screenSize());
        const Vec2 at(s.x, s.y);
        if (s.z <= 0 || at.x < 0 || at.y < 0 || at.x > world_.screenSize().x ||
            at.y > world_.screenSize().y)
            return std::nullopt;
        const auto hit =
            world_.physics().raycast(camera->screenPointToRay(at, world_.screenSize()));
        if (!hit || !(hit->object == o)) return std::nullopt;
        return at;
    }

    // Free pieces of `family` that can be picked up, and whose values complete `need` with
    // `count` pieces; the first such choice.
    std::optional<std::vector<Piece>> complete(const std::vector<Piece>& free, int need,
                                               int count) {
        if (count == 1) {
            for (const Piece& p : free)
                if (p.value == need) return std::vector<Piece>{p};
            return std::nullopt;
        }
        for (size_t i = 0; i < free.size(); ++i)
            for (size_t j = i + 1; j < free.size(); ++j)
                if (free[i].value + free[j].value == need)
                    return std::vector<Piece>{free[i], free[j]};
        return std::nullopt;
    }

    // The pieces to drag next: what completes the slot row's ten, or a new ten-set.
    std::vector<Piece> plan() {
        const std::vector<Piece> inRow = slotted();
        SlotManager* sm = slots();
        const int current = sm ? sm->modelID : 0;
        std::map<int, std::vector<Piece>> freeByFamily;
        for (const Piece& p : pieces()) {
            if (inSlotRow(p.object) || p.object->position().y > kRestingHeight) continue;
            if (current != 0 && p.family != current) continue;
            if (reach(p.object)) freeByFamily[p.family].push_back(p);
        }
        if (!inRow.empty()) {
            int sum = 0;
            for (const Piece& p : inRow) sum += p.value;
            const auto& free = freeByFamily[inRow.front().family];
            const int room = 3 - static_cast<int>(inRow.size());
            if (sum < 10 && room >= 1)
                if (auto c = complete(free, 10 - sum, 1)) return *c;
            if (sum < 10 && room >= 2)
                if (auto c = complete(free, 10 - sum, 2)) return *c;
            return {};
        }
        for (const auto& [family, free] : freeByFamily)
            for (int first = 1; first <= 9; ++first)
                for (const Piece& a : free) {
                    if (a.value != first) continue;
                    std::vector<Piece> rest;
                    for (const Piece& p : free)
                        if (!(p.object == a.object)) rest.push_back(p);
                    if (auto c = complete(rest, 10 - a.value, 1)) return {a, (*c)[0]};
                }
        for (const auto& [family, free] : freeByFamily)
            for (const Piece& a : free) {
                std::vector<Piece> rest;
                for (const Piece& p : free)
                    if (!(p.object == a.object)) rest.push_back(p);
                if (auto c = complete(rest, 10 - a.value, 2)) return {a, (*c)[0], (*c)[1]};
            }
        return {};
    }

    // Drags the pieces of one planned set onto the slot row; false when nothing could be done.
    bool playOneSet() {
        const std::vector<Piece> set = plan();
        if (set.empty()) return false;
        for (const Piece& p : set) {
            if (won() || timeUp()) return true;
            if (!p.object || !drag(p)) return true;  // the row changed: plan again
        }
        // The merge flies the pieces away; wait for it before planning the next set.
        const double until = world_.time().time + kMergeTimeout;
        while (world_.time().time < until && !slotted().empty() && !won() && !timeUp()) step();
        return true;
    }

    bool drag(const Piece& p) {
        const std::optional<Vec2> from = reach(p.object);
        SlotManager* sm = slots();
        Camera* camera = world_.mainCamera();
        if (!from || !sm || !camera || !sm->slot2) return false;
        const Vec3 target = camera->worldToScreen(sm->slot2->position(), world_.screenSize());
        const Vec2 to(target.x, target.y);
        world_.input().push(pointer(InputEvent::Kind::PointerDown, *from));
        step();
        if (!(world_.pointerTarget() == p.object)) {
            world_.input().push(pointer(InputEvent::Kind::PointerUp, *from));
            step();
            return false;
        }
        const int steps = static_cast<int>(kCarryTime / kFrame);
        for (int i = 1; i <= steps && p.object; ++i) {
            world_.input().push(
                pointer(InputEvent::Kind::PointerMove, glm::mix(*from, to, float(i) / steps)));
            step();
        }
        wait(0.3f);  // let it catch up with the pointer over the slot row
        world_.input().push(pointer(InputEvent::Kind::PointerUp, to));
        step();
        const double until = world_.time().time + kPlaceTimeout;
        while (world_.time().time < until && p.object) {
            for (int n = 1; n <= 3; ++n)
                if (const Slot* s = sm->slot(n); s && s->thisSlotsObject == p.object) {
                    say("placed " + std::to_string(p.value) + " (family " +
                        std::to_string(p.family) + ") in slot " + std::to_string(n));
                    tracked_[p.object.index()] = p;
                    return true;
                }
            step();
        }
        say("refused " + std::to_string(p.value) + " (family " + std::to_string(p.family) + ")");
        return false;
    }

    // A slotted piece that is gone was merged; the ones that go in one frame are one merge.
    void noteMerges() {
        std::vector<int> values;
        int family = 0;
        for (auto it = tracked_.begin(); it != tracked_.end();) {
            if (it->second.object) {
                ++it;
                continue;
            }
            values.push_back(it->second.value);
            family = it->second.family;
            it = tracked_.erase(it);
        }
        if (values.empty()) return;
        std::string sum;
        for (int v : values) sum += (sum.empty() ? "" : " + ") + std::to_string(v);
        say("merged " + sum + " (family " + std::to_string(family) + "), " +
            std::to_string(pieces().size()) + " pieces left");
    }

    World& world_;
    int level_;
    UIManager* ui_ = nullptr;
    std::map<uint32_t, Piece> tracked_;
};

}  // namespace

int runPlay(World& world, const AppOptions& options) {
    auto store = std::make_unique<SettingsStore>(SettingsStore::inMemory());
    for (const auto& [key, value] : world.store().all()) store->setInt(key, value);
    store->setInt("Level", options.playLevel);
    world.setStore(std::move(store));
    world.setAnalytics(std::make_unique<RecordingAnalytics>());
    UiHitTester hits(world);
    world.setPointerBlocker(&hits);
    const int result = Bot(world, options.playLevel).run();
    world.setPointerBlocker(nullptr);
    return result;
}

}  // namespace th
