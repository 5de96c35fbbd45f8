#include "game/flow/tutorial_guide.h"

#include <algorithm>
#include <cmath>

#include "game/pieces/drag_velocity.h"
#include "game/pieces/number.h"
#include "game/slots/slot.h"
#include "game/slots/slot_manager.h"
#include "platform/camera/camera.h"
#include "platform/tween/tween_service.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {

namespace {

constexpr float kPressedScale = 0.85f;  // the hand's sprite while it "holds" a piece
constexpr float kTextPunchTime = 0.3f;
const Vec3 kTextPunch{0.06f, 0.06f, 0.0f};

// A piece lying free on the play area: not in a slot, not on its way there, not held.
bool freePiece(const Object& piece) {
    const DragVelocity* drag = piece.get<DragVelocity>();
    return piece.activeInHierarchy() && !piece.destroyRequested() && piece.get<Number>() && drag &&
           !drag->hasPlacedToSlot && !drag->isBeingDragged && !drag->thisObjectsSlot;
}

float smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

void TutorialStep::describe(RecordBuilder<TutorialStep>& b) {
    b.field("text", &TutorialStep::text)
        .field("hand", &TutorialStep::hand)
        .field("merges", &TutorialStep::merges)
        .field("seconds", &TutorialStep::seconds);
}

const TypeInfo& TutorialGuide::Type() {
    static const TypeInfo t = makeTypeInfo<TutorialGuide>("TutorialGuide");
    return t;
}

void TutorialGuide::describe(TypeBuilder<TutorialGuide>& t) {
    using G = TutorialGuide;
    t.field("slotManager", &G::slotManager)
        .field("panel", &G::panel)
        .field("hint", &G::hint)
        .field("hand", &G::hand)
        .field("steps", &G::steps)
        .field("undoText", &G::undoText)
        .field("heapPoint", &G::heapPoint)
        .field("startDelay", &G::startDelay)
        .field("handMoveTime", &G::handMoveTime)
        .field("handRestTime", &G::handRestTime)
        .field("mergeShowTime", &G::mergeShowTime)
        .field("idleDelay", &G::idleDelay);
}

void TutorialGuide::start() {
    const std::string where = "TutorialGuide on " + object().path() + ": ";
    if (!slotManager) world().log()(where + "slotManager is not set; the hand shows no move");
    const bool words =
        !undoText.empty() || std::any_of(steps.begin(), steps.end(),
                                         [](const TutorialStep& s) { return !s.text.empty(); });
    if (!hint && words) world().log()(where + "hint is not set; the steps show no words");
    started_ = lastActive_ = world().time().time;
    mergesAtStart_ = mergesSeen_ = slotManager ? slotManager->merges() : 0;
    if (hand) hand->setActive(false);
    if (panel) panel->setActive(false);
}

void TutorialGuide::onDisable() {
    if (hand) hand->setActive(false);
    if (panel) panel->setActive(false);
}

std::string TutorialGuide::shownText() const {
    return panel && panel->activeSelf() ? shown_ : std::string();
}

std::optional<TutorialGuide::Stroke> TutorialGuide::stroke() const {
    if (!move_ || !hand || !hand->activeSelf()) return std::nullopt;
    const Vec3 from = move_->piece ? move_->piece->position() : move_->from;
    return Stroke{screenOf(from), screenOf(move_->to)};
}

Vec2 TutorialGuide::screenOf(Vec3 at) const {
    const Camera* camera = world().mainCamera();
    if (!camera) return Vec2(0.0f);
    const Vec3 s = camera->worldToScreen(at, world().screenSize());
    return {s.x, s.y};
}

bool TutorialGuide::stepOver() const {
    const TutorialStep& s = steps[static_cast<size_t>(step_)];
    const int merged = slotManager ? slotManager->merges() - mergesAtStart_ : 0;
    if (s.merges > 0 && merged >= s.merges) return true;
    return s.seconds > 0.0f && world().time().time - stepStart_ >= s.seconds;
}

void TutorialGuide::enter(int step) {
    step_ = step;
    stepStart_ = world().time().time;
}

void TutorialGuide::update() {
    const int count = static_cast<int>(steps.size());
    if (step_ < 0) {
        if (world().time().time - started_ < startDelay) return;
        enter(0);
    }
    while (step_ < count && stepOver()) enter(step_ + 1);
    if (step_ >= count) {
        showText({});
        placeHand(std::nullopt);
        return;
    }
    bool undo = false;
    std::optional<Move> move = nextMove(undo);
    const TutorialStep& s = steps[static_cast<size_t>(step_)];
    showText(undo && !undoText.empty() ? undoText : s.text);
    const double now = world().time().time;
    if (const int merged = slotManager ? slotManager->merges() : 0; merged != mergesSeen_) {
        mergesSeen_ = merged;
        lastMerge_ = lastActive_ = now;
    }
    const bool held = world().input().pointerHeld();
    if (held) lastActive_ = now;
    // The hand waits while the player carries a piece (the move is theirs to make), while a merge
    // shows, and for a hint until the player has been still for its delay.
    const bool wait = held || now - lastMerge_ < static_cast<double>(mergeShowTime) ||
                      now - lastActive_ < static_cast<double>(idleDelay);
    placeHand((s.hand || undo) && !wait ? move : std::nullopt);
}

std::optional<TutorialGuide::Move> TutorialGuide::nextMove(bool& undo) const {
    undo = false;
    const SlotManager* slots = slotManager.get();
    if (!slots || slots->sumOnce) return std::nullopt;

    // What lies in the slots, as the sum detection sees it.
    std::vector<const Object*> slotted;
    int sum = 0, family = slots->modelID;
    for (int n = 1; n <= 3; ++n) {
        const Slot* s = slots->slot(n);
        const Object* piece = s && s->isFull ? s->thisSlotsObject.get() : nullptr;
        const Number* number = piece ? piece->get<Number>() : nullptr;
        if (!number) continue;
        slotted.push_back(piece);
        sum += number->numberValue;
        if (family == 0) family = number->modelID;
    }

    // The pieces not in the slots; only those lying free can be shown, but one on its way (held,
    // or moving into a slot) may still complete the ten.
    std::vector<std::pair<ObjectRef, const Number*>> rest;
    for (const ObjectRef& piece : scene().findAllWithTag("Number")) {
        const Number* n = piece->get<Number>();
        if (n && !piece->destroyRequested() &&
            std::find(slotted.begin(), slotted.end(), piece.get()) == slotted.end())
            rest.emplace_back(piece, n);
    }
    auto ofFamily = [&](const Number* n) { return family == 0 || n->modelID == family; };
    const int need = 10 - sum;
    if (slotted.size() >= 2 && need == 0) return std::nullopt;  // the merge is on its way

    // A piece that completes the ten, or that one or two more then complete (the fewest first);
    // free ones first.
    auto others = [&](size_t skip, int value, int family2, size_t count) {
        for (size_t i = 0; i < rest.size(); ++i) {
            if (i == skip || rest[i].second->modelID != family2) continue;
            if (count == 1 && rest[i].second->numberValue == value) return true;
            if (count == 2)
                for (size_t j = i + 1; j < rest.size(); ++j)
                    if (j != skip && rest[j].second->modelID == family2 &&
                        rest[i].second->numberValue + rest[j].second->numberValue == value)
                        return true;
        }
        return false;
    };
    ObjectRef pick;
    bool reachable = false;
    for (bool onlyFree : {true, false}) {
        for (size_t more = 0; more + slotted.size() < 3 && !pick; ++more)
            for (size_t i = 0; i < rest.size() && !pick; ++i) {
                const Number* a = rest[i].second;
                if (!ofFamily(a) || (onlyFree && !freePiece(*rest[i].first))) continue;
                const int left = need - a->numberValue;
                if (more == 0 ? left == 0 : left > 0 && others(i, left, a->modelID, more))
                    pick = rest[i].first;
            }
        if (pick) {
            reachable = !onlyFree;  // only through a piece that is not free now: wait for it
            break;
        }
    }
    if (reachable) return std::nullopt;

    if (pick) {
        const int free = slots->firstFreeSlot();
        const Slot* target = free ? slots->slot(free) : nullptr;
        if (!target) return std::nullopt;
        return Move{pick, pick->position(), target->object().position()};
    }
    if (slotted.empty()) return std::nullopt;
    // Nothing left makes ten with what lies there: the last slotted piece goes back.
    undo = true;
    const Object* back = slotted.back();
    return Move{back->ref(), back->position(), heapPoint};
}

void TutorialGuide::showText(const std::string& text) {
    if (text == shown_ && (!panel || panel->activeSelf() == !text.empty())) return;
    const bool changed = text != shown_;
    shown_ = text;
    if (Text* label = hint.get()) label->text = text;
    if (panel) {
        panel->setActive(!text.empty());
        if (changed && !text.empty())
            world().tweens().punchScale(panel, kTextPunch, kTextPunchTime, 2, 1.0f);
    }
}

void TutorialGuide::placeHand(const std::optional<Move>& move) {
    if (!hand) return;
    if (!move) {
        hand->setActive(false);
        move_.reset();
        return;
    }
    const double now = world().time().time;
    if (!move_ || !(*move_ == *move) || !hand->activeSelf()) strokeStart_ = now;
    move_ = move;
    hand->setActive(true);

    // One stroke: rest on the piece pressing it, carry it to the slot, rest there, again.
    const float rest = std::max(handRestTime, 0.0f), carry = std::max(handMoveTime, 0.01f);
    const float stroke = rest + carry + rest;
    const float t = static_cast<float>(std::fmod(now - strokeStart_, static_cast<double>(stroke)));
    const float along = smooth((t - rest) / carry);
    // The piece may still roll a little: the stroke starts where it lies now.
    const Vec3 from = move->piece ? move->piece->position() : move->from;
    const Vec3 at = from + (move->to - from) * along;
    const Vec2 screen = screenOf(at);
    hand->setPosition(Vec3(screen.x, screen.y, 0.0f));
    if (hand->childCount() > 0)
        if (const ObjectRef sprite = hand->child(0)) {
            const bool pressing = t >= rest * 0.5f && t < rest + carry;
            sprite->setLocalScale(Vec3(pressing ? kPressedScale : 1.0f));
        }
}

}  // namespace th
