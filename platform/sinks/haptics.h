// Haptic feedback presets and the sinks that receive them: a device sink implements Haptics
// elsewhere; these are the headless ones.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

namespace th {

enum class HapticType {
    Selection,
    Success,
    Warning,
    Failure,
    LightImpact,
    MediumImpact,
    HeavyImpact,
    RigidImpact,
    SoftImpact,
};

// "selection", "success", "warning", "failure", "light", "medium", "heavy", "rigid", "soft".
const char* hapticName(HapticType type);
std::optional<HapticType> parseHaptic(std::string_view name);

class Haptics {
  public:
    virtual ~Haptics();
    virtual void play(HapticType type) = 0;
};

class NullHaptics final : public Haptics {
  public:
    void play(HapticType) override {}
};

// Keeps the most recent presets played, readable since a cursor like Log.
class RecordingHaptics final : public Haptics {
  public:
    static constexpr size_t kCapacity = 10000;

    void play(HapticType type) override;

    // Presets with absolute index >= cursor; `next` receives the cursor to pass next time.
    std::vector<HapticType> since(size_t cursor, size_t* next = nullptr) const;
    size_t cursor() const { return first_ + played_.size(); }
    // Forgets what was played; cursors handed out stay valid.
    void clear();

  private:
    std::deque<HapticType> played_;
    size_t first_ = 0;
};

}  // namespace th
