#include "platform/render/meshes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/mesh_building.h"

namespace th::gfx {

using namespace building;

namespace {

constexpr float kStrokeWidth = 0.22f;
constexpr float kEdgeRadius = 0.07f;

// ---- Swept strokes: digits, "10" and the magnet ------------------------------------------------

// A closed cross-section in (u, z): u across the stroke, z along the extrusion. It is symmetric in
// u and starts at the bottom centre, so that point j mirrors point (size - j) % size; the round
// caps rely on that to close up.
struct Profile {
    std::vector<Vec2> points, normals;
};

Profile roundedRectProfile(float width, float depth, float radius, int cornerSegments) {
    const float hw = width * 0.5f, hd = depth * 0.5f;
    Profile right;
    right.points.push_back({0.0f, -hd});
    right.normals.push_back({0.0f, -1.0f});
    for (int corner = 0; corner < 2; ++corner) {
        const Vec2 c{hw - radius, corner == 0 ? -hd + radius : hd - radius};
        for (int k = 0; k <= cornerSegments; ++k) {
            const Vec2 dir =
                polar(-90.0f + 90.0f * static_cast<float>(corner * cornerSegments + k) /
                                   static_cast<float>(cornerSegments));
            right.points.push_back(c + dir * radius);
            right.normals.push_back(dir);
        }
    }
    right.points.push_back({0.0f, hd});
    right.normals.push_back({0.0f, 1.0f});
    Profile loop = right;
    for (size_t j = right.points.size() - 2; j >= 1; --j) {
        loop.points.push_back({-right.points[j].x, right.points[j].y});
        loop.normals.push_back({-right.normals[j].x, right.normals[j].y});
    }
    return loop;
}

struct Stroke {
    std::vector<Vec2> points;
    bool closed = false;
};

// How finely swept shapes are cut.
struct SweepDetail {
    int cornerSegments;  // per rounded corner of the cross-section
    float arcStep;       // degrees between rings along arcs
    int capSteps;        // rings per round cap
    int loopSteps;       // rings around a closed loop
    int curveSteps;      // rings along a cubic curve
};

// Full detail keeps a piece's outline within about half a pixel of the true curve at the size
// the heap is seen; finer costs a software rasteriser time per triangle and shows nothing.
const SweepDetail& sweepDetail(Detail d) {
    static const SweepDetail full{2, 20.0f, 2, 20, 6};
    static const SweepDetail coarse{1, 30.0f, 2, 14, 5};
    return d == Detail::Full ? full : coarse;
}

// Centre lines of a glyph. A turn sharper than kMaxTurn ends the stroke and starts the next one
// at the corner: the two round caps overlap there and make a round join.
class StrokePath {
  public:
    explicit StrokePath(Vec2 offset = Vec2(0.0f), Detail detail = Detail::Full)
        : offset_(offset), detail_(sweepDetail(detail)) {}

    // Starts a new stroke; the next point added is its first.
    StrokePath& begin() {
        strokes.emplace_back();
        return *this;
    }
    StrokePath& moveTo(Vec2 p) {
        begin();
        add(p);
        return *this;
    }
    StrokePath& lineTo(Vec2 p) {
        add(p);
        return *this;
    }
    static Vec2 onCircle(Vec2 center, float radius, float deg) {
        return center + radius * polar(deg);
    }
    // Counter-clockwise when toDeg > fromDeg. Joins from the current point with a line.
    StrokePath& arc(Vec2 center, float radius, float fromDeg, float toDeg) {
        return arc(center, Vec2(radius), fromDeg, toDeg);
    }
    StrokePath& arc(Vec2 center, Vec2 radii, float fromDeg, float toDeg) {
        const int steps =
            std::max(2, static_cast<int>(std::ceil(std::abs(toDeg - fromDeg) / detail_.arcStep)));
        for (int k = 0; k <= steps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(steps);
            add(center + radii * polar(fromDeg + (toDeg - fromDeg) * t));
        }
        return *this;
    }
    StrokePath& cubicTo(Vec2 c1, Vec2 c2, Vec2 end) {
        const Vec2 start = strokes.back().points.back() - offset_;
        for (int k = 1; k <= detail_.curveSteps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(detail_.curveSteps);
            const float s = 1.0f - t;
            add(start * (s * s * s) + c1 * (3 * s * s * t) + c2 * (3 * s * t * t) +
                end * (t * t * t));
        }
        return *this;
    }
    // A closed ellipse as a stroke of its own.
    StrokePath& loop(Vec2 center, Vec2 radii) {
        Stroke s;
        s.closed = true;
        const auto steps = static_cast<float>(detail_.loopSteps);
        for (int k = 0; k < detail_.loopSteps; ++k) {
            s.points.push_back(offset_ + center +
                               radii * polar(360.0f * static_cast<float>(k) / steps));
        }
        strokes.push_back(std::move(s));
        return *this;
    }

    std::vector<Stroke> strokes;

  private:
    void add(Vec2 p) {
        static const float kMaxTurn = std::cos(40.0f * kDegToRad);
        p += offset_;
        if (strokes.empty()) strokes.emplace_back();
        std::vector<Vec2>* pts = &strokes.back().points;
        if (!pts->empty() && glm::distance(pts->back(), p) < 1e-4f) return;
        if (pts->size() >= 2) {
            const Vec2 in = glm::normalize(pts->back() - (*pts)[pts->size() - 2]);
            const Vec2 out = glm::normalize(p - pts->back());
            if (glm::dot(in, out) < kMaxTurn) {
                const Vec2 corner = pts->back();
                strokes.emplace_back();
                pts = &strokes.back().points;
                pts->push_back(corner);
            }
        }
        pts->push_back(p);
    }

    Vec2 offset_;
    const SweepDetail& detail_;
};

enum class Cap { Round, Flat };

// Sweeps the profile along the stroke. Rings are joined (j, j+1) x (i, i+1) so that faces point
// outward: the profile runs counter-clockwise seen from ahead along the stroke.
void sweep(MeshData& m, const Stroke& stroke, const Profile& profile, Cap cap, int capSteps) {
    const std::vector<Vec2>& pts = stroke.points;
    const size_t n = pts.size();
    if (n < 2) return;
    const size_t pn = profile.points.size();

    std::vector<Vec2> tangents(n);
    std::vector<float> miter(n, 1.0f);
    for (size_t i = 0; i < n; ++i) {
        const bool first = i == 0, last = i + 1 == n;
        const Vec2 prev = first ? (stroke.closed ? pts[n - 1] : pts[0]) : pts[i - 1];
        const Vec2 next = last ? (stroke.closed ? pts[0] : pts[n - 1]) : pts[i + 1];
        const Vec2 in = glm::normalize(pts[i] - prev == Vec2(0.0f) ? next - pts[i] : pts[i] - prev);
        const Vec2 out = glm::normalize(next - pts[i] == Vec2(0.0f) ? in : next - pts[i]);
        tangents[i] = glm::normalize(in + out);
        miter[i] = 1.0f / std::max(glm::dot(tangents[i], out), 0.5f);
    }

    // One ring of the swept surface. A cap ring turns the profile's sides by `angle` degrees
    // toward `along`; at 90 degrees both sides meet on the centre line.
    auto ring = [&](Vec2 center, Vec2 along, Vec2 side, float angle, float scale) {
        const float c = angle >= 90.0f ? 0.0f : std::cos(angle * kDegToRad);
        const float s = angle >= 90.0f ? 1.0f : std::sin(angle * kDegToRad);
        const auto base = static_cast<uint32_t>(m.vertices.size());
        for (size_t j = 0; j < pn; ++j) {
            const Vec2 p = profile.points[j], nr = profile.normals[j];
            const Vec2 xy = center + side * (p.x * c * scale) + along * (std::abs(p.x) * s);
            const Vec2 nxy = side * (nr.x * c) + along * (std::abs(nr.x) * s);
            addVertex(m, {xy, p.y}, {nxy, nr.y});
        }
        return base;
    };
    auto sideOf = [](Vec2 t) { return Vec2(-t.y, t.x); };

    std::vector<uint32_t> rings;
    const bool round = cap == Cap::Round && !stroke.closed;
    if (round) {
        for (int k = capSteps; k >= 1; --k) {
            rings.push_back(ring(pts[0], -tangents[0], sideOf(tangents[0]),
                                 90.0f * static_cast<float>(k) / capSteps, 1.0f));
        }
    }
    for (size_t i = 0; i < n; ++i) {
        rings.push_back(ring(pts[i], tangents[i], sideOf(tangents[i]), 0.0f, miter[i]));
    }
    if (round) {
        for (int k = 1; k <= capSteps; ++k) {
            rings.push_back(ring(pts[n - 1], tangents[n - 1], sideOf(tangents[n - 1]),
                                 90.0f * static_cast<float>(k) / capSteps, 1.0f));
        }
    }
    const size_t joins = stroke.closed ? rings.size() : rings.size() - 1;
    for (size_t i = 0; i < joins; ++i) {
        const uint32_t a = rings[i], b = rings[(i + 1) % rings.size()];
        for (uint32_t j = 0; j < pn; ++j) {
            const uint32_t k = (j + 1) % static_cast<uint32_t>(pn);
            addQuad(m, a + j, a + k, b + k, b + j);
        }
    }
    if (cap == Cap::Flat && !stroke.closed) {
        for (int end = 0; end < 2; ++end) {
            const size_t i = end == 0 ? 0 : n - 1;
            const Vec3 normal(end == 0 ? -tangents[i] : tangents[i], 0.0f);
            const uint32_t src = end == 0 ? rings.front() : rings.back();
            const uint32_t center = addVertex(m, Vec3(pts[i], 0.0f), normal);
            const auto base = static_cast<uint32_t>(m.vertices.size());
            for (uint32_t j = 0; j < pn; ++j) addVertex(m, m.vertices[src + j].position, normal);
            for (uint32_t j = 0; j < pn; ++j) {
                const uint32_t k = (j + 1) % static_cast<uint32_t>(pn);
                if (end == 0) {
                    addTriangle(m, center, base + k, base + j);
                } else {
                    addTriangle(m, center, base + j, base + k);
                }
            }
        }
    }
}

MeshData sweepAll(const StrokePath& path, const Profile& profile, Cap cap, Detail detail) {
    MeshData m;
    for (const Stroke& s : path.strokes) sweep(m, s, profile, cap, sweepDetail(detail).capSteps);
    return m;
}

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

namespace {

const Profile& magnetProfile(Detail detail) {
    static const Profile full = roundedRectProfile(0.22f, 0.22f, 0.05f, 3);
    static const Profile coarse = roundedRectProfile(0.22f, 0.22f, 0.05f, 1);
    return detail == Detail::Full ? full : coarse;
}

constexpr float kMagnetX = 0.27f, kMagnetLegEnd = -0.24f, kMagnetTipEnd = -0.45f;

}  // namespace

MeshData makeMagnet(Detail detail) {
    StrokePath p(Vec2(0.0f), detail);
    p.moveTo({-kMagnetX, kMagnetLegEnd}).lineTo({-kMagnetX, 0.1f});
    p.arc({0.0f, 0.1f}, kMagnetX, 180.0f, 0.0f).lineTo({kMagnetX, kMagnetLegEnd});
    return sweepAll(p, magnetProfile(detail), Cap::Flat, detail);
}

MeshData makeMagnetTips(Detail detail) {
    StrokePath p(Vec2(0.0f), detail);
    p.moveTo({-kMagnetX, kMagnetLegEnd}).lineTo({-kMagnetX, kMagnetTipEnd});
    p.moveTo({kMagnetX, kMagnetLegEnd}).lineTo({kMagnetX, kMagnetTipEnd});
    return sweepAll(p, magnetProfile(detail), Cap::Flat, detail);
}

MeshData makeMesh(MeshKind kind, int digit, Detail detail) {
    switch (kind) {
        case MeshKind::Box:
            return makeBox();
        case MeshKind::RoundedBox:
            return makeRoundedBox();
        case MeshKind::Sphere:
            return makeSphere();
        case MeshKind::Cylinder:
            return makeCylinder();
        case MeshKind::Cone:
            return makeCone();
        case MeshKind::Torus:
            return makeTorus();
        case MeshKind::Plane:
            return makePlane();
        case MeshKind::Digit:
            return makeDigit(digit, detail);
        case MeshKind::Ten:
            return makeTen(detail);
        case MeshKind::Diamond:
            return makeDiamond();
        case MeshKind::Magnet:
            return makeMagnet(detail);
        case MeshKind::MagnetTips:
            return makeMagnetTips(detail);
        case MeshKind::Door:
            return makeDoor();
    }
    return {};
}

namespace {

// The glyph's area on a grid, with prefix sums so that the glyph cells inside any box count in
// constant time.
class GlyphCoverage {
  public:
    explicit GlyphCoverage(const StrokePath& path) : sums_((kCells + 1) * (kCells + 1), 0) {
        for (int y = 0; y < kCells; ++y) {
            for (int x = 0; x < kCells; ++x) {
                const Vec2 p = kOrigin + (Vec2(x, y) + 0.5f) * kCell;
                int inside = 0;
                for (const Stroke& s : path.strokes) {
                    const size_t n = s.points.size();
                    for (size_t i = 0; i + 1 < n + (s.closed ? 1 : 0) && !inside; ++i) {
                        const Vec2 a = s.points[i], b = s.points[(i + 1) % n], ab = b - a;
                        const float h =
                            std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
                        if (glm::distance(p, a + ab * h) <= kStrokeWidth * 0.5f) inside = 1;
                    }
                }
                at(x + 1, y + 1) = inside + at(x, y + 1) + at(x + 1, y) - at(x, y);
            }
        }
    }

    // Empty cells inside the box from lo to hi.
    int waste(Vec2 lo, Vec2 hi) const {
        const glm::ivec2 a = glm::clamp(glm::ivec2(glm::floor((lo - kOrigin) / kCell)), 0, kCells);
        const glm::ivec2 b = glm::clamp(glm::ivec2(glm::ceil((hi - kOrigin) / kCell)), 0, kCells);
        const int glyph = at(b.x, b.y) - at(a.x, b.y) - at(b.x, a.y) + at(a.x, a.y);
        return (b.x - a.x) * (b.y - a.y) - glyph;
    }

  private:
    static constexpr int kCells = 160;
    static constexpr float kCell = 0.01f;
    static constexpr Vec2 kOrigin{-0.8f, -0.8f};

    int& at(int x, int y) { return sums_[static_cast<size_t>(y * (kCells + 1) + x)]; }
    int at(int x, int y) const { return sums_[static_cast<size_t>(y * (kCells + 1) + x)]; }

    std::vector<int> sums_;
};

// Boxes around runs of the glyph's centre lines, grown by half the stroke width. Each stroke is
// cut into runs where the boxes hold the least empty area (dynamic programming over the cut
// points), and the boxes are shared out among the strokes the same way.
std::vector<Box> strokeBoxes(const StrokePath& path, size_t maxBoxes) {
    constexpr float kHalf = kStrokeWidth * 0.5f;
    const GlyphCoverage coverage(path);
    struct Plan {
        int waste = 0;
        std::vector<std::pair<Vec2, Vec2>> boxes;
    };
    // plans[s][k]: the best cut of stroke s into k + 1 runs.
    std::vector<std::vector<Plan>> plans;
    for (const Stroke& s : path.strokes) {
        std::vector<Vec2> base;
        const size_t n = s.points.size();
        for (size_t i = 0; i + 1 < n + (s.closed ? 1 : 0); ++i) {
            const Vec2 a = s.points[i], b = s.points[(i + 1) % n];
            const int steps = std::max(1, static_cast<int>(std::ceil(glm::distance(a, b) / 0.03f)));
            for (int k = 0; k < steps; ++k) {
                base.push_back(glm::mix(a, b, static_cast<float>(k) / static_cast<float>(steps)));
            }
        }
        if (!s.closed) base.push_back(s.points.back());
        // A loop may start its first run anywhere; a few starts are tried.
        const size_t starts = s.closed ? 8 : 1;
        std::vector<Plan> best(maxBoxes, Plan{1 << 30, {}});
        for (size_t start = 0; start < starts; ++start) {
            std::vector<Vec2> pts;
            const size_t offset = start * base.size() / starts;
            for (size_t i = 0; i < base.size(); ++i)
                pts.push_back(base[(i + offset) % base.size()]);
            if (s.closed) pts.push_back(pts.front());
            const size_t m = pts.size();
            std::vector<std::vector<int>> cost(m, std::vector<int>(m, 0));
            std::vector<std::vector<std::pair<Vec2, Vec2>>> box(
                m, std::vector<std::pair<Vec2, Vec2>>(m));
            for (size_t i = 0; i < m; ++i) {
                Vec2 lo = pts[i], hi = pts[i];
                for (size_t j = i + 1; j < m; ++j) {
                    lo = glm::min(lo, pts[j]);
                    hi = glm::max(hi, pts[j]);
                    box[i][j] = {lo - kHalf, hi + kHalf};
                    cost[i][j] = coverage.waste(lo - kHalf, hi + kHalf);
                }
            }
            // f[k][j]: least waste covering points 0..j with k + 1 runs; from[k][j]: last cut.
            std::vector<std::vector<int>> f(maxBoxes, std::vector<int>(m, 1 << 30));
            std::vector<std::vector<size_t>> from(maxBoxes, std::vector<size_t>(m, 0));
            for (size_t j = 1; j < m; ++j) f[0][j] = cost[0][j];
            for (size_t k = 1; k < maxBoxes; ++k) {
                for (size_t j = 1; j < m; ++j) {
                    for (size_t i = 1; i < j; ++i) {
                        const int c = f[k - 1][i] + cost[i][j];
                        if (c < f[k][j]) f[k][j] = c, from[k][j] = i;
                    }
                }
            }
            for (size_t k = 0; k < maxBoxes; ++k) {
                if (f[k][m - 1] >= best[k].waste) continue;
                Plan plan{f[k][m - 1], {}};
                size_t j = m - 1;
                for (size_t level = k + 1; level-- > 0;) {
                    const size_t i = level == 0 ? 0 : from[level][j];
                    plan.boxes.push_back(box[i][j]);
                    j = i;
                }
                best[k] = std::move(plan);
            }
        }
        plans.push_back(std::move(best));
    }
    // Share the boxes out: every stroke gets one, and further boxes go where they save most per
    // box. A loop saves nothing from its second box alone (two C halves still span the hole),
    // so steps of several boxes are weighed too.
    std::vector<size_t> extra(plans.size(), 0);
    size_t used = plans.size();
    while (used < maxBoxes) {
        size_t pick = plans.size(), step = 0;
        float gain = 0.0f;
        for (size_t s = 0; s < plans.size(); ++s) {
            for (size_t m = 1; used + m <= maxBoxes && extra[s] + m < maxBoxes; ++m) {
                const float g =
                    static_cast<float>(plans[s][extra[s]].waste - plans[s][extra[s] + m].waste) /
                    static_cast<float>(m);
                if (g > gain) gain = g, pick = s, step = m;
            }
        }
        if (pick == plans.size()) break;
        extra[pick] += step;
        used += step;
    }
    std::vector<Box> boxes;
    for (size_t s = 0; s < plans.size(); ++s) {
        for (const auto& [lo, hi] : plans[s][extra[s]].boxes) {
            boxes.push_back(
                {Vec3((lo + hi) * 0.5f, 0.0f), Vec3((hi - lo) * 0.5f, kDigitDepth * 0.5f)});
        }
    }
    return boxes;
}

constexpr size_t kMaxColliderBoxes = 7;

}  // namespace

std::vector<Box> digitColliderBoxes(int digit) {
    if (digit < 1 || digit > 10) return {};
    // Worked out once per digit: the search takes a few milliseconds.
    static const std::array<std::vector<Box>, 10> cache = [] {
        std::array<std::vector<Box>, 10> all;
        for (int d = 1; d <= 9; ++d) {
            const bool bar = hasTurnBar(d);
            std::vector<Box> boxes = strokeBoxes(digitPath(d), kMaxColliderBoxes - (bar ? 1 : 0));
            if (bar) boxes.push_back(turnBarBox());
            all[static_cast<size_t>(d - 1)] = std::move(boxes);
        }
        // Three boxes for the 1 and four for the 0, so that the 0 keeps its hole.
        std::vector<Box> ten = strokeBoxes(digitPath(1, kTenOne), 3);
        const std::vector<Box> zero = strokeBoxes(digitPath(0, kTenZero), 4);
        ten.insert(ten.end(), zero.begin(), zero.end());
        all[9] = std::move(ten);
        return all;
    }();
    return cache[static_cast<size_t>(digit - 1)];
}

Box meshBounds(const MeshData& mesh) {
    if (mesh.vertices.empty()) return {};
    Vec3 lo = mesh.vertices[0].position, hi = lo;
    for (const Vertex& v : mesh.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

Box transformBox(const Box& box, const Mat4& transform) {
    const Vec3 c(transform * Vec4(box.center, 1.0f));
    const glm::mat3 a(transform);
    const Vec3 e = glm::abs(a[0]) * box.halfExtents.x + glm::abs(a[1]) * box.halfExtents.y +
                   glm::abs(a[2]) * box.halfExtents.z;
    return {c, e};
}

}  // namespace th::gfx
