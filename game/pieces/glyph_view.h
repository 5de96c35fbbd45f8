// How the player sees a piece's digit through the camera: how far its face turns away from the
// camera and how far the glyph leans on the screen. A digit reads when both are small; a face
// turned more than 90 degrees away shows the glyph from behind, mirrored.
#pragma once

#include "platform/camera/camera.h"
#include "platform/core/math.h"

namespace th {

struct GlyphView {
    float faceAngle = 0.0f;    // degrees between the face's normal and the way to the camera
    float screenAngle = 0.0f;  // degrees between the glyph's up and screen-up, 0 to 180
};

// A glyph faces its local +z and stands along its local +y (platform/render/meshes.h).
GlyphView glyphView(Quat rotation, Vec3 position, const Camera& camera, Vec2 screenSize);

// What the player can still read at a glance, for the heap's pieces.
inline constexpr float kReadableFaceAngle = 50.0f;
inline constexpr float kReadableScreenAngle = 60.0f;
inline bool readable(const GlyphView& v) {
    return v.faceAngle <= kReadableFaceAngle && v.screenAngle <= kReadableScreenAngle;
}

}  // namespace th
