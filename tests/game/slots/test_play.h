// A player at the test scene: the world with the game's types and assets/scenes/test_scene.json
// (or another scene of assets/), and a pointer that presses pieces, carries them and lets them
// go, as a finger would.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "game/game_types.h"
#include "game/panels/on_enable_disable_scale.h"
#include "game/pieces/drag_velocity.h"
#include "game/pieces/number.h"
#include "game/slots/slot.h"
#include "game/slots/slot_manager.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"

namespace th::test {

inline constexpr float kDt = 1.0f / 60.0f;
// Over the middle of the slot area at the carrying height.
inline constexpr Vec3 kOverSlots{0.0f, 2.0f, -2.5f};
// Over the heap's empty middle, well away from the slot area.
inline constexpr Vec3 kOverFloor{0.0f, 2.0f, 3.6f};

class Play {
  public:
    World w;
    bool loaded = false;

    explicit Play(const char* scene = "scenes/test_scene.json") {
        registerGameTypes(w.types());
        loaded = loadScene(w, std::filesystem::path(TENHEAP_ASSETS_DIR) / scene);
        w.frame(kDt);
    }

    Object& at(const std::string& path) {
        const ObjectRef o = w.scene().findByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    ObjectRef ref(const std::string& path) { return at(path).ref(); }
    SlotManager& manager() { return *at("SlotArea").get<SlotManager>(); }
    Slot& slot(int n) { return *at("Slots/Slot" + std::to_string(n)).get<Slot>(); }
    OnEnableDisableScale& sign() { return *at("Hud/Not10Sign").get<OnEnableDisableScale>(); }
    static DragVelocity& drag(ObjectRef piece) { return *piece->get<DragVelocity>(); }
    static RigidBody& body(ObjectRef piece) { return *piece->get<RigidBody>(); }

    // A copy of the template Piece<family>_<digit> lying face up at `position`.
    ObjectRef spawn(int family, int digit, Vec3 position) {
        const ObjectRef original =
            w.scene().findByPath("Piece" + std::to_string(family) + "_" + std::to_string(digit));
        return w.scene().instantiate(original, position, eulerToQuat({-90.0f, 180.0f, 0.0f}));
    }

    Vec2 screenOf(Vec3 world) {
        const Vec3 s = w.mainCamera()->worldToScreen(world, w.screenSize());
        return {s.x, s.y};
    }
    // A point on the piece's first collider box, which the pointer's ray is sure to hit.
    Vec3 grabPoint(ObjectRef piece) {
        const Collider& c = *piece->get<Collider>();
        return Vec3(piece->localToWorld() * Vec4(c.boxes.at(0).center, 1.0f));
    }

    void press(ObjectRef piece) {
        pointer(InputEvent::Kind::PointerDown, screenOf(grabPoint(piece)));
    }
    void moveTo(Vec3 world) { pointer(InputEvent::Kind::PointerMove, screenOf(world)); }
    void release() { pointer(InputEvent::Kind::PointerUp, w.input().pointerPosition()); }
    void pointer(InputEvent::Kind kind, Vec2 at) {
        InputEvent e;
        e.kind = kind;
        e.position = at;
        w.input().push(e);
    }

    // Presses the piece, carries it to `to` and holds it there for `hold` seconds.
    void carry(ObjectRef piece, Vec3 to, float hold = 0.6f) {
        press(piece);
        w.run(0.1f);
        moveTo(to);
        w.run(hold);
    }
    // Carries the piece over the slot area and lets it go there; `settle` seconds pass after.
    void dropOverSlots(ObjectRef piece, float settle = 0.6f) {
        carry(piece, kOverSlots);
        release();
        w.run(settle);
    }

    size_t hapticsSince(size_t cursor, HapticType type) {
        size_t n = 0;
        for (HapticType t : static_cast<RecordingHaptics&>(w.haptics()).since(cursor))
            n += t == type;
        return n;
    }
    size_t hapticCursor() { return static_cast<RecordingHaptics&>(w.haptics()).cursor(); }
    size_t logCount(std::string_view line, size_t since = 0) {
        size_t n = 0;
        for (const std::string& l : w.log().since(since)) n += l == line;
        return n;
    }
};

}  // namespace th::test
