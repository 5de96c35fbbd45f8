#include "platform/physics/compound_pairs.h"

#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletCollisionCommon.h>

#include <new>
#include <vector>

namespace th {

namespace {

// Compounds with more children than this go to Bullet's own algorithm.
constexpr int kMaxChildren = 32;

// Children's world transforms and bounding boxes, recomputed for each pair; one set serves every
// algorithm, since a world steps on one thread.
struct Scratch {
    btTransform world[2][kMaxChildren];
    btVector3 lo[2][kMaxChildren], hi[2][kMaxChildren];
};

// One child algorithm per pair of children whose bounding boxes overlap, in a table indexed by
// the two child indices. Bullet's general algorithm keeps the same in a hash map walked three
// times per step, with the children's transforms recomputed for every pair of children.
class CompoundPairAlgorithm final : public btCollisionAlgorithm {
public:
    CompoundPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, Scratch& scratch, int n0, int n1)
        : btCollisionAlgorithm(ci), scratch_(scratch), n0_(n0), n1_(n1),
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
        place(0, *c0, w0->getWorldTransform(), n0_);
        place(1, *c1, w1->getWorldTransform(), n1_);
        // Only children that reach into the other compound's box can touch it; in a heap that
        // is a corner of each piece.
        int near0[kMaxChildren], near1[kMaxChildren];
        const int m0 = reaching(0, n0_, 1, n1_, near0);
        const int m1 = reaching(1, n1_, 0, n0_, near1);
        const btCollisionObjectWrapper* keep0 = out->getBody0Wrap();
        const btCollisionObjectWrapper* keep1 = out->getBody1Wrap();
        ++visit_;
        for (int a = 0; a < m0; ++a) {
            const int i = near0[a];
            for (int b = 0; b < m1; ++b) {
                const int j = near1[b];
                if (!TestAabbAgainstAabb2(scratch_.lo[0][i], scratch_.hi[0][i], scratch_.lo[1][j],
                                          scratch_.hi[1][j]))
                    continue;
                Child& child = children_[static_cast<size_t>(i * n1_ + j)];
                child.visit = visit_;
                btCollisionObjectWrapper child0(w0, c0->getChildShape(i), w0->getCollisionObject(),
                                                scratch_.world[0][i], -1, i);
                btCollisionObjectWrapper child1(w1, c1->getChildShape(j), w1->getCollisionObject(),
                                                scratch_.world[1][j], -1, j);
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
        // Pairs of children apart now lose their contacts.
        for (Child& child : children_)
            if (child.visit != visit_) release(child.algorithm);
        out->setBody0Wrap(keep0);
        out->setBody1Wrap(keep1);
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
    void place(int side, const btCompoundShape& c, const btTransform& t, int n) {
        for (int i = 0; i < n; ++i) {
            scratch_.world[side][i] = t * c.getChildTransform(i);
            c.getChildShape(i)->getAabb(scratch_.world[side][i], scratch_.lo[side][i], scratch_.hi[side][i]);
        }
    }
    void release(btCollisionAlgorithm*& a) {
        if (!a) return;
        a->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(a);
        a = nullptr;
    }
    // The children of `side` whose boxes overlap the union of the other side's, into `out`.
    int reaching(int side, int n, int other, int m, int* out) const {
        btVector3 lo = scratch_.lo[other][0], hi = scratch_.hi[other][0];
        for (int j = 1; j < m; ++j) {
            lo.setMin(scratch_.lo[other][j]);
            hi.setMax(scratch_.hi[other][j]);
        }
        int count = 0;
        for (int i = 0; i < n; ++i)
            if (TestAabbAgainstAabb2(scratch_.lo[side][i], scratch_.hi[side][i], lo, hi)) out[count++] = i;
        return count;
    }
    void releaseAll() {
        for (Child& child : children_) release(child.algorithm);
    }

    struct Child {
        btCollisionAlgorithm* algorithm = nullptr;
        unsigned visit = 0;  // the last processCollision that found the two children touching
    };
    Scratch& scratch_;
    int n0_, n1_;
    unsigned visit_ = 0;
    std::vector<Child> children_;
};

// The dispatcher's pool holds blocks the size of Bullet's largest algorithm.
static_assert(sizeof(CompoundPairAlgorithm) <= sizeof(btCompoundCompoundCollisionAlgorithm));

}  // namespace

struct CompoundPairs::Create final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* fallback = nullptr;
    Scratch scratch;

    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
        const int n0 = static_cast<const btCompoundShape*>(w0->getCollisionShape())->getNumChildShapes();
        const int n1 = static_cast<const btCompoundShape*>(w1->getCollisionShape())->getNumChildShapes();
        if (n0 > kMaxChildren || n1 > kMaxChildren) return fallback->CreateCollisionAlgorithm(ci, w0, w1);
        void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CompoundPairAlgorithm));
        return new (memory) CompoundPairAlgorithm(ci, scratch, n0, n1);
    }
};

CompoundPairs::CompoundPairs(btCollisionDispatcher& dispatcher, btCollisionConfiguration& configuration)
    : create_(std::make_unique<Create>()) {
    create_->fallback = configuration.getCollisionAlgorithmCreateFunc(COMPOUND_SHAPE_PROXYTYPE,
                                                                      COMPOUND_SHAPE_PROXYTYPE);
    dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, create_.get());
}

CompoundPairs::~CompoundPairs() = default;

}  // namespace th
