// What a player sees on the screen, and nothing more: the pieces a press would pick up (those
// whose top a ray from the camera reaches first), with their screen point, face value and look
// (colour and pattern: the family as the eye tells it); what lies on each slot, left to right;
// the buttons on the screen; the clock, multiplier and diamond labels; and a tutorial's hand.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene.h"
#include "platform/world/world.h"

namespace th {

struct SeenPiece {
    ObjectRef object;  // to follow the same piece from one look to the next, as an eye does
    Vec2 screen{0.0f};
    int value = 0;      // the digit on its face
    uint32_t look = 0;  // colour and pattern; equal looks are one family
};

struct SeenButton {
    std::string operation;  // what the button does (its label, for a player)
    Vec2 screen{0.0f};      // the middle of its rect
    bool interactable = true;
};

struct View {
    std::vector<SeenPiece> free;  // reachable pieces on the play area
    // What lies on each slot as seen from the camera (slots ordered by their screen x).
    std::array<std::optional<SeenPiece>, 3> slots;
    std::array<Vec2, 3> slotPoints{};
    bool slotsFound = false;
    int piecesShown = 0;  // pieces drawn anywhere on the screen, reachable or not
    std::vector<SeenButton> buttons;
    std::optional<float> clockSeconds;  // as the clock label reads, when it is shown
    std::string multiplier;             // the multiplier label
    std::string diamonds;               // the in-level diamond counter
    // A tutorial's pointing hand, while it shows a move: where it presses and where it lets go.
    struct Hand {
        Vec2 from{0.0f}, to{0.0f};
    };
    std::optional<Hand> hand;

    const SeenButton* button(std::string_view operation) const;
    const SeenPiece* find(ObjectRef piece) const;  // among the free ones
    int slotted() const;
};

// A press at `screen` would pick up `piece`: on the screen, not under a widget, and the ray
// there meets the piece first.
bool reachable(World& world, const Object& piece, Vec2 screen);

// `pieces` false: a quicker glance that leaves out which pieces are in reach (free stays empty).
View lookAt(World& world, bool pieces = true);

// The look of a piece: its colour and pattern in one number (0 without a mesh).
uint32_t lookOf(const Object& piece);

}  // namespace th
