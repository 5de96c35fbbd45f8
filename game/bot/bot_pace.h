// How fast the bot plays: the pieces it places per second and the reaction delay before each
// press. The presets stand for a slow, a typical and a fast player.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace th {

struct BotPace {
    std::string name;
    float piecesPerSecond = 1.0f;  // one press, carry and release per 1 / piecesPerSecond
    float reactionDelay = 0.35f;   // seconds from seeing what to do to the press

    // "slow", "typical" or "fast"; nullopt for another name.
    static std::optional<BotPace> preset(std::string_view name);
    // Seconds from the press to the release: what is left of a piece's share of time after the
    // reaction, never shorter than a quick flick.
    float carrySeconds() const;
};

}  // namespace th
