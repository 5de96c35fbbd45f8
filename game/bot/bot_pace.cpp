#include "game/bot/bot_pace.h"

#include <algorithm>

namespace th {

namespace {

// A carried piece trails the pointer; below this it has no time to follow it onto the slots.
constexpr float kShortestCarry = 0.3f;

}  // namespace

std::optional<BotPace> BotPace::preset(std::string_view name) {
    if (name == "slow") return BotPace{"slow", 0.5f, 0.8f};
    if (name == "typical") return BotPace{"typical", 1.0f, 0.35f};
    if (name == "fast") return BotPace{"fast", 2.0f, 0.15f};
    return std::nullopt;
}

float BotPace::carrySeconds() const {
    const float share = piecesPerSecond > 0.0f ? 1.0f / piecesPerSecond : 1.0f;
    return std::max(kShortestCarry, share - reactionDelay);
}

}  // namespace th
