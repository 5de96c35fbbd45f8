// The player's settings: sound effects on/off, music on/off, haptics on/off and the frame rate
// (30 or 60, for the battery), each on/off shown by a switch. Kept in the store under keys of
// their own, beside the progress keys; applied when the scene starts and at once when the player
// changes one. Runs its start after TargetFPS (see
// executionOrder in settings_panel.cpp), so that the player's frame rate is the last word.
#pragma once

#include "platform/scene/scene.h"

namespace th {

class Text;
class ToggleSwitch;

class SettingsPanel : public ComponentOf<SettingsPanel> {
  public:
    // The effects keep the key of the one sound setting there was before music, so that a
    // player who muted the game keeps the effects muted.
    static constexpr const char* kSoundKey = "SettingSound";  // effects: 1 on, 0 off
    // Missing until the player first sets it: then it follows kSoundKey.
    static constexpr const char* kMusicKey = "SettingMusic";          // 1 on, 0 off
    static constexpr const char* kHapticsKey = "SettingHaptics";      // 1 on, 0 off
    static constexpr const char* kFrameRateKey = "SettingFrameRate";  // 30 or 60

    // Pops in and out with its OnEnableDisableScale, if it has one.
    ObjectRef panel;
    // Shown with the panel, under it: dims and takes the presses meant for what lies below.
    ObjectRef backdrop;
    Ref<ToggleSwitch> soundSwitch;
    Ref<ToggleSwitch> musicSwitch;
    Ref<ToggleSwitch> hapticsSwitch;
    Ref<Text> frameRateLabel;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<SettingsPanel>& t);

    void start() override;

    // Reached by the panel's buttons and by the main menu's and the pause panel's.
    void ShowSettings();
    void HideSettings();
    void ToggleSound();
    void ToggleMusic();
    void ToggleHaptics();
    void ToggleFrameRate();

    bool soundOn() const { return sound_; }
    bool musicOn() const { return music_; }
    bool hapticsOn() const { return haptics_; }
    int frameRate() const { return fps_; }

  private:
    // Reads the stored settings once: at the start, or at a toggle asked for before it (a
    // driver's call before the first frame), which must change what is stored.
    void load();
    void apply();

    bool loaded_ = false;
    bool sound_ = true;
    bool music_ = true;
    bool haptics_ = true;
    int fps_ = 60;
};

}  // namespace th
