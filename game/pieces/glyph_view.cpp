/*
 * Measures the turn of a glyph's face from its world-space normal, and its lean by projecting a
 * short piece of its up axis onto the screen.
 */
#include "game/pieces/glyph_view.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace th {

namespace {

float degreesBetween(Vec3 a, Vec3 b) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    return std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)) /
           kDegToRad;
}

}  // namespace

GlyphView glyphView(Quat rotation, Vec3 position, const Camera& camera, Vec2 screenSize) {
    GlyphView v;
    v.faceAngle =
        degreesBetween(rotation * Vec3(0.0f, 0.0f, 1.0f), camera.object().position() - position);
    // A short stretch of the glyph's up, so that the projection stays near linear.
    const Vec3 centre = camera.worldToScreen(position, screenSize);
    const Vec3 top = camera.worldToScreen(position + rotation * Vec3(0.0f, 0.1f, 0.0f), screenSize);
    const Vec2 up(top.x - centre.x, top.y - centre.y);
    // Seen along its own up axis the glyph projects to a point with no direction to normalize; 90
    // lies past the readable limit of 60.
    v.screenAngle = glm::length(up) < 1e-4f ? 90.0f : degreesBetween(Vec3(up, 0.0f), {0, 1, 0});
    return v;
}

}  // namespace th
