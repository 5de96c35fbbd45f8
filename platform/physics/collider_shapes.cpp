/*
 * Turns a collider's authored shape into Bullet leaves inside a compound shape. keyOf() records
 * the values a shape is built from, and matches() tells whether that record still fits the
 * collider, its scale and its offset. addLeaves() builds from the record: it checks the values,
 * applies the scale, and for compound colliders first asks Partitions for boxes that do not
 * overlap. Partitions remembers the results of repartition(), which is costly, under the exact box
 * values.
 */
#include "platform/physics/collider_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace th::physics_detail {

namespace {

// The most margin a box gets; thin boxes get less.
constexpr float kBoxMargin = 0.04f;
// Least half extent or radius of a leaf, so that a size or scale of 0 still gives a shape with
// some thickness.
constexpr float kMinExtent = 1e-4f;

// The four-iterator form also compares the lengths. Order counts: the same boxes listed
// differently are not the same.
bool sameBoxes(const std::vector<ColliderBox>& a, const std::vector<ColliderBox>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ColliderBox& x, const ColliderBox& y) {
                          return x.center == y.center && x.size == y.size;
                      });
}

// The same volume as boxes that do not overlap, as few as a greedy sweep finds. The boxes' faces
// cut space into a grid; covered cells are joined into runs, the runs into slabs, the slabs into
// blocks, trying each order of the axes. Overlapping leaves would report one touch twice, and
// most seven-segment digits come out in fewer boxes than they are drawn with.
std::vector<ColliderBox> repartition(const std::vector<ColliderBox>& boxes) {
    // Tolerance in the collider's local units, used alike for flat boxes, for merging cuts and for
    // finding cells, so that the three agree.
    constexpr float eps = 1e-5f;
    constexpr size_t kMaxCells = 4096;  // beyond that (unusual authoring) the boxes stay as given
    std::array<std::vector<float>, 3> cuts;
    for (const ColliderBox& b : boxes) {
        if (glm::any(glm::lessThanEqual(b.size, Vec3(eps)))) return boxes;  // flat: no cells
        for (int a = 0; a < 3; ++a) {
            cuts[a].push_back(b.center[a] - b.size[a] * 0.5f);
            cuts[a].push_back(b.center[a] + b.size[a] * 0.5f);
        }
    }
    std::array<int, 3> n{};
    for (int a = 0; a < 3; ++a) {
        // Faces within eps of a kept cut merge into it, so boxes that touch except for rounding
        // share one cut instead of leaving a sliver of a cell between them.
        std::sort(cuts[a].begin(), cuts[a].end());
        cuts[a].erase(std::unique(cuts[a].begin(), cuts[a].end(),
                                  [&](float x, float y) { return y - x <= eps; }),
                      cuts[a].end());
        n[a] = static_cast<int>(cuts[a].size()) - 1;
    }
    // An empty list has no cuts, which makes each n -1, and leaves here too. The product is taken
    // in size_t, so that large counts do not overflow int before the comparison.
    if (n[0] < 1 || n[1] < 1 || n[2] < 1 ||
        static_cast<size_t>(n[0]) * static_cast<size_t>(n[1]) * static_cast<size_t>(n[2]) >
            kMaxCells)
        return boxes;
    // Index of a cell, x running fastest: in a 3 x 2 x 1 grid, cell (1, 1, 0) is (0 * 2 + 1) * 3 +
    // 1 = 4.
    auto at = [&](const std::array<int, 3>& c) { return (c[2] * n[1] + c[1]) * n[0] + c[0]; };
    std::vector<char> covered(static_cast<size_t>(n[0] * n[1] * n[2]), 0);
    for (const ColliderBox& b : boxes) {
        std::array<int, 3> from{}, to{};
        for (int a = 0; a < 3; ++a) {
            const float lo = b.center[a] - b.size[a] * 0.5f, hi = b.center[a] + b.size[a] * 0.5f;
            // Finds the half-open range of cells the box covers on this axis. With cuts 0, 1, 2, 3
            // a box from 1 to 3 gives from = 1 and to = 3, cells 1 and 2. The eps is needed
            // because the box's own face may have been merged into a cut slightly beside it.
            from[a] = to[a] = 0;
            while (from[a] < n[a] && cuts[a][from[a] + 1] <= lo + eps) ++from[a];
            to[a] = from[a];
            while (to[a] < n[a] && cuts[a][to[a]] < hi - eps) ++to[a];
        }
        std::array<int, 3> c{};
        for (c[2] = from[2]; c[2] < to[2]; ++c[2])
            for (c[1] = from[1]; c[1] < to[1]; ++c[1])
                for (c[0] = from[0]; c[0] < to[0]; ++c[0]) covered[at(c)] = 1;
    }
    std::vector<ColliderBox> best;
    // Must start sorted: next_permutation then visits all six orders before it returns false. The
    // order matters: a T of a three-cell bar over a one-cell stem takes three boxes sweeping x
    // then y, as the stem claims the bar's middle, but two sweeping y then x.
    std::array<int, 3> order{0, 1, 2};  // order[0] is swept first
    do {
        std::vector<char> free = covered;
        std::vector<ColliderBox> out;
        // Whether every cell of [lo, hi) is covered and not yet taken.
        auto open = [&](std::array<int, 3> lo, const std::array<int, 3>& hi) {
            std::array<int, 3> c{};
            for (c[2] = lo[2]; c[2] < hi[2]; ++c[2])
                for (c[1] = lo[1]; c[1] < hi[1]; ++c[1])
                    for (c[0] = lo[0]; c[0] < hi[0]; ++c[0])
                        if (!free[at(c)]) return false;
            return true;
        };
        std::array<int, 3> c{};
        for (c[order[2]] = 0; c[order[2]] < n[order[2]]; ++c[order[2]])
            for (c[order[1]] = 0; c[order[1]] < n[order[1]]; ++c[order[1]])
                for (c[order[0]] = 0; c[order[0]] < n[order[0]]; ++c[order[0]]) {
                    if (!free[at(c)]) continue;
                    std::array<int, 3> hi{c[0] + 1, c[1] + 1, c[2] + 1};
                    // Grows the block as far as it goes along one axis before trying the next.
                    // Only the layer about to be added is tested, as the cells inside are known to
                    // be open.
                    for (int k = 0; k < 3; ++k) {
                        const int a = order[k];
                        while (hi[a] < n[a]) {
                            std::array<int, 3> lo = c, next = hi;
                            lo[a] = hi[a];
                            next[a] = hi[a] + 1;
                            if (!open(lo, next)) break;
                            ++hi[a];
                        }
                    }
                    // Taking the cells at once is what keeps later blocks of this order from
                    // overlapping this one.
                    std::array<int, 3> t{};
                    for (t[2] = c[2]; t[2] < hi[2]; ++t[2])
                        for (t[1] = c[1]; t[1] < hi[1]; ++t[1])
                            for (t[0] = c[0]; t[0] < hi[0]; ++t[0]) free[at(t)] = 0;
                    const Vec3 lo(cuts[0][c[0]], cuts[1][c[1]], cuts[2][c[2]]);
                    const Vec3 up(cuts[0][hi[0]], cuts[1][hi[1]], cuts[2][hi[2]]);
                    out.push_back({(lo + up) * 0.5f, up - lo});
                }
        // On a tie the earlier order stays, so the same input gives the same boxes.
        if (best.empty() || out.size() < best.size()) best = std::move(out);
    } while (std::next_permutation(order.begin(), order.end()));
    return best;
}

}  // namespace

// Authored values must be equal exactly, while scale and offset, which come out of transform
// arithmetic, may differ by rounding. Whatever else shapes the leaves must be added both here and
// in keyOf(), or its edits go unnoticed.
bool matches(const ShapeKey& k, const Collider& c, Vec3 scale, const Placement& offset) {
    return k.shape == c.shape && k.center == c.center && k.size == c.size && k.radius == c.radius &&
           sameBoxes(k.boxes, c.boxes) && nearlyEqual(k.scale, scale) &&
           nearlyEqual(k.offset, offset);
}

ShapeKey keyOf(const Collider& c, Vec3 scale, const Placement& offset) {
    return {c.shape, c.center, c.size, c.radius, c.boxes, scale, offset};
}

// The key is six floats per box, in list order. Use the returned reference before calling again,
// since a later miss may empty the cache.
const std::vector<ColliderBox>& Partitions::of(const std::vector<ColliderBox>& boxes) {
    std::vector<float> key;
    key.reserve(boxes.size() * 6);
    for (const ColliderBox& b : boxes)
        key.insert(key.end(), {b.center.x, b.center.y, b.center.z, b.size.x, b.size.y, b.size.z});
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    if (cache_.size() >= kMaxEntries) cache_.clear();  // boxes that keep changing
    return cache_.emplace(std::move(key), repartition(boxes)).first->second;
}

// Adds the leaves to `into` and returns the problems joined by "; ", or an empty string. A bad box
// costs only itself; the others are still built. Bullet's compound holds plain pointers to its
// children, so `owned` has to outlive its use of them.
std::string addLeaves(const ShapeKey& k, void* tag, btCompoundShape& into, Leaves& owned,
                      Partitions& partitions) {
    std::string problems;
    auto problem = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
    const btTransform offset = toBt(k.offset);
    auto add = [&](std::unique_ptr<btCollisionShape> shape, Vec3 center) {
        shape->setUserPointer(tag);
        // The centre is scaled before the offset is applied, because the offset is a placement
        // without scale: a centre of (1, 0, 0) at scale 2 lies 2 units along the offset's x axis.
        into.addChildShape(
            offset * btTransform(btQuaternion::getIdentity(), toBt(center * k.scale)), shape.get());
        owned.push_back(std::move(shape));
    };
    // Checks one authored box; `prefix` names its fields: "" for a Box collider, "boxes[i]." for
    // a compound's box.
    auto valid = [&](ColliderBox& b, const std::string& prefix) {
        if (!finite(b.center) || !finite(b.size)) {
            problem(prefix +
                    (finite(b.center) ? "size " + str(b.size) : "center " + str(b.center)) +
                    " is not finite; that box is left out");
            return false;
        }
        if (b.size.x < 0 || b.size.y < 0 || b.size.z < 0) {
            problem(prefix + "size " + str(b.size) +
                    " must not be negative; using its absolute value");
            // Changes the caller's copy; the key keeps the authored value and so still matches the
            // collider.
            b.size = glm::abs(b.size);
        }
        return true;
    };
    auto box = [&](const ColliderBox& b) {
        // The absolute value serves mirrored scales. Size (1, 2, 0) at scale (-2, 1, 1) gives half
        // extents (1, 1, 0.0001), and the margin below becomes 0.00005.
        const Vec3 half = glm::max(glm::abs(b.size * k.scale) * 0.5f, Vec3(kMinExtent));
        auto shape = std::make_unique<btBoxShape>(toBt(half));
        // Bullet keeps the margin inside the box; it must stay below the thinnest half extent.
        shape->setMargin(std::min(kBoxMargin, 0.5f * std::min({half.x, half.y, half.z})));
        add(std::move(shape), b.center);
    };
    switch (k.shape) {
        case ColliderShape::Box:
            if (ColliderBox b{k.center, k.size}; valid(b, "")) box(b);
            break;
        case ColliderShape::Sphere: {
            if (!finite(k.center) || !std::isfinite(k.radius)) {
                problem("center " + str(k.center) + " or radius " + std::to_string(k.radius) +
                        " is not finite; no shape");
                break;
            }
            if (k.radius < 0)
                problem("radius " + std::to_string(k.radius) + " must not be negative");
            const Vec3 s = glm::abs(k.scale);
            // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1,
            // 3, 2) gives 1.5. A negative radius, reported above, is used by its absolute value.
            const float r = std::max(std::abs(k.radius) * std::max({s.x, s.y, s.z}), kMinExtent);
            add(std::make_unique<btSphereShape>(r), k.center);
            break;
        }
        case ColliderShape::Compound: {
            if (k.boxes.empty()) problem("shape is Compound but boxes is empty; no shape");
            std::vector<ColliderBox> boxes;
            // The index is that of the authored list, so a message names the right box even after
            // others were left out.
            for (size_t i = 0; i < k.boxes.size(); ++i)
                if (ColliderBox b = k.boxes[i]; valid(b, "boxes[" + std::to_string(i) + "]."))
                    boxes.push_back(b);
            // Partitioned before scaling, so colliders with the same boxes share one cache entry
            // whatever their scale. The check above also keeps NaN out of the cache's keys.
            for (const ColliderBox& b : partitions.of(boxes)) box(b);
            break;
        }
        // Reached when the enum holds a number outside its names; no leaf is added.
        default:
            problem("shape " + std::to_string(static_cast<int>(k.shape)) +
                    " is not one of Box, Sphere, Compound; no shape");
            break;
    }
    return problems;
}

}  // namespace th::physics_detail
