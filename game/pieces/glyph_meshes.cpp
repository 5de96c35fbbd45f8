#include "game/pieces/glyph_meshes.h"

#include <array>

#include "platform/visual/mesh_building.h"
#include "platform/visual/swept_strokes.h"

namespace th {

using namespace gfx;
using namespace gfx::building;

namespace {

constexpr float kStrokeWidth = 0.22f;
constexpr float kEdgeRadius = 0.07f;

const Profile& digitProfile(Detail detail) {
    static const Profile full = roundedRectProfile(kStrokeWidth, kDigitDepth, kEdgeRadius,
                                                   sweepDetail(Detail::Full).cornerSegments);
    static const Profile coarse = roundedRectProfile(kStrokeWidth, kDigitDepth, kEdgeRadius,
                                                     sweepDetail(Detail::Coarse).cornerSegments);
    return detail == Detail::Full ? full : coarse;
}

// Glyph centre lines. Strokes are kStrokeWidth wide, so centre lines keep 0.11 inside the glyph's
// outline: y within +-0.39 makes the glyph 1 unit high. 6 and 9 differ in more than rotation
// (a curved tail against a straight stem) so that a piece lying upside down is still told apart,
// and both have a thin bar under the glyph (turnBar below), the mark players know from dice and
// pool balls, which makes them taller than the other digits by kTurnBarDrop.
StrokePath digitPath(int digit, Vec2 offset = Vec2(0.0f), Detail detail = Detail::Full) {
    StrokePath p(offset, detail);
    switch (digit) {
        case 0:
            p.loop({0.0f, 0.0f}, {0.23f, 0.39f});
            break;
        case 1:
            p.moveTo({-0.17f, 0.2f}).lineTo({0.03f, 0.39f}).lineTo({0.03f, -0.39f});
            p.moveTo({-0.17f, -0.39f}).lineTo({0.23f, -0.39f});
            break;
        case 2:
            p.begin().arc({0.0f, 0.17f}, 0.215f, 160.0f, -38.0f);
            p.lineTo({-0.2f, -0.39f}).lineTo({0.23f, -0.39f});
            break;
        case 3:
            p.begin().arc({0.0f, 0.2f}, 0.19f, 150.0f, -90.0f);
            p.moveTo({-0.08f, 0.01f})
                .lineTo({0.0f, 0.01f})
                .arc({0.0f, -0.19f}, 0.2f, 90.0f, -150.0f);
            break;
        case 4:
            p.moveTo({0.26f, -0.12f}).lineTo({-0.23f, -0.12f}).lineTo({0.11f, 0.39f});
            p.moveTo({0.11f, 0.39f}).lineTo({0.11f, -0.39f});
            break;
        case 5:
            p.moveTo({0.21f, 0.39f}).lineTo({-0.16f, 0.39f});
            p.lineTo(StrokePath::onCircle({0.0f, -0.135f}, 0.255f, 135.0f));
            p.arc({0.0f, -0.135f}, 0.255f, 135.0f, -150.0f);
            break;
        case 6:
            p.loop({0.0f, -0.15f}, {0.22f, 0.24f});
            p.moveTo({-0.22f, -0.15f}).cubicTo({-0.22f, 0.22f}, {-0.06f, 0.39f}, {0.17f, 0.38f});
            break;
        case 7:
            p.moveTo({-0.21f, 0.39f}).lineTo({0.22f, 0.39f}).lineTo({-0.05f, -0.39f});
            break;
        case 8:
            p.loop({0.0f, 0.2f}, {0.19f, 0.19f});
            p.loop({0.0f, -0.17f}, {0.225f, 0.22f});
            break;
        case 9:
            p.loop({0.0f, 0.15f}, {0.22f, 0.24f});
            p.moveTo({0.22f, 0.15f}).lineTo({0.2f, -0.39f});
            break;
        default:
            break;
    }
    return p;
}

bool hasTurnBar(int digit) {
    return digit == 6 || digit == 9;
}

// The bar under a 6 or a 9: thinner than a stroke and a little apart from the glyph, so that it
// reads as a mark and not as a stroke of the digit.
constexpr float kTurnBarWidth = 0.09f, kTurnBarHalfLength = 0.17f;
constexpr float kTurnBarY = -0.5f - kTurnBarDrop + kTurnBarWidth * 0.5f;

MeshData turnBar(Detail detail) {
    const Profile profile =
        roundedRectProfile(kTurnBarWidth, kDigitDepth, 0.04f, sweepDetail(detail).cornerSegments);
    StrokePath p(Vec2(0.0f), detail);
    p.moveTo({-kTurnBarHalfLength, kTurnBarY}).lineTo({kTurnBarHalfLength, kTurnBarY});
    return sweepAll(p, profile, Cap::Round, detail);
}

Box turnBarBox() {
    return {Vec3(0.0f, kTurnBarY, 0.0f), Vec3(kTurnBarHalfLength + kTurnBarWidth * 0.5f,
                                              kTurnBarWidth * 0.5f, kDigitDepth * 0.5f)};
}

// Where the two glyphs of "10" sit.
constexpr Vec2 kTenOne{-0.33f, 0.0f}, kTenZero{0.3f, 0.0f};

constexpr size_t kMaxColliderBoxes = 7;

}  // namespace

MeshData makeDigit(int digit, Detail detail) {
    if (digit < 1 || digit > 9) return {};
    MeshData m =
        sweepAll(digitPath(digit, Vec2(0.0f), detail), digitProfile(detail), Cap::Round, detail);
    if (hasTurnBar(digit)) append(m, turnBar(detail), Mat4(1.0f));
    return m;
}

MeshData makeTen(Detail detail) {
    MeshData m = sweepAll(digitPath(1, kTenOne, detail), digitProfile(detail), Cap::Round, detail);
    append(m, sweepAll(digitPath(0, kTenZero, detail), digitProfile(detail), Cap::Round, detail),
           Mat4(1.0f));
    return m;
}

std::vector<Box> digitColliderBoxes(int digit) {
    if (digit < 1 || digit > 10) return {};
    // Worked out once per digit: the search takes a few milliseconds.
    static const std::array<std::vector<Box>, 10> cache = [] {
        std::array<std::vector<Box>, 10> all;
        for (int d = 1; d <= 9; ++d) {
            const bool bar = hasTurnBar(d);
            std::vector<Box> boxes = strokeBoxes(digitPath(d), kMaxColliderBoxes - (bar ? 1 : 0),
                                                 kStrokeWidth, kDigitDepth);
            if (bar) boxes.push_back(turnBarBox());
            all[static_cast<size_t>(d - 1)] = std::move(boxes);
        }
        // Three boxes for the 1 and four for the 0, so that the 0 keeps its hole.
        std::vector<Box> ten = strokeBoxes(digitPath(1, kTenOne), 3, kStrokeWidth, kDigitDepth);
        const std::vector<Box> zero =
            strokeBoxes(digitPath(0, kTenZero), 4, kStrokeWidth, kDigitDepth);
        ten.insert(ten.end(), zero.begin(), zero.end());
        all[9] = std::move(ten);
        return all;
    }();
    return cache[static_cast<size_t>(digit - 1)];
}

}  // namespace th
