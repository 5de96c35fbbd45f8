/*
 * Hands the registry the type description of every component class included above, so that objects
 * of these classes can be built from a scene that refers to them by name. Each description comes
 * from the class's own static Type(), and nothing is instantiated here. The world setup runs the
 * registration before it loads the scene, since a scene read earlier would meet names that the
 * registry does not hold yet.
 */
#include "game/game_types.h"

#include "game/demo/demo_manager.h"
#include "game/demo/magnet.h"
#include "game/display/show_while_filled.h"
#include "game/display/target_fps.h"
#include "game/flow/background_music.h"
#include "game/flow/settings_panel.h"
#include "game/flow/tutorial_guide.h"
#include "game/flow/ui_manager.h"
#include "game/fx/disable_after_seconds.h"
#include "game/fx/look_at_camera.h"
#include "game/fx/punch_scale_constant.h"
#include "game/fx/rotate_around.h"
#include "game/level/level_settings.h"
#include "game/level/timer.h"
#include "game/meta/daily_challenges.h"
#include "game/meta/level_stars.h"
#include "game/meta/player_records.h"
#include "game/panels/chest_opening.h"
#include "game/panels/on_enable_disable_scale.h"
#include "game/panels/toggle_switch.h"
#include "game/pieces/drag.h"
#include "game/pieces/drag_move_position.h"
#include "game/pieces/drag_transform.h"
#include "game/pieces/drag_velocity.h"
#include "game/pieces/face_up_righting.h"
#include "game/pieces/number.h"
#include "game/powerups/magnet_placements.h"
#include "game/powerups/power_up_manager.h"
#include "game/rewards/chest_manager.h"
#include "game/rewards/diamond_manager.h"
#include "game/slots/slot.h"
#include "game/slots/slot_manager.h"

namespace th {

// A new component class needs two changes in this file: its header among the includes and its own
// add line here. Without the add line it still compiles, but the scene cannot name it.
void registerGameTypes(TypeRegistry& types) {
    types.add(Number::Type());
    types.add(DragVelocity::Type());
    types.add(FaceUpRighting::Type());
    types.add(Slot::Type());
    types.add(SlotManager::Type());
    types.add(OnEnableDisableScale::Type());
    types.add(PunchScaleConstant::Type());
    types.add(RotateAround::Type());
    types.add(LevelSettings::Type());
    types.add(Timer::Type());
    types.add(UIManager::Type());
    types.add(LookAtCamera::Type());
    types.add(DisableAfterSeconds::Type());
    types.add(TargetFPS::Type());
    types.add(MagnetPlacements::Type());
    // The class names magnet and demoManager start in lower case in their own declarations, so the
    // calls must keep that spelling.
    types.add(magnet::Type());
    types.add(demoManager::Type());
    types.add(PowerUpManager::Type());
    types.add(Drag::Type());
    types.add(DragTransform::Type());
    types.add(DragMovePosition::Type());
    types.add(DiamondManager::Type());
    types.add(ChestManager::Type());
    types.add(SettingsPanel::Type());
    types.add(TutorialGuide::Type());
    types.add(ToggleSwitch::Type());
    types.add(ChestOpening::Type());
    types.add(ShowWhileFilled::Type());
    types.add(BackgroundMusic::Type());
    types.add(LevelStars::Type());
    types.add(PlayerRecords::Type());
    types.add(DailyChallenges::Type());
}

}  // namespace th
