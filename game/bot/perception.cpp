/*
 * Turns the current scene into a View, the bot's snapshot of what a player could see and press.
 * lookAt first orders the slots across the screen, then sorts the pieces into those lying on a
 * slot and those a pointer could pick up, and last reads the buttons, labels and tutorial stroke.
 * A piece counts as free only if no widget covers its middle and a ray through that point hits it
 * first; reachable applies the same idea to a single piece. With `pieces` false the widget and ray
 * work is skipped and `free` stays empty, while the slots, counts and labels are still filled in.
 */
#include "game/bot/perception.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/flow/tutorial_guide.h"
#include "game/flow/ui_manager.h"
#include "game/level/timer.h"
#include "game/slots/slot.h"
#include "game/slots/slot_manager.h"
#include "platform/camera/camera.h"
#include "platform/ui/ui.h"
#include "platform/visual/mesh_renderer.h"

namespace th {

namespace {

// A piece whose middle lies this near a slot (world units, across the floor and in height) lies
// on it; higher up it is carried over it or flying to a merge.
constexpr float kOnSlot = 0.8f;
constexpr float kOnSlotHeight = 0.6f;

// Empty when there is no camera, or when the point is behind it or outside the screen; points
// exactly on the edge count as shown.
std::optional<Vec3> screenPoint(World& world, Vec3 at) {
    Camera* camera = world.mainCamera();
    if (!camera) return std::nullopt;
    const Vec3 s = camera->worldToScreen(at, world.screenSize());
    const Vec2 size = world.screenSize();
    if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x > size.x || s.y > size.y) return std::nullopt;
    return s;
}

// "mm:ss" as the clock label shows it.
std::optional<float> clockReading(const std::string& text) {
    int minutes = 0, seconds = 0;
    char colon = 0;
    // All three fields must parse, so a label without a colon gives nullopt rather than a wrong
    // time. "02:05" gives 2 * 60 + 5 = 125.
    if (std::sscanf(text.c_str(), "%d%c%d", &minutes, &colon, &seconds) != 3 || colon != ':')
        return std::nullopt;
    return static_cast<float>(minutes * 60 + seconds);
}

}  // namespace

// The pointer leads into this View's own list, so it must not outlive the View or a change to
// `buttons`.
const SeenButton* View::button(std::string_view operation) const {
    for (const SeenButton& b : buttons)
        if (b.operation == operation) return &b;
    return nullptr;
}

// Searches only the free pieces, so one on a slot or covered gives null. Bot::decide takes null in
// the previous look as not yet at rest and waits for another look.
const SeenPiece* View::find(ObjectRef piece) const {
    for (const SeenPiece& p : free)
        if (p.object == piece) return &p;
    return nullptr;
}

int View::slotted() const {
    return static_cast<int>(
        std::count_if(slots.begin(), slots.end(), [](const auto& s) { return s.has_value(); }));
}

uint32_t lookOf(const Object& piece) {
    const MeshRenderer* mesh = piece.get<MeshRenderer>();
    if (!mesh) return 0;
    auto channel = [](float c) {
        return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255));
    };
    // One byte each for red, green and blue, with the pattern in the low bits. Colour (1, 0.5, 0)
    // with pattern 2 packs to 0xFF800002 and returns 0xFF800003. The added 1 keeps black with
    // pattern 0 apart from the 0 of a piece without a mesh.
    return 1u + (channel(mesh->color.r) << 24 | channel(mesh->color.g) << 16 |
                 channel(mesh->color.b) << 8 | static_cast<uint32_t>(mesh->pattern));
}

// The rects of the widgets that take a press (as UiHitTester decides), gathered once per look.
std::vector<ScreenRect> pressRects(World& world) {
    std::vector<ScreenRect> rects;
    world.scene().visit([&](Object& o) {
        if (!o.activeInHierarchy() || !o.get<UiRect>()) return;
        const Button* b = o.get<Button>();
        const Image* img = o.get<Image>();
        // `interactable` is not asked: a greyed-out button still covers the pieces behind it.
        if ((b && b->enabled()) || (img && img->enabled() && img->raycastTarget))
            rects.push_back(screenRectOf(o, world.screenSize()));
    });
    return rects;
}

bool reachable(World& world, const Object& piece, Vec2 screen) {
    if (UiHitTester(world).hitTest(screen)) return false;
    Camera* camera = world.mainCamera();
    if (!camera) return false;
    const auto hit = world.physics().peek({camera->screenPointToRay(screen, world.screenSize())});
    return hit[0] && hit[0]->object.get() == &piece;
}

View lookAt(World& world, bool pieces) {
    View view;
    Scene& scene = world.scene();

    // The slots, left to right on the screen.
    std::vector<std::pair<float, Object*>> slots;
    for (Component* c : scene.componentsOfType(Slot::Type()))
        if (c->object().activeInHierarchy())
            if (auto s = screenPoint(world, c->object().position()))
                slots.push_back({s->x, &c->object()});
    std::sort(slots.begin(), slots.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // With any other number no piece is matched to a slot, and Bot::decide does nothing.
    view.slotsFound = slots.size() == 3;
    // The second projection can be dereferenced because only slots that projected onto the screen
    // were kept above.
    for (size_t i = 0; i < slots.size() && i < 3; ++i)
        view.slotPoints[i] = Vec2(*screenPoint(world, slots[i].second->position()));

    // Every piece on the screen; those off the slots are then tried with one ray each, all cast
    // at the same moment.
    std::vector<SeenPiece> candidates;
    std::vector<Ray> rays;
    Camera* camera = world.mainCamera();
    const std::vector<ScreenRect> widgets = pieces ? pressRects(world) : std::vector<ScreenRect>{};
    for (const ObjectRef& ref : scene.findAllWithTag("Number")) {
        Object& o = *ref;
        const MeshRenderer* mesh = o.get<MeshRenderer>();
        if (!mesh) continue;
        const auto s = screenPoint(world, o.position());
        if (!s) continue;
        // Counted before the slot and reach tests, so covered pieces and short looks are included;
        // the bot compares this count before and after a magnet press.
        ++view.piecesShown;
        SeenPiece seen{ref, Vec2(*s), mesh->digit, lookOf(o)};
        int onSlot = -1;
        for (size_t i = 0; view.slotsFound && i < 3; ++i) {
            // Offsets of 0.5 and 0.5 across the floor give about 0.71, on the slot; 0.6 and 0.6
            // give about 0.85, off it.
            const Vec3 d = o.position() - slots[i].second->position();
            if (std::hypot(d.x, d.z) < kOnSlot && std::abs(d.y) < kOnSlotHeight)
                onSlot = static_cast<int>(i);
        }
        if (onSlot >= 0) {
            view.slots[static_cast<size_t>(onSlot)] = seen;
            continue;
        }
        if (!pieces || !camera ||
            std::any_of(widgets.begin(), widgets.end(),
                        [&](const ScreenRect& r) { return r.contains(seen.screen); }))
            continue;
        // Both lists grow together, so hit i below belongs to candidate i.
        candidates.push_back(seen);
        rays.push_back(camera->screenPointToRay(seen.screen, world.screenSize()));
    }
    const auto hits = world.physics().peek(rays);
    for (size_t i = 0; i < candidates.size(); ++i)
        if (hits[i] && hits[i]->object == candidates[i].object) view.free.push_back(candidates[i]);

    for (Component* c : scene.componentsOfType(Button::Type())) {
        if (!c->object().activeInHierarchy()) continue;
        const auto* b = static_cast<const Button*>(c);
        const ScreenRect r = screenRectOf(c->object(), world.screenSize());
        view.buttons.push_back({b->operation, (r.min + r.max) * 0.5f, b->interactable});
    }

    // The labels a player reads, found where the game keeps them.
    for (Component* c : scene.componentsOfType(UIManager::Type())) {
        const auto* ui = static_cast<const UIManager*>(c);
        if (ui->diamondText && ui->diamondText->object().activeInHierarchy())
            view.diamonds = ui->diamondText->text;
        // The clock reading stays empty while the timer is hidden, which the bot's freeze check
        // relies on.
        if (ui->timer && ui->timer->activeInHierarchy())
            if (const Timer* t = ui->timer->get<Timer>(); t && t->timeText)
                view.clockSeconds = clockReading(t->timeText->text);
        if (ui->slotManager)
            if (const SlotManager* sm = ui->slotManager->get<SlotManager>();
                sm && sm->multiplierText)
                view.multiplier = sm->multiplierText->text;
    }
    for (Component* c : scene.componentsOfType(TutorialGuide::Type()))
        if (const auto stroke = static_cast<const TutorialGuide*>(c)->stroke())
            view.hand = View::Hand{stroke->from, stroke->to};
    return view;
}

}  // namespace th
