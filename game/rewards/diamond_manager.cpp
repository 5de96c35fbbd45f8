/*
 * Flies earned diamonds along a path to the counter icon, and keeps the coin label and the chest
 * meter in step with the store. sendDiamond spawns the diamonds one by one; each rests for a
 * while, then passes through fly and arrive, which raises the earned count. toAppear_ and flying_
 * together tell diamondsOnTheWay what is still to land. The labels and the meter are polled from
 * the store in every update, so code that changes a count need not notify this component. Tween
 * callbacks hold a Ref and check it, since the manager may be gone when they run.
 */
#include "game/rewards/diamond_manager.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "game/level/progress.h"
#include "game/level/stored_count.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {

namespace {

constexpr Vec3 kArrivalPunch{0.75f, 0.75f, 0.75f};
constexpr int kArrivalVibrato = 2;
constexpr int kChestVibrato = 2;
constexpr float kSliderSeconds = 1.0f;

// The sum is formed in long long, so that the largest int plus 1 stays at the largest int where a
// plain int addition would overflow.
int addClamped(int a, int b) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(a) + b,
                                                  std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// A marker's point on the screen: the centre of its rect for a UI object, else its position.
Vec3 screenPointOf(const Object& marker, Vec2 screen) {
    const Vec3 p = marker.position();
    if (!marker.get<UiRect>()) return p;
    const ScreenRect r = screenRectOf(marker, screen);
    // A rect from (100, 200) to (140, 260) gives (120, 230); the depth still comes from the
    // object's position.
    const Vec2 c = (r.min + r.max) * 0.5f;
    return {c.x, c.y, p.z};
}

void setActive(const ObjectRef& o, bool active) {
    if (Object* obj = o.get()) obj->setActive(active);
}

}  // namespace

const TypeInfo& DiamondManager::Type() {
    static const TypeInfo t = makeTypeInfo<DiamondManager>("DiamondManager");
    return t;
}

void DiamondManager::describe(TypeBuilder<DiamondManager>& t) {
    using D = DiamondManager;
    t.field("diamondUI", &D::diamondUI)
        .field("pathObj0", &D::pathObj0)
        .field("pathObj1", &D::pathObj1)
        .field("pathObj2", &D::pathObj2)
        .field("pathObj3", &D::pathObj3)
        .field("pathObj4", &D::pathObj4)
        .field("pathObj5", &D::pathObj5)
        .field("diamondObject", &D::diamondObject)
        .field("diamondParticle", &D::diamondParticle)
        .field("diamondFinalDestination", &D::diamondFinalDestination)
        .field("path0", &D::path0)
        .field("path1", &D::path1)
        .field("path2", &D::path2)
        .field("path3", &D::path3)
        .field("path4", &D::path4)
        .field("path5", &D::path5)
        .field("path6", &D::path6)
        .field("path", &D::path)
        .field("diamondRotation", &D::diamondRotation)
        .field("particleRotation", &D::particleRotation)
        .field("diamondText", &D::diamondText)
        .field("chestObject", &D::chestObject)
        .field("chestDiamondSlider", &D::chestDiamondSlider)
        .field("diamondIMGObject", &D::diamondIMGObject)
        .field("chestIconEmpty", &D::chestIconEmpty)
        .field("chestIconFull", &D::chestIconFull)
        .field("diamondChestText", &D::diamondChestText)
        .field("openText", &D::openText)
        .field("chestDiamondText", &D::chestDiamondText)
        .field("coinText", &D::coinText)
        .field("chestEmptyBg", &D::chestEmptyBg)
        .field("chestFullBg", &D::chestFullBg)
        .field("chestPunchScale", &D::chestPunchScale)
        .field("chestPunchTime", &D::chestPunchTime)
        .field("punchScaled", &D::punchScaled)
        .field("levelText", &D::levelText)
        .op("CoinCheck", &D::CoinCheck)
        .op("ChestCheck", &D::ChestCheck)
        .op("EmptyChest", &D::EmptyChest)
        .op("FillUpChest", &D::FillUpChest);
}

void DiamondManager::start() {
    Progress progress(world().store());
    if (progress.get(ProgressKey::Level) == 0) progress.add(ProgressKey::Coin, kFirstLevelCoins);
}

void DiamondManager::update() {
    ChestCheck();
    CoinCheck();
}

void DiamondManager::CoinCheck() {
    const int stored = shownCount(world(), ProgressKey::Coin);
    // Coins in flight are already in the store but held back from the label: 120 stored with 20 in
    // flight shows 100. The floor of 0 covers coins being spent meanwhile.
    const int shown = coinsInFlight_ > 0 ? std::max(0, stored - coinsInFlight_) : stored;
    setText(coinText.get(), std::to_string(shown));
}

void DiamondManager::Play(HapticType vibrationType) {
    world().haptics().play(vibrationType);
}

// ---- diamond flight

void DiamondManager::updatePath() {
    World& w = world();
    const Camera* camera = w.mainCamera();
    // A missing marker or camera yields the fallback, which is the point's present value, so an
    // authored or earlier point survives. The depth is added to the marker's z before the
    // conversion to world space.
    auto toWorld = [&](const ObjectRef& marker, Vec3 fallback) {
        const Object* m = marker.get();
        if (!m || !camera) return fallback;
        const Vec3 s = screenPointOf(*m, w.screenSize());
        return camera->screenToWorld({s.x, s.y, s.z + kPathDepth}, w.screenSize());
    };
    path0 = toWorld(pathObj0, path0);
    path1 = toWorld(pathObj1, path1);
    path2 = toWorld(pathObj2, path2);
    path3 = toWorld(pathObj3, path3);
    path4 = toWorld(pathObj4, path4);
    path5 = toWorld(pathObj5, path5);
    diamondFinalDestination = toWorld(diamondUI, diamondFinalDestination);
    // A shorter authored path would leave the flight without its last points.
    if (path.size() < 7) path.resize(7, Vec3(0.0f));
    path[0] = path0;
    path[1] = path1;
    path[2] = path2;
    path[3] = path3;
    path[4] = path4;
    path[5] = path5;
    path[6] = diamondFinalDestination;
}

Routine DiamondManager::sendDiamond(Vec3 position, int diamondNumber, float duration,
                                    float waitBetweenTime, float waitBeforeMoveTime,
                                    float diamondAppearTime) {
    // The routine holds the only lasting owner of this counter, and toAppear_ just watches it.
    // When the routine ends or is dropped halfway, the counter expires and its unspawned diamonds
    // stop being counted. A negative number counts as 0 and the loop does not run.
    const auto left = std::make_shared<int>(std::max(diamondNumber, 0));
    toAppear_.push_back(left);
    for (int i = 0; i < diamondNumber; ++i) {
        // Refreshed for each diamond, since the markers or the camera may have moved since the
        // last one. The points are shared: fly reads whatever path holds when the diamond sets
        // off.
        updatePath();
        co_await Wait{diamondAppearTime};
        const ObjectRef diamond =
            scene().instantiate(diamondObject, position, eulerToQuat(diamondRotation));
        // Lowered even if no diamond was made, so that a failed spawn is not awaited. With 3 to
        // send, after the first spawn 2 are left and 1 is flying, still 3 on the way.
        --*left;
        if (diamond) {
            flying_.push_back(diamond);
            world()
                .tweens()
                .sequence()
                .appendInterval(waitBeforeMoveTime)
                .setTarget(diamond)
                .onComplete([self = Ref<DiamondManager>(this), diamond, duration, waitBetweenTime] {
                    if (DiamondManager* d = self.get()) d->fly(diamond, duration, waitBetweenTime);
                });
        }
        co_await Wait{waitBetweenTime};
    }
}

int DiamondManager::diamondsOnTheWay() {
    // Dead entries are dropped here first: runs whose routine is gone, and diamonds destroyed
    // before they arrived. Without this, flying_.size() would count diamonds that can no longer
    // land.
    std::erase_if(toAppear_, [](const std::weak_ptr<const int>& run) { return run.expired(); });
    std::erase_if(flying_, [](const ObjectRef& diamond) { return !diamond; });
    int count = static_cast<int>(flying_.size());
    for (const std::weak_ptr<const int>& run : toAppear_)
        if (const std::shared_ptr<const int> left = run.lock()) count += *left;
    return count;
}

void DiamondManager::setDiamondsEarned(int diamonds) {
    earned_ = diamonds;
    setText(diamondText.get(), std::to_string(diamonds));
}

void DiamondManager::fly(ObjectRef diamond, float duration, float waitBetweenTime) {
    world()
        .tweens()
        .path(diamond, path, duration, PathOrient::Full3D)
        .setEase(Ease::InOutSine)
        .onComplete([self = Ref<DiamondManager>(this), diamond, waitBetweenTime] {
            if (DiamondManager* d = self.get()) d->arrive(diamond, waitBetweenTime);
        });
}

void DiamondManager::arrive(ObjectRef diamond, float waitBetweenTime) {
    // Leaves the list before the count goes up, so that a diamond is not both earned and on the
    // way. Only earned_ and its label change here; the stored diamond count is not written.
    std::erase(flying_, diamond);
    setDiamondsEarned(addClamped(earned_, 1));
    world().sounds().play(Sound::Diamond);
    if (diamondUI) {
        TweenService& tweens = world().tweens();
        // The punch lasts as long as the gap between two diamonds. The zero-second tween after it
        // sets the icon to scale 1, so that no remainder of a punch builds up over a run.
        tweens.punchScale(diamondUI, kArrivalPunch, waitBetweenTime, kArrivalVibrato, 1.0f)
            .onComplete([&tweens, icon = diamondUI] { tweens.scale(icon, Vec3(1.0f), 0.0f); });
    }
    scene().destroy(diamond);
}

// ---- chest meter

void DiamondManager::ChestCheck() {
    const int stored = shownCount(world(), ProgressKey::Diamond);
    setText(chestDiamondText.get(), std::to_string(stored));
    Slider* slider = chestDiamondSlider ? chestDiamondSlider->get<Slider>() : nullptr;
    // Without a slider there is no maximum to compare with, so the icons and backgrounds keep
    // their state; the count label is already set.
    if (!slider) return;
    slider->setValue(static_cast<float>(stored));
    // Fullness is read back from the slider after the set, so its maxValue is the one place that
    // fixes the chest's size.
    const bool full = slider->value() == slider->maxValue;

    if (Object* chest = chestObject.get())
        if (Image* image = chest->get<Image>()) image->sprite = full ? chestFullBg : chestEmptyBg;
    setActive(chestIconEmpty, !full);
    setActive(chestIconFull, full);
    setActive(chestDiamondSlider, !full);
    setActive(diamondIMGObject, !full);
    setActive(diamondChestText, !full);
    setActive(openText, full);

    // punchScaled is true while a punch runs, which keeps the per-frame check from stacking
    // punches. Its completion clears the flag, so a chest that stays full pulses again and again.
    if (full && !punchScaled && chestObject) {
        punchScaled = true;
        world()
            .tweens()
            .punchScale(chestObject, chestPunchScale, chestPunchTime, kChestVibrato, 1.0f)
            .onComplete([self = Ref<DiamondManager>(this)] {
                if (DiamondManager* d = self.get()) d->punchScaled = false;
            });
    }
}

void DiamondManager::EmptyChest() {
    // The store is cleared at once and does not wait for the slider, so the next ChestCheck
    // already reads the emptied count.
    Progress(world().store()).set(ProgressKey::Diamond, 0);
    animateSlider(true);
}

// Moves the slider only; the stored count stays as it is.
void DiamondManager::FillUpChest() {
    animateSlider(false);
}

void DiamondManager::animateSlider(bool down) {
    Slider* slider = chestDiamondSlider ? chestDiamondSlider->get<Slider>() : nullptr;
    if (!slider) return;
    const float max = slider->maxValue;
    // The sweep runs between the ends of the range, not from the slider's present value: with a
    // maximum of 10, down goes from 10 to 0 and up from 0 to 10, each in one second. The slider is
    // held by Ref, as it may be destroyed during the sweep.
    world().tweens().floatTo(
        down ? max : 0.0f, down ? 0.0f : max, kSliderSeconds,
        [s = Ref<Slider>(slider)](float v) {
            if (Slider* live = s.get()) live->setValue(v);
        },
        chestDiamondSlider);
}

}  // namespace th
