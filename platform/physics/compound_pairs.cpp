#include "platform/physics/compound_pairs.h"

#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <new>
#include <vector>

namespace th {

namespace {

// Compounds with more children than this go to Bullet's own algorithm.
constexpr int kMaxChildren = 32;
constexpr int kCachedCompoundTag = 0x7448;  // user index of a CachedCompound

struct ChildBox {
    btTransform world;
    btVector3 lo, hi;
};

void place(const btCompoundShape& c, const btTransform& t, int n, ChildBox* out) {
    for (int i = 0; i < n; ++i) {
        out[i].world = t * c.getChildTransform(i);
        c.getChildShape(i)->getAabb(out[i].world, out[i].lo, out[i].hi);
    }
}

// Bullet asks every moving object for its bounding box just before the contact tests, at its
// transform and at its predicted one; the children's boxes found on the way are kept for those
// tests (two sets, one for each transform). Calls at the identity transform (Bullet sizing the
// shape, also in the middle of contact tests) keep only the box they answer.
class CachedCompound final : public btCompoundShape {
  public:
    explicit CachedCompound(int capacity) : btCompoundShape(true, capacity) {
        setUserIndex(kCachedCompoundTag);
    }

    void getAabb(const btTransform& t, btVector3& lo, btVector3& hi) const override {
        const int n = getNumChildShapes();
        if (n == 0) {
            lo = hi = t.getOrigin();
            return;
        }
        std::vector<ChildBox>* boxes = &spare_;
        const bool identity = sameTransform(t, btTransform::getIdentity());
        if (identity && sized_ && sizedRevision_ == getUpdateRevision() && sizedChildren_ == n &&
            sizedLocalLo_ == m_localAabbMin && sizedLocalHi_ == m_localAabbMax) {
            lo = sizedLo_;
            hi = sizedHi_;
            return;
        }
        if (!identity) {
            Kept& k = kept_[next_];
            next_ ^= 1;
            k.at = t;
            boxes = &k.children;
        }
        boxes->resize(static_cast<size_t>(n));
        place(*this, t, n, boxes->data());
        lo = (*boxes)[0].lo;
        hi = (*boxes)[0].hi;
        for (const ChildBox& c : *boxes) {
            lo.setMin(c.lo);
            hi.setMax(c.hi);
        }
        if (identity) {
            sized_ = true;
            sizedRevision_ = getUpdateRevision();
            sizedChildren_ = n;
            sizedLocalLo_ = m_localAabbMin;
            sizedLocalHi_ = m_localAabbMax;
            sizedLo_ = lo;
            sizedHi_ = hi;
        }
    }

    // The children's boxes for transform t, if one of the last two kept calls was for t.
    const ChildBox* children(const btTransform& t) const {
        for (const Kept& k : kept_)
            if (k.children.size() == static_cast<size_t>(getNumChildShapes()) &&
                sameTransform(k.at, t))
                return k.children.data();
        return nullptr;
    }

  private:
    struct Kept {
        std::vector<ChildBox> children;
        btTransform at = btTransform::getIdentity();
    };
    mutable Kept kept_[2];
    mutable std::vector<ChildBox> spare_;
    mutable int next_ = 0;
    // The box at the identity: Bullet sizes the shape (its bounding sphere) for every contact
    // manifold it makes, and a trigger's contact test makes new ones each time. The children's
    // shapes do not change once added, so only adding or removing a child (which bumps the
    // revision) or moving one (which changes Bullet's own box of the children) changes it.
    mutable bool sized_ = false;
    mutable int sizedRevision_ = 0, sizedChildren_ = 0;
    mutable btVector3 sizedLo_, sizedHi_, sizedLocalLo_, sizedLocalHi_;
};

// Into `scratch`: copied from the cache when it has them (a contact test may ask a shape for its
// box again, which rewrites the cache), else computed.
const ChildBox* childBoxes(const btCompoundShape& c, const btTransform& t, int n,
                           ChildBox* scratch) {
    const ChildBox* cached = c.getUserIndex() == kCachedCompoundTag
                                 ? static_cast<const CachedCompound&>(c).children(t)
                                 : nullptr;
    if (cached)
        std::copy(cached, cached + n, scratch);
    else
        place(c, t, n, scratch);
    return scratch;
}

// One child algorithm per pair of children whose bounding boxes overlap, in a table indexed by
// the two child indices. Bullet's general algorithm keeps the same in a hash map walked three
// times per step, with the children's boxes recomputed for every pair of children.
class CompoundPairAlgorithm final : public btCollisionAlgorithm {
  public:
    CompoundPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                          ChildBox (&scratch)[2][kMaxChildren], int n0, int n1)
        : btCollisionAlgorithm(ci),
          scratch_(scratch),
          n0_(n0),
          n1_(n1),
          children_(static_cast<size_t>(n0 * n1)) {}
    ~CompoundPairAlgorithm() override { releaseAll(); }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* out) override {
        const auto* c0 = static_cast<const btCompoundShape*>(w0->getCollisionShape());
        const auto* c1 = static_cast<const btCompoundShape*>(w1->getCollisionShape());
        if (c0->getNumChildShapes() != n0_ || c1->getNumChildShapes() != n1_) {
            // A shape changed under the pair: start over with the new children.
            releaseAll();
            n0_ = std::min(c0->getNumChildShapes(), kMaxChildren);
            n1_ = std::min(c1->getNumChildShapes(), kMaxChildren);
            children_.assign(static_cast<size_t>(n0_ * n1_), Child{});
        }
        if (n0_ == 0 || n1_ == 0) return;
        const ChildBox* b0 = childBoxes(*c0, w0->getWorldTransform(), n0_, scratch_[0]);
        const ChildBox* b1 = childBoxes(*c1, w1->getWorldTransform(), n1_, scratch_[1]);
        // Only children that reach into the other compound's box can touch it; in a heap that
        // is a corner of each piece.
        int near0[kMaxChildren], near1[kMaxChildren];
        const int m0 = reaching(b0, n0_, b1, n1_, near0);
        const int m1 = reaching(b1, n1_, b0, n0_, near1);
        const btCollisionObjectWrapper* keep0 = out->getBody0Wrap();
        const btCollisionObjectWrapper* keep1 = out->getBody1Wrap();
        ++visit_;
        for (int a = 0; a < m0; ++a) {
            const int i = near0[a];
            for (int b = 0; b < m1; ++b) {
                const int j = near1[b];
                if (!TestAabbAgainstAabb2(b0[i].lo, b0[i].hi, b1[j].lo, b1[j].hi)) continue;
                Child& child = children_[static_cast<size_t>(i * n1_ + j)];
                child.visit = visit_;
                btCollisionObjectWrapper child0(w0, c0->getChildShape(i), w0->getCollisionObject(),
                                                b0[i].world, -1, i);
                btCollisionObjectWrapper child1(w1, c1->getChildShape(j), w1->getCollisionObject(),
                                                b1[j].world, -1, j);
                if (!child.algorithm)
                    child.algorithm = m_dispatcher->findAlgorithm(&child0, &child1, nullptr,
                                                                  BT_CONTACT_POINT_ALGORITHMS);
                out->setBody0Wrap(&child0);
                out->setBody1Wrap(&child1);
                out->setShapeIdentifiersA(-1, i);
                out->setShapeIdentifiersB(-1, j);
                child.algorithm->processCollision(&child0, &child1, info, out);
            }
        }
        out->setBody0Wrap(keep0);
        out->setBody1Wrap(keep1);
        // Pairs of children apart now lose their contacts.
        for (Child& child : children_)
            if (child.visit != visit_) release(child.algorithm);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        for (Child& child : children_)
            if (child.algorithm) child.algorithm->getAllContactManifolds(manifolds);
    }

  private:
    struct Child {
        btCollisionAlgorithm* algorithm = nullptr;
        unsigned visit = 0;  // the last processCollision that found the two children touching
    };

    // The children in `boxes` that overlap the union of `other`, into `out`.
    static int reaching(const ChildBox* boxes, int n, const ChildBox* other, int m, int* out) {
        btVector3 lo = other[0].lo, hi = other[0].hi;
        for (int j = 1; j < m; ++j) {
            lo.setMin(other[j].lo);
            hi.setMax(other[j].hi);
        }
        int count = 0;
        for (int i = 0; i < n; ++i)
            if (TestAabbAgainstAabb2(boxes[i].lo, boxes[i].hi, lo, hi)) out[count++] = i;
        return count;
    }
    void release(btCollisionAlgorithm*& a) {
        if (!a) return;
        a->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(a);
        a = nullptr;
    }
    void releaseAll() {
        for (Child& child : children_) release(child.algorithm);
    }

    ChildBox (&scratch_)[2][kMaxChildren];  // shared: a world steps on one thread
    int n0_, n1_;
    unsigned visit_ = 0;
    std::vector<Child> children_;
};

// The dispatcher's pool holds blocks the size of Bullet's largest algorithm.
static_assert(sizeof(CompoundPairAlgorithm) <= sizeof(btCompoundCompoundCollisionAlgorithm));

}  // namespace

bool sameTransform(const btTransform& a, const btTransform& b) {
    const btMatrix3x3 &m = a.getBasis(), &n = b.getBasis();
    for (int r = 0; r < 3; ++r)
        if (m[r].x() != n[r].x() || m[r].y() != n[r].y() || m[r].z() != n[r].z()) return false;
    return a.getOrigin().x() == b.getOrigin().x() && a.getOrigin().y() == b.getOrigin().y() &&
           a.getOrigin().z() == b.getOrigin().z();
}

std::unique_ptr<btCompoundShape> makeCompound(int childCapacity) {
    return std::make_unique<CachedCompound>(childCapacity);
}

struct CompoundPairs::Create final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* fallback = nullptr;
    ChildBox scratch[2][kMaxChildren];

    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
        const int n0 =
            static_cast<const btCompoundShape*>(w0->getCollisionShape())->getNumChildShapes();
        const int n1 =
            static_cast<const btCompoundShape*>(w1->getCollisionShape())->getNumChildShapes();
        if (n0 > kMaxChildren || n1 > kMaxChildren)
            return fallback->CreateCollisionAlgorithm(ci, w0, w1);
        void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CompoundPairAlgorithm));
        return new (memory) CompoundPairAlgorithm(ci, scratch, n0, n1);
    }
};

CompoundPairs::CompoundPairs(btCollisionDispatcher& dispatcher,
                             btCollisionConfiguration& configuration)
    : create_(std::make_unique<Create>()) {
    create_->fallback = configuration.getCollisionAlgorithmCreateFunc(COMPOUND_SHAPE_PROXYTYPE,
                                                                      COMPOUND_SHAPE_PROXYTYPE);
    dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE,
                                           create_.get());
}

CompoundPairs::~CompoundPairs() = default;

}  // namespace th
