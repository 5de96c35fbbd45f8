#include "platform/sinks/haptics.h"

#include <array>

namespace th {

namespace {

// Indexed by the enum's value.
constexpr std::array<const char*, 9> kNames = {
    "selection", "success", "warning", "failure", "light", "medium", "heavy", "rigid", "soft",
};
static_assert(static_cast<size_t>(HapticType::SoftImpact) + 1 == kNames.size());

}  // namespace

const char* hapticName(HapticType type) {
    const auto i = static_cast<size_t>(type);
    return i < kNames.size() ? kNames[i] : "unknown";
}

std::optional<HapticType> parseHaptic(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (name == kNames[i]) return static_cast<HapticType>(i);
    }
    return std::nullopt;
}

Haptics::~Haptics() = default;

void RecordingHaptics::play(HapticType type) {
    played_.push_back(type);
    if (played_.size() > kCapacity) {
        played_.pop_front();
        ++first_;
    }
}

std::vector<HapticType> RecordingHaptics::since(size_t cursor, size_t* next) const {
    const size_t start = cursor > first_ ? cursor - first_ : 0;
    std::vector<HapticType> out;
    if (start < played_.size())
        out.assign(played_.begin() + static_cast<ptrdiff_t>(start), played_.end());
    if (next) *next = this->cursor();
    return out;
}

void RecordingHaptics::clear() {
    first_ += played_.size();
    played_.clear();
}

}  // namespace th
