/*
 * Holds the player's settings in memory, between the store and the systems that obey them. start
 * loads the stored values and applies them; a toggle flips one value, writes it to the store and
 * calls apply, which pushes all the settings and refreshes the panel. Showing and hiding the panel
 * changes no setting.
 */
#include "game/flow/settings_panel.h"

#include <string>

#include "game/panels/on_enable_disable_scale.h"
#include "game/panels/toggle_switch.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {

namespace {

// After every other start of the scene (TargetFPS runs at the default order).
constexpr int kExecutionOrder = 200;
constexpr int kLowFrameRate = 30;
constexpr int kHighFrameRate = 60;

// A stored switch, or `on` when the stored value is not a switch (a hand-edited save is named
// once and left as it is, until the player changes the setting).
bool readSwitch(World& world, const char* key) {
    // A missing key reads as 1, so a new player starts with the switch on.
    const int v = world.store().getInt(key, 1);
    if (v == 0 || v == 1) return v == 1;
    world.log()("settings: the stored " + std::string(key) + " is " + std::to_string(v) +
                "; expected 0 or 1, using 1");
    return true;
}

int readFrameRate(World& world) {
    const int v = world.store().getInt(SettingsPanel::kFrameRateKey, kHighFrameRate);
    if (v == kLowFrameRate || v == kHighFrameRate) return v;
    world.log()("settings: the stored " + std::string(SettingsPanel::kFrameRateKey) + " is " +
                std::to_string(v) + "; expected 30 or 60, using 60");
    return kHighFrameRate;
}

void show(ToggleSwitch* toggle, bool on) {
    if (toggle) toggle->setOn(on);
}

}  // namespace

const TypeInfo& SettingsPanel::Type() {
    static const TypeInfo t = makeTypeInfo<SettingsPanel>("SettingsPanel");
    return t;
}

void SettingsPanel::describe(TypeBuilder<SettingsPanel>& t) {
    using S = SettingsPanel;
    t.field("panel", &S::panel)
        .field("backdrop", &S::backdrop)
        .field("soundSwitch", &S::soundSwitch)
        .field("musicSwitch", &S::musicSwitch)
        .field("hapticsSwitch", &S::hapticsSwitch)
        .field("frameRateLabel", &S::frameRateLabel)
        .op("ShowSettings", &S::ShowSettings)
        .op("HideSettings", &S::HideSettings)
        .op("ToggleSound", &S::ToggleSound)
        .op("ToggleMusic", &S::ToggleMusic)
        .op("ToggleHaptics", &S::ToggleHaptics)
        .op("ToggleFrameRate", &S::ToggleFrameRate)
        .executionOrder(kExecutionOrder);
}

void SettingsPanel::start() {
    load();
    apply();
}

void SettingsPanel::load() {
    // Later calls keep the values in memory, so start does not read the store again after an early
    // toggle.
    if (loaded_) return;
    loaded_ = true;
    sound_ = readSwitch(world(), kSoundKey);
    // sound_ must be read before this line, since it stands in for a missing music key. A player
    // with sound stored as 0 and no music key starts with both off.
    music_ = world().store().hasKey(kMusicKey) ? readSwitch(world(), kMusicKey) : sound_;
    haptics_ = readSwitch(world(), kHapticsKey);
    fps_ = readFrameRate(world());
}

// Safe to repeat: it sets every system and label from the fields, whichever one changed, so
// callers need not say what to refresh.
void SettingsPanel::apply() {
    World& w = world();
    w.sounds().setEnabled(sound_);
    w.music().setEnabled(music_);
    w.haptics().setEnabled(haptics_);
    w.frameRate().vSyncCount = 0;
    w.frameRate().targetFrameRate = fps_;
    show(soundSwitch.get(), sound_);
    show(musicSwitch.get(), music_);
    show(hapticsSwitch.get(), haptics_);
    setText(frameRateLabel.get(), "FRAME RATE: " + std::to_string(fps_));
}

void SettingsPanel::ShowSettings() {
    world().haptics().play(HapticType::Selection);
    if (backdrop) backdrop->setActive(true);
    popInModal(panel);
}

void SettingsPanel::HideSettings() {
    world().haptics().play(HapticType::Selection);
    if (backdrop) backdrop->setActive(false);
    popOut(panel);
}

void SettingsPanel::ToggleSound() {
    // Without this, a toggle before start would flip the default instead of the stored value: a
    // stored 0 would go from true to false and be written as 0 again. Loaded first, it becomes 1.
    load();
    sound_ = !sound_;
    world().store().setInt(kSoundKey, sound_ ? 1 : 0);
    apply();
}

void SettingsPanel::ToggleMusic() {
    music_ = !music_;
    world().store().setInt(kMusicKey, music_ ? 1 : 0);
    apply();
}

void SettingsPanel::ToggleHaptics() {
    load();
    haptics_ = !haptics_;
    world().store().setInt(kHapticsKey, haptics_ ? 1 : 0);
    apply();
    // Comes after apply, so the pulse is requested under the new setting and can confirm that
    // haptics were just switched on.
    world().haptics().play(HapticType::Selection);
}

void SettingsPanel::ToggleFrameRate() {
    load();
    // Swaps 60 and 30; readFrameRate lets no other value in.
    fps_ = fps_ == kHighFrameRate ? kLowFrameRate : kHighFrameRate;
    world().store().setInt(kFrameRateKey, fps_);
    apply();
}

}  // namespace th
