#include "game/powerups/power_up_manager.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "game/level/decimal_text.h"
#include "game/level/progress.h"
#include "game/level/stored_count.h"
#include "game/level/timer.h"
#include "game/meta/play_events.h"
#include "game/pieces/drag_velocity.h"
#include "game/pieces/number.h"
#include "game/powerups/magnet_placements.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {

namespace {

// Before UIManager (100), which mirrors the level into the labels this step reads: the locks
// follow the level a frame later.
constexpr int kExecutionOrder = 90;
constexpr float kFreezePunchElasticity = 1.0f;

void setActive(ObjectRef o, bool active) {
    if (o) o->setActive(active);
}

bool activeInHierarchy(ObjectRef o) {
    return o && o->activeInHierarchy();
}

// Counts are owned items: a negative stored value (a damaged save) owns none.
bool owns(int count) {
    return count > 0;
}

}  // namespace

const TypeInfo& PowerUpManager::Type() {
    static const TypeInfo t = makeTypeInfo<PowerUpManager>("PowerUpManager");
    return t;
}

void PowerUpManager::describe(TypeBuilder<PowerUpManager>& t) {
    t.field("magnetObject", &PowerUpManager::magnetObject)
        .field("blackness", &PowerUpManager::blackness)
        .field("magnetRotation", &PowerUpManager::magnetRotation)
        .field("waitBeforeMoveTime", &PowerUpManager::waitBeforeMoveTime)
        .field("moveTime", &PowerUpManager::moveTime)
        .field("objectsSpeed", &PowerUpManager::objectsSpeed)
        .field("objectsParent", &PowerUpManager::objectsParent)
        .field("meta", &PowerUpManager::meta)
        .field("freezeTime", &PowerUpManager::freezeTime)
        .field("timer", &PowerUpManager::timer)
        .field("frozeEffect", &PowerUpManager::frozeEffect)
        .field("frozePunchScale", &PowerUpManager::frozePunchScale)
        .field("frozePunchTime", &PowerUpManager::frozePunchTime)
        .field("pauseMenu", &PowerUpManager::pauseMenu)
        .field("freezeIt", &PowerUpManager::freezeIt)
        .field("magnetsShowing", &PowerUpManager::magnetsShowing)
        .field("levelText", &PowerUpManager::levelText)
        .field("freezeLock", &PowerUpManager::freezeLock)
        .field("magnetLock", &PowerUpManager::magnetLock)
        .field("freezeButton", &PowerUpManager::freezeButton)
        .field("magnetButton", &PowerUpManager::magnetButton)
        .field("freezeNumberText", &PowerUpManager::freezeNumberText)
        .field("magnetNumberText", &PowerUpManager::magnetNumberText)
        .op("Magnet", &PowerUpManager::Magnet)
        .op("Freeze", &PowerUpManager::Freeze)
        .op("LockPowerUps", &PowerUpManager::LockPowerUps)
        .op("FreezeCheck", &PowerUpManager::FreezeCheck)
        .op("MagnetCheck", &PowerUpManager::MagnetCheck)
        .executionOrder(kExecutionOrder);
}

void PowerUpManager::start() {
    // One line for the references the power-ups cannot work without.
    const std::pair<const char*, bool> required[] = {
        {"magnetObject", bool(magnetObject)},
        {"blackness", bool(blackness)},
        {"objectsParent", bool(objectsParent)},
        {"timer", bool(timer)},
        {"frozeEffect", bool(frozeEffect)},
        {"levelText", bool(levelText)},
        {"freezeLock", bool(freezeLock)},
        {"magnetLock", bool(magnetLock)},
        {"freezeNumberText", bool(freezeNumberText)},
        {"magnetNumberText", bool(magnetNumberText)},
    };
    std::string missing;
    for (const auto& [name, set] : required)
        if (!set) missing += (missing.empty() ? "" : ", ") + std::string(name);
    const std::string where = "PowerUpManager on " + object().path() + ": ";
    if (!missing.empty()) world().log()(where + "fields not set: " + missing);
    if (magnetObject) {
        const auto* points = magnetObject->get<MagnetPlacements>();
        if (!points || points->placements.empty())
            world().log()(where + "magnetObject " + magnetObject->path() +
                          " has no MagnetPlacements with at least one placement; the pieces "
                          "it takes stay where they are");
    }
    if (timer && !timer->get<Timer>())
        world().log()(where + "field timer " + timer->path() + " has no Timer");
}

void PowerUpManager::update() {
    setActive(frozeEffect, freezeIt);
    LockPowerUps();
    FreezeCheck();
    MagnetCheck();
}

void PowerUpManager::LockPowerUps() {
    const std::optional<int> level = levelText ? parseDecimal(levelText->text) : std::nullopt;
    if (!level && !levelTextReported_) {
        levelTextReported_ = true;
        world().log()("PowerUpManager on " + object().path() + ": level label \"" +
                      (levelText ? levelText->text : std::string()) +
                      "\" is not a decimal integer; both power-ups stay locked");
    }
    // Without a level number both stay locked: nothing is spent on a level we cannot place.
    const bool magnetOpen = level && *level >= kMagnetFirstLevel;
    const bool freezeOpen = level && *level >= kFreezeFirstLevel;
    setActive(freezeLock, !freezeOpen);
    setActive(magnetLock, !magnetOpen);
    if (freezeNumberText) setActive(freezeNumberText->objectRef(), freezeOpen);
    if (magnetNumberText) setActive(magnetNumberText->objectRef(), magnetOpen);
}

void PowerUpManager::FreezeCheck() {
    setText(freezeNumberText.get(), std::to_string(shownCount(world(), ProgressKey::Freeze)));
}

void PowerUpManager::MagnetCheck() {
    setText(magnetNumberText.get(), std::to_string(shownCount(world(), ProgressKey::Magnet)));
}

void PowerUpManager::Freeze() {
    Progress progress(world().store());
    const int count = progress.get(ProgressKey::Freeze);
    if (!owns(count) || activeInHierarchy(freezeLock)) return;
    world().log()("Freeze");
    world().sounds().play(Sound::Freeze);
    progress.set(ProgressKey::Freeze, count - 1);
    tellMeta(meta, {PlayEvent::Kind::PowerUpUsed, 0, 1});
    freezeIt = true;
    TweenService& tweens = world().tweens();
    if (timer)
        tweens.punchScale(timer, frozePunchScale, frozePunchTime, kFreezePunchVibrato,
                          kFreezePunchElasticity);
    // Each use has its own interval; the first to end thaws the clock.
    Ref<PowerUpManager> self(this);
    tweens.sequence()
        .appendInterval(freezeTime)
        .onComplete([self] {
            if (PowerUpManager* me = self.get()) me->freezeIt = false;
        })
        .setTarget(objectRef());
}

ObjectRef PowerUpManager::firstGroup() const {
    if (!objectsParent) return nullptr;
    for (const ObjectRef& child : objectsParent->children())
        if (child && !child->destroyRequested()) return child;
    return nullptr;
}

void PowerUpManager::Magnet() {
    Progress progress(world().store());
    const int count = progress.get(ProgressKey::Magnet);
    if (!owns(count) || activeInHierarchy(magnetLock)) return;
    // Outside a level there is nothing to take: the magnet is kept.
    if (!firstGroup()) return;
    if (!magnetObject) {
        world().log()("PowerUpManager on " + object().path() +
                      ": field magnetObject is not set; no magnet used");
        return;
    }
    world().log()("Magnet");
    world().sounds().play(Sound::Magnet);
    progress.set(ProgressKey::Magnet, count - 1);
    tellMeta(meta, {PlayEvent::Kind::PowerUpUsed, 0, 0});
    setActive(blackness, true);
    ++magnetsShowing;

    ObjectRef magnet = scene().instantiate(magnetObject, kMagnetEnter, eulerToQuat(magnetRotation));
    world()
        .tweens()
        .move(magnet, kMagnetOver, moveTime)
        .onComplete(then(&PowerUpManager::magnetArrived, magnet));
}

std::function<void()> PowerUpManager::then(void (PowerUpManager::*step)(ObjectRef),
                                           ObjectRef magnet) {
    // The use's record: its owner and its magnet. Without the owner the magnet just goes.
    return [self = Ref<PowerUpManager>(this), step, magnet] {
        if (PowerUpManager* me = self.get())
            (me->*step)(magnet);
        else
            magnet->scene().destroy(magnet);
    };
}

void PowerUpManager::magnetArrived(ObjectRef magnet) {
    Sequence hold = world().tweens().sequence();
    // The level may have been left during the flight in: then the magnet leaves empty-handed.
    if (ObjectRef group = firstGroup()) {
        group->setParent(magnet, true);
        static const std::vector<ObjectRef> none;
        const auto* points = magnet->get<MagnetPlacements>();
        const std::vector<ObjectRef>& placements = points ? points->placements : none;
        // A copy: taking a piece must not disturb the walk.
        const std::vector<ObjectRef> pieces = group->children();
        for (const ObjectRef& piece : pieces)
            if (piece) takePiece(*piece, placements);
    }
    hold.appendInterval(objectsSpeed + waitBeforeMoveTime)
        .onComplete(then(&PowerUpManager::magnetDeparts, magnet))
        .setTarget(magnet);
}

void PowerUpManager::takePiece(Object& piece, const std::vector<ObjectRef>& placements) {
    Scene& s = scene();
    World& w = world();
    w.log()(piece.name());
    if (DragVelocity* drag = piece.get<DragVelocity>()) {
        // Out of the player's hand first: its own release settles it back to its scale, and the
        // release haptic tells the player the piece has gone. Its later pointer-up finds nothing.
        if (drag->isBeingDragged && drag->inPlay()) drag->onPointerUp();
        s.destroy(*drag);
    }
    if (Number* number = piece.get<Number>()) s.destroy(*number);
    if (RigidBody* body = piece.get<RigidBody>()) s.destroy(*body);
    // Every collider, should a piece be authored with more than one. A copy: the list is ours to
    // walk, not to change.
    const std::vector<Component*> components = piece.components();
    for (Component* c : components)
        if (&c->type() == &Collider::Type()) s.destroy(*c);

    if (placements.empty()) return;
    const int index = w.random().range(0, static_cast<int>(placements.size()));
    if (const ObjectRef& point = placements[index])
        w.tweens().move(piece.ref(), point->position(), objectsSpeed);
}

void PowerUpManager::magnetDeparts(ObjectRef magnet) {
    world()
        .tweens()
        .move(magnet, kMagnetExit, moveTime)
        .onComplete(then(&PowerUpManager::magnetFinished, magnet));
}

void PowerUpManager::magnetFinished(ObjectRef magnet) {
    magnetsShowing = std::max(0, magnetsShowing - 1);
    // A panel that opened during the show (the pause panel, the times-up panel) keeps the overlay
    // it lies on: without it the play area behind the panel could be pressed.
    const Timer* clock = timer ? timer->get<Timer>() : nullptr;
    if (!activeInHierarchy(pauseMenu) && !(clock && activeInHierarchy(clock->timesUpUI)))
        setActive(blackness, false);
    // The group and its pieces go with the magnet.
    scene().destroy(magnet);
}

}  // namespace th
