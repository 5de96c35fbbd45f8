#include "game/slots/slot_manager.h"

#include <algorithm>
#include <string>

#include "game/level/decimal_text.h"
#include "game/meta/play_events.h"
#include "game/panels/on_enable_disable_scale.h"
#include "game/pieces/drag_velocity.h"
#include "game/pieces/number.h"
#include "game/rewards/diamond_manager.h"
#include "game/slots/slot.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/tween/tween_service.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {

namespace {

constexpr int kPieceLayer = 7;
constexpr float kMergeDelay = 0.25f;
constexpr float kSignSeconds = 1.4f;
constexpr float kPunchSeconds = 0.5f;
constexpr float kSpinSeconds = 0.7f;
constexpr int kSpinLoops = 2;
constexpr int kMaxMultiplier = 7;
const char* const kParticlePool = "Particles";
const Quat kNoRotation{1.0f, 0.0f, 0.0f, 0.0f};

const char* const kPairLine = "slot1 ve slot 2 dolu toplama işlemi yap";
const char* const kTripleLine = "slot1,slot2 ve slot 3 dolu toplama işlemi yap";
const char* const kOtherFamily = "model aynı değil";
const char* const kSameFamily = "model aynı bir şey yap";
const char* const kNoRoom = "model aynı ama yer yok";

bool onPieceLayer(const Object& o) {
    return o.layer() == kPieceLayer;
}

// The Number of the piece a slot holds; null when the record holds no live piece.
const Number* slottedNumber(const Slot& s) {
    const Object* piece = s.thisSlotsObject.get();
    return piece ? piece->get<Number>() : nullptr;
}

}  // namespace

void TenModelClass::describe(RecordBuilder<TenModelClass>& b) {
    b.field("model", &TenModelClass::model).field("modelRotation", &TenModelClass::modelRotation);
}

// One slot pattern that merges: which slots are full, the operation that merges them (reached by
// delayed call by name), and what that merge does: the piece that flies first and is destroyed
// alone on arrival (0: none), the piece whose arrival ends the flight, the records that arrival
// empties and the slot-2 piece it destroys where it lies (0: none).
struct SlotManager::MergePattern {
    std::array<bool, 3> full;
    const char* name;
    void (SlotManager::*operation)();
    int early;
    int last;
    std::array<int, 2> emptiedAtEnd;
    int stays;
};

using S = SlotManager;  // for the table and the type description below
// clang-format off
const S::MergePattern S::kMergePatterns[] = {
    // full                 operation                                                         early last emptied stays
    {{true, true, false},  "SumAnimationForSlot1Slot2",      &S::SumAnimationForSlot1Slot2,      0,    1,   {1, 2}, 2},
    {{false, true, true},  "SumAnimationForSlot2Slot3",      &S::SumAnimationForSlot2Slot3,      0,    3,   {3, 2}, 2},
    {{true, false, true},  "SumAnimationForSlot1Slot3",      &S::SumAnimationForSlot1Slot3,      1,    3,   {1, 2}, 0},
    {{true, true, true},   "SumAnimationForSlot1Slot2Slot3", &S::SumAnimationForSlot1Slot2Slot3, 1,    3,   {1, 2}, 2},
};
// clang-format on

const TypeInfo& SlotManager::Type() {
    static const TypeInfo t = makeTypeInfo<SlotManager>("SlotManager");
    return t;
}

void SlotManager::describe(TypeBuilder<SlotManager>& t) {
    t.field("pauseMenu", &S::pauseMenu)
        .field("slot1", &S::slot1)
        .field("slot2", &S::slot2)
        .field("slot3", &S::slot3)
        .field("not10Image", &S::not10Image)
        .field("not10Text", &S::not10Text)
        .field("otherFamilyMessage", &S::otherFamilyMessage)
        .field("slotsFullMessage", &S::slotsFullMessage)
        .field("sumOnce", &S::sumOnce)
        .field("not10ShownOnce", &S::not10ShownOnce)
        .field("animationCenter", &S::animationCenter)
        .field("sumParticle", &S::sumParticle)
        .field("sumParticle2", &S::sumParticle2)
        .field("door1", &S::door1)
        .field("door2", &S::door2)
        .field("door1Open", &S::door1Open)
        .field("door1Close", &S::door1Close)
        .field("door2Open", &S::door2Open)
        .field("door2Close", &S::door2Close)
        .field("doorOpenCloseTime", &S::doorOpenCloseTime)
        .field("sumScaleDownTime", &S::sumScaleDownTime)
        .field("moveToCenterTime", &S::moveToCenterTime)
        .field("moveToSlotTime", &S::moveToSlotTime)
        .field("waitBeforeFallTime", &S::waitBeforeFallTime)
        .field("rotateTime", &S::rotateTime)
        .field("modelID", &S::modelID)
        .field("bouncePlacements", &S::bouncePlacements)
        .field("tenModels", &S::tenModels)
        .field("bounceForce", &S::bounceForce)
        .field("bounceScale", &S::bounceScale)
        .field("diamondManager", &S::diamondManager)
        .field("meta", &S::meta)
        .field("waitBetweenDiamondsTime", &S::waitBetweenDiamondsTime)
        .field("diamondMoveDuration", &S::diamondMoveDuration)
        .field("diamondWaitBeforeMove", &S::diamondWaitBeforeMove)
        .field("diamondAppearTime", &S::diamondAppearTime)
        .field("diamondNumber", &S::diamondNumber)
        .field("multiplierFill", &S::multiplierFill)
        .field("multiplierText", &S::multiplierText)
        .field("fullSlots", &S::fullSlots)
        .field("emptySlots", &S::emptySlots)
        .op("modelIDReset", &S::modelIDReset)
        .op("Not10", &S::Not10);
    for (const MergePattern& p : kMergePatterns) t.op(p.name, p.operation);
    t.op("DoorAnimation", &S::DoorAnimation).op("killMultiplierMotion", &S::killMultiplierMotion);
}

void SlotManager::start() {
    // Authoring faults are named once; the steps that need the missing piece then do nothing.
    const std::string where = "SlotManager on " + object().path() + ": ";
    for (int n = 1; n <= 3; ++n)
        if (!slot(n))
            world().log()(where + "slot" + std::to_string(n) +
                          " does not name an object with a Slot");
    if (!not10Image || !not10Image->get<OnEnableDisableScale>())
        world().log()(where + "not10Image does not name an object with an OnEnableDisableScale");
    const struct {
        const char* field;
        bool set;
        const char* without;
    } mergeParts[] = {
        {"animationCenter", bool(animationCenter), "merges meet at the slot area's origin"},
        {"door1", bool(door1), "merges open no left door"},
        {"door2", bool(door2), "merges open no right door"},
        {"multiplierText", bool(multiplierText), "merges pay no diamonds"},
        {"multiplierFill", bool(multiplierFill), "the multiplier line is not shown"},
        {"diamondManager", bool(diamondManager), "paid diamonds are not sent"},
    };
    for (const auto& part : mergeParts)
        if (!part.set) world().log()(where + part.field + " is not set; " + part.without);
}

Slot* SlotManager::slot(int n) const {
    const ObjectRef& ref = n == 1 ? slot1 : n == 2 ? slot2 : slot3;
    return (n >= 1 && n <= 3 && ref) ? ref->get<Slot>() : nullptr;
}

int SlotManager::firstFreeSlot() const {
    // Gives 0 during a merge even if a slot is empty, so callers place nothing while pieces fly.
    if (sumOnce) return 0;
    for (int n = 1; n <= 3; ++n)
        if (const Slot* s = slot(n); s && !s->isFull) return n;
    return 0;
}

// A slot that does not resolve counts as not full. onTriggerStay() needs this besides
// firstFreeSlot(), whose 0 can also mean that a merge is under way: a fitting piece is thrown back
// only for lack of room.
bool SlotManager::allSlotsFull() const {
    for (int n = 1; n <= 3; ++n)
        if (const Slot* s = slot(n); !s || !s->isFull) return false;
    return true;
}

// ---- sum detection

void SlotManager::fixedStep() {
    const Slot* s1 = slot(1);
    const Slot* s2 = slot(2);
    const Slot* s3 = slot(3);
    if (!s1 || !s2 || !s3) return;
    const std::array<bool, 3> full{s1->isFull, s2->isFull, s3->isFull};
    for (const MergePattern& p : kMergePatterns)
        if (p.full == full) {
            sum(p);
            return;
        }
    sumShown_.clear();  // fewer than two pieces: the next bad set is a new cause
}

void SlotManager::sum(const MergePattern& pattern) {
    int pieces = 0, total = 0;
    bool family = true;
    for (int n = 1; n <= 3; ++n) {
        if (!pattern.full[n - 1]) continue;
        const Number* number = slottedNumber(*slot(n));
        if (!number) return;
        ++pieces;
        total += number->numberValue;
        family = family && number->modelID == modelID;
    }
    const bool triple = pieces == 3;
    if (total == 10) {
        if (family) {
            world().log()(triple ? kTripleLine : kPairLine);
            invoke(pattern.name, kMergeDelay);
        }
    } else if (triple || total > 10) {  // a pair below ten may still take a third piece
        Not10();
    }
}

// ---- multiplier pause

void SlotManager::update() {
    const Image* fill = multiplierFill.get();
    if (!fill) return;
    const bool paused = pauseMenu && pauseMenu->activeInHierarchy();
    if (paused)
        world().tweens().pause(fill->objectRef());
    else
        world().tweens().play(fill->objectRef());
}

// Frees the family and the merge guard; the slot records and the not-ten flag keep their values.
void SlotManager::modelIDReset() {
    modelID = 0;
    sumOnce = false;
}

void SlotManager::Play(HapticType vibrationType) {
    world().haptics().play(vibrationType);
}

// ---- placement, refusal and bounce

void SlotManager::placeIntoSlot(Object& piece, int n) {
    Slot* target = slot(n);
    DragVelocity* drag = piece.get<DragVelocity>();
    if (!target || !drag) return;
    // Set before the move starts, because onTriggerStay() can see the piece on its way and would
    // otherwise place it again.
    drag->hasPlacedToSlot = true;
    if (RigidBody* body = piece.get<RigidBody>()) {
        body->setVelocity(Vec3(0.0f));
        body->setAngularVelocity(Vec3(0.0f));
    }
    TweenService& tweens = world().tweens();
    tweens.rotate(piece.ref(), eulerToQuat(drag->dragRotation), rotateTime);
    world().sounds().play(Sound::Place);
    // fill() is called on arrival, so the sum test does not count a piece still on its way. The
    // callback looks the slot up through a Ref, since it may be gone by then.
    tweens.move(piece.ref(), target->object().position(), moveToSlotTime)
        .setEase(Ease::Linear)
        .onComplete([slotRef = Ref<Slot>(target), pieceRef = piece.ref()] {
            if (Slot* s = slotRef.get()) s->fill(pieceRef);
        });
}

void SlotManager::onTriggerEnter(Collider& other) {
    Object& c = other.object();
    const Number* number = c.get<Number>();
    const DragVelocity* drag = c.get<DragVelocity>();
    const bool dragged = drag && drag->isBeingDragged;
    // With no family chosen, the first numbered piece to enter sets it, even while still held. A
    // held piece is left for onTriggerStay() to place after its release.
    if (modelID == 0) {
        if (!onPieceLayer(c) || !number) return;
        modelID = number->modelID;
        world().log()(std::to_string(modelID));
        if (dragged) return;
        if (const int n = firstFreeSlot()) placeIntoSlot(c, n);
    } else if (number && number->modelID == modelID) {
        if (!onPieceLayer(c) || dragged) return;
        if (const int n = firstFreeSlot()) placeIntoSlot(c, n);
    } else if (onPieceLayer(c)) {
        // Once a family is chosen, a piece without a Number ends up here too. BounceBack() itself
        // spares a piece that is still held.
        world().log()(kOtherFamily);
        BounceBack(c.ref());
    }
}

void SlotManager::onTriggerStay(Collider& other) {
    if (modelID == 0) return;
    Object& c = other.object();
    if (!onPieceLayer(c)) return;
    const Number* number = c.get<Number>();
    const bool sameFamily = number && number->modelID == modelID;
    if (!sameFamily) {
        world().log()(kOtherFamily);
        BounceBack(c.ref());
    }
    const DragVelocity* drag = c.get<DragVelocity>();
    // hasPlacedToSlot keeps out pieces that were already sent to a slot and still touch this
    // trigger volume.
    if (!sameFamily || !drag || drag->hasPlacedToSlot || drag->isBeingDragged) return;
    world().log()(kSameFamily);
    if (const int n = firstFreeSlot()) {
        placeIntoSlot(c, n);
    } else if (allSlotsFull()) {
        world().log()(kNoRoom);
        BounceBack(c.ref());
    }
}

void SlotManager::onTriggerExit(Collider& other) {
    sumOnce = false;
    // Lets the sign show again for whatever sum the slots hold next.
    not10ShownOnce = false;
    if (!onPieceLayer(other.object())) return;
    // The family lasts while a slot is full. If a piece of family 3 is dragged in and out over
    // empty slots, modelID returns to 0 and the next piece may belong to another family.
    for (int n = 1; n <= 3; ++n)
        if (const Slot* s = slot(n); s && s->isFull) return;
    modelID = 0;
}

void SlotManager::BounceBack(ObjectRef other) {
    Object* x = other.get();
    if (!x) return;
    const DragVelocity* drag = x->get<DragVelocity>();
    if (!drag || drag->isBeingDragged || !onPieceLayer(*x)) return;
    Play(HapticType::Warning);
    world().sounds().play(Sound::Refuse);
    const Number* number = x->get<Number>();
    const bool sameFamily = number && number->modelID == modelID;
    showSign(sameFamily && allSlotsFull() ? slotsFullMessage : otherFamilyMessage);
    if (RigidBody* body = x->get<RigidBody>()) {
        body->setVelocity(Vec3(0.0f));
        body->setAngularVelocity(Vec3(0.0f));
        body->addForce(bounceForce, ForceMode::Impulse);
    }
    for (int n = 1; n <= 3; ++n) {
        const Slot* s = slot(n);
        if (s && s->isFull && s->holdsPiece())
            world().tweens().punchScale(s->thisSlotsObject, bounceScale, kPunchSeconds, 1, 1.0f);
    }
}

void SlotManager::Not10() {
    if (not10ShownOnce) return;
    not10ShownOnce = true;
    // The same set still lying there (a collider left the area meanwhile) is not told again.
    const std::string sum = slottedSum();
    if (sum == sumShown_) return;
    sumShown_ = sum;
    Play(HapticType::Warning);
    world().sounds().play(Sound::NotTen);
    showSign(sum);
}

std::string SlotManager::slottedSum() const {
    std::string text;
    int sum = 0;
    for (int n = 1; n <= 3; ++n) {
        const Slot* s = slot(n);
        const Number* number = s ? slottedNumber(*s) : nullptr;
        if (!number) continue;
        text += (text.empty() ? "" : " + ") + std::to_string(number->numberValue);
        sum += number->numberValue;
    }
    return text + " = " + std::to_string(sum);
}

void SlotManager::showSign(const std::string& message) {
    if (message.empty()) return;  // a cause the scene gives no words
    OnEnableDisableScale* sign = not10Image ? not10Image->get<OnEnableDisableScale>() : nullptr;
    if (!sign) return;  // named by start()
    // A cause that repeats while its message is up (a piece bounced on several steps) is not
    // shown again; the sign goes down when its time is over.
    if (signUp_ && message == signShowing_) return;
    if (Text* label = not10Text.get()) label->text = message;
    signShowing_ = message;
    signUp_ = true;
    // A new message pops in afresh, also over a sign still popping out.
    world().tweens().kill(not10Image);
    sign->EnableWithScale();
    const int show = ++signShows_;
    world()
        .tweens()
        .sequence()
        .appendInterval(kSignSeconds)
        .onComplete([self = Ref<SlotManager>(this), show] {
            SlotManager* m = self.get();
            if (!m || show != m->signShows_) return;
            m->signUp_ = false;
            if (auto* s = m->not10Image ? m->not10Image->get<OnEnableDisableScale>() : nullptr)
                s->DisableWithScale();
        });
}

// ---- merge operations

void SlotManager::SumAnimationForSlot1Slot2() {
    mergeAs(&SlotManager::SumAnimationForSlot1Slot2);
}
void SlotManager::SumAnimationForSlot2Slot3() {
    mergeAs(&SlotManager::SumAnimationForSlot2Slot3);
}
void SlotManager::SumAnimationForSlot1Slot3() {
    mergeAs(&SlotManager::SumAnimationForSlot1Slot3);
}
void SlotManager::SumAnimationForSlot1Slot2Slot3() {
    mergeAs(&SlotManager::SumAnimationForSlot1Slot2Slot3);
}

void SlotManager::mergeAs(void (SlotManager::*operation)()) {
    for (const MergePattern& p : kMergePatterns)
        if (p.operation == operation) merge(p);
}

void SlotManager::merge(const MergePattern& plan) {
    if (sumOnce) return;
    for (int n = 1; n <= 3; ++n) {
        const Slot* s = slot(n);
        if (!s || s->isFull != plan.full[n - 1]) return;
    }
    auto pieceOf = [this](int n) { return n ? slot(n)->thisSlotsObject : ObjectRef(); };
    const ObjectRef early = pieceOf(plan.early);
    const ObjectRef last = pieceOf(plan.last);
    const ObjectRef stays = pieceOf(plan.stays);
    if (!last || (plan.early && !early) || (plan.stays && !stays)) return;
    sumOnce = true;

    const Ref<SlotManager> self(this);
    if (early) {
        const int from = plan.early;
        flyToCenter(early).onComplete([self, early, from] {
            if (SlotManager* m = self.get()) {
                m->emptySlot(from);
                m->scene().destroy(early);
            }
        });
    }
    flyToCenter(last).onComplete([self, last, stays, emptied = plan.emptiedAtEnd] {
        SlotManager* m = self.get();
        if (!m) return;
        for (int n : emptied) m->emptySlot(n);
        m->scene().destroy(last);
        if (stays) m->scene().destroy(stays);
        m->DoorAnimation();
    });
}

void SlotManager::emptySlot(int n) {
    if (Slot* s = slot(n)) s->empty();
}

// The piece stops colliding and is held by physics while the tween carries it.
Tween SlotManager::flyToCenter(ObjectRef piece) {
    if (Collider* c = piece->get<Collider>()) c->isTrigger = true;
    if (RigidBody* body = piece->get<RigidBody>())
        body->setConstraints(RigidbodyConstraints::FreezeAll);
    const Vec3 center = animationCenter ? animationCenter->position() : piece->position();
    return world().tweens().move(piece, center, moveToCenterTime).setEase(Ease::Linear);
}

// ---- door animation

// What one door animation keeps for its callbacks.
struct SlotManager::DoorRun {
    ObjectRef e1, e2;  // the two particle effects, from the pool
    ObjectRef ten;     // the ten model
    int r = 0;         // the spin angle, degrees
};

void SlotManager::DoorAnimation() {
    World& w = world();
    const Vec3 center = animationCenter ? animationCenter->position() : object().position();
    DoorRun run;
    run.e1 =
        w.pools().spawn(kParticlePool, sumParticle, center + Vec3(0.0f, 2.0f, 0.5f), kNoRotation);
    run.e2 =
        w.pools().spawn(kParticlePool, sumParticle2, center + Vec3(0.0f, 0.7f, 0.0f), kNoRotation);
    w.sounds().play(Sound::Particles);

    if (modelID == 0) {
        for (int n = 1; n <= 3 && modelID == 0; ++n)
            if (const Slot* s = slot(n))
                if (const Number* number = slottedNumber(*s)) modelID = number->modelID;
    }
    SendDiamonds(shownMultiplier());
    tellMeta(meta, {PlayEvent::Kind::Merge, 0, shownMultiplier()});
    FillMultiplierLine(shownMultiplier());

    const TenModelClass* ten = modelID >= 0 && static_cast<size_t>(modelID) < tenModels.size()
                                   ? &tenModels[static_cast<size_t>(modelID)]
                                   : nullptr;
    if (ten && ten->model)
        run.ten = scene().instantiate(ten->model, center + Vec3(0.0f, 1.0f, 0.25f),
                                      eulerToQuat(ten->modelRotation));
    else
        w.log()("SlotManager on " + object().path() + ": tenModels has no model at index " +
                std::to_string(modelID) + "; the merge shows no ten model");
    modelID = 0;
    sumOnce = false;
    ++merges_;
    Play(HapticType::Success);
    w.sounds().play(Sound::TenModel);
    w.sounds().play(Sound::Doors);

    moveDoor(door1, door1Open, false);
    moveDoor(door2, door2Open, false).onComplete([self = Ref<SlotManager>(this), run] {
        if (SlotManager* m = self.get()) m->doorsOpen(run);
    });
}

// A missing door still takes its time, so that the animation runs to its end.
Tween SlotManager::moveDoor(const ObjectRef& door, float x, bool linear) {
    TweenService& tweens = world().tweens();
    if (!door) return tweens.sequence().appendInterval(doorOpenCloseTime);
    Tween t = tweens.moveX(door, x, doorOpenCloseTime);
    if (linear) t.setEase(Ease::Linear);
    return t;
}

void SlotManager::doorsOpen(DoorRun run) {
    run.r = world().random().range(0, 361);
    world()
        .tweens()
        .sequence()
        .appendInterval(waitBeforeFallTime)
        .onComplete([self = Ref<SlotManager>(this), run] {
            if (SlotManager* m = self.get()) m->spinAway(run);
        });
}

void SlotManager::spinAway(DoorRun run) {
    // With no model to shrink, the doors must still close and the effects go back to their pool.
    if (!run.ten) {
        closeDoors(run);
        return;
    }
    TweenService& tweens = world().tweens();
    tweens.rotate(run.ten, eulerToQuat({0.0f, static_cast<float>(run.r), 0.0f}), kSpinSeconds)
        .setLoops(kSpinLoops);
    // The end of the shrinking, not of the spin, starts the closing, so sumScaleDownTime sets the
    // pace.
    tweens.scale(run.ten, Vec3(0.0f), sumScaleDownTime)
        .onComplete([self = Ref<SlotManager>(this), run] {
            if (SlotManager* m = self.get()) m->closeDoors(run);
        });
}

void SlotManager::closeDoors(DoorRun run) {
    // The effects and the shrunken model are kept until door 2 is shut, whereas the loop over the
    // records runs as soon as the doors start to close.
    moveDoor(door1, door1Close, true);
    moveDoor(door2, door2Close, true).onComplete([self = Ref<SlotManager>(this), run] {
        SlotManager* m = self.get();
        if (!m) return;
        m->world().pools().despawn(run.e1);
        m->world().pools().despawn(run.e2);
        m->scene().destroy(run.ten);
    });
    // The merged pieces are gone by now; a piece put in a slot during the spin still lies there,
    // and emptying its record would let the next piece be placed onto it.
    for (int n = 1; n <= 3; ++n)
        if (Slot* s = slot(n); s && (!s->holdsPiece() || s->thisSlotsObject->destroyRequested()))
            s->empty();
}

// ---- multiplier line and payout

int SlotManager::shownMultiplier() const {
    return multiplierText ? multiplier_ : 0;  // without its label a merge pays nothing
}

void SlotManager::showMultiplier(int multiplier) {
    multiplier_ = multiplier;
    if (WorldText* label = multiplierText.get()) label->text = std::to_string(multiplier);
}

Tween SlotManager::fillLine(float from, float to, float seconds) {
    Image* fill = multiplierFill.get();
    if (!fill) return {};
    // The image's object is the tween's target, which lets update() pause the line and lets the
    // multiplier methods kill it.
    return world().tweens().floatTo(
        from, to, seconds,
        [image = Ref<Image>(fill)](float v) {
            if (Image* i = image.get()) i->fillAmount = v;
        },
        fill->objectRef());
}

void SlotManager::FillMultiplierLine(int multiplier) {
    const Image* fill = multiplierFill.get();
    if (fill) world().tweens().kill(fill->objectRef());
    fillLine(fill ? fill->fillAmount : 0.0f, 1.0f, 0.0f);
    if (multiplier <= 0) return;
    world().sounds().play(Sound::MultiplierUp);
    // The drain table: the higher the multiplier, the shorter the drain; it shows at most 7.
    const float drain = multiplier <= 2 ? 10.0f : multiplier <= 5 ? 8.0f : 6.0f;
    fillLine(1.0f, 0.0f, drain).onComplete([self = Ref<SlotManager>(this)] {
        if (SlotManager* m = self.get()) m->showMultiplier(1);
    });
    showMultiplier(std::min(multiplier + 1, kMaxMultiplier));
}

void SlotManager::killMultiplierMotion() {
    const Image* fill = multiplierFill.get();
    if (fill) world().tweens().kill(fill->objectRef());
    fillLine(fill ? fill->fillAmount : 0.0f, 0.0f, 0.0f);
    showMultiplier(1);
}

void SlotManager::SendDiamonds(int diamondNumber) {
    DiamondManager* diamonds = diamondManager.get();
    if (!diamonds) return;  // named by start()
    const Vec3 from = multiplierText ? multiplierText->object().position() : object().position();
    world().scheduler().start(
        *diamonds,
        diamonds->sendDiamond(from, diamondNumber, diamondMoveDuration, waitBetweenDiamondsTime,
                              diamondWaitBeforeMove, diamondAppearTime));
}

}  // namespace th
