// Shapes swept along centre lines: a closed cross-section (a profile) carried along strokes, as
// glyphs and bent bars are made. Also the boxes that cover a set of strokes, for compound
// colliders that follow such a shape.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/visual/mesh_data.h"

namespace th::gfx {

// A closed cross-section in (u, z): u across the stroke, z along the extrusion. It is symmetric in
// u and starts at the bottom centre, so that point j mirrors point (size - j) % size; the round
// caps rely on that to close up.
struct Profile {
    std::vector<Vec2> points, normals;
};

Profile roundedRectProfile(float width, float depth, float radius, int cornerSegments);

struct Stroke {
    std::vector<Vec2> points;
    bool closed = false;
};

// How finely swept shapes are cut at a detail.
struct SweepDetail {
    int cornerSegments;  // per rounded corner of the cross-section
    float arcStep;       // degrees between rings along arcs
    int capSteps;        // rings per round cap
    int loopSteps;       // rings around a closed loop
    int curveSteps;      // rings along a cubic curve
};
const SweepDetail& sweepDetail(Detail d);

// Centre lines. A turn sharper than about 40 degrees ends the stroke and starts the next one at
// the corner: the two round caps overlap there and make a round join.
class StrokePath {
  public:
    explicit StrokePath(Vec2 offset = Vec2(0.0f), Detail detail = Detail::Full);

    // Starts a new stroke; the next point added is its first.
    StrokePath& begin();
    StrokePath& moveTo(Vec2 p);
    StrokePath& lineTo(Vec2 p);
    static Vec2 onCircle(Vec2 center, float radius, float deg);
    // Counter-clockwise when toDeg > fromDeg. Joins from the current point with a line.
    StrokePath& arc(Vec2 center, float radius, float fromDeg, float toDeg);
    StrokePath& arc(Vec2 center, Vec2 radii, float fromDeg, float toDeg);
    StrokePath& cubicTo(Vec2 c1, Vec2 c2, Vec2 end);
    // A closed ellipse as a stroke of its own.
    StrokePath& loop(Vec2 center, Vec2 radii);

    std::vector<Stroke> strokes;

  private:
    void add(Vec2 p);

    Vec2 offset_;
    const SweepDetail* detail_;
};

enum class Cap { Round, Flat };

// Every stroke of the path swept with the profile, in one mesh.
MeshData sweepAll(const StrokePath& path, const Profile& profile, Cap cap, Detail detail);

// At most `maxBoxes` boxes around runs of the path's centre lines, grown by half the stroke
// width, cut where they hold the least empty area; `depth` thick along z.
std::vector<Box> strokeBoxes(const StrokePath& path, size_t maxBoxes, float strokeWidth,
                             float depth);

}  // namespace th::gfx
