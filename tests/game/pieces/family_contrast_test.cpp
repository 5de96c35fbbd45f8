// One piece of every family lying at the back of the heap on the game scene's floor, drawn
// through the game camera and seen with normal vision and with each dichromacy: every two
// families and each family and the floor stay apart in colour, and each pattern shows. Skips
// without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/pieces/drag_velocity.h"
#include "platform/visual/mesh_renderer.h"
#include "tests/game/pieces/colour_vision.h"
#include "tests/game/pieces/screen_fixture.h"

namespace th::test {
namespace {

constexpr int kFamilies = 5;
// The least CIEDE2000 difference of the mean colours: about what tells two game colours apart
// at a glance, not merely side by side.
constexpr double kMinFamilyDelta = 12.0;
constexpr double kMinFloorDelta = 15.0;
// The least lightness spread (L*, 10th to 90th percentile) over a patterned piece's face.
constexpr double kMinPatternContrast = 12.0;

TEST(ColourVision, Ciede2000MatchesPublishedPairs) {
    // Sharma, Wu and Dalal's test data, pairs 1, 7 and 17.
    EXPECT_NEAR(deltaE2000({50, 2.6772, -79.7751}, {50, 0, -82.7485}), 2.0425, 1e-4);
    EXPECT_NEAR(deltaE2000({50, 0, 0}, {50, -1, 2}), 2.3669, 1e-4);
    EXPECT_NEAR(deltaE2000({50, 2.5, 0}, {73, 25, -18}), 27.1492, 1e-4);
}

class FamilyContrast : public GameOnScreen {
  protected:
    Rgb pixel(const std::vector<uint8_t>& rgba, int x, int y) const {
        const uint8_t* c = &rgba[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
        return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0};
    }
};

TEST_F(FamilyContrast, FamiliesAndFloorStayApartForEveryVision) {
    // The 8 has the most face; the back row is where the heap is smallest on the screen.
    std::vector<ObjectRef> pieces;
    std::vector<Vec2> centres;
    for (int f = 1; f <= kFamilies; ++f) {
        const ObjectRef original = scene_.w.scene().findByPath("Piece" + std::to_string(f) + "_8");
        ASSERT_TRUE(original);
        const Vec3 at(-3.3f + 6.6f * float(f - 1) / (kFamilies - 1), 0.3f, 6.0f);
        pieces.push_back(scene_.w.scene().instantiate(
            original, at, eulerToQuat(original->get<DragVelocity>()->dragRotation)));
        centres.push_back(scene_.screenOf(at));
    }
    const std::vector<uint8_t> with = draw();
    for (const ObjectRef& p : pieces) p->setActive(false);
    const std::vector<uint8_t> without = draw();

    // A piece's own pixels: changed by drawing it, and not merely shaded floor (a shadow keeps
    // the floor's hue).
    const Vec2 floorAt = scene_.screenOf(Vec3(0.0f, 0.0f, 3.5f));
    const Rgb floor = pixel(without, int(floorAt.x), int(floorAt.y));
    auto isPiece = [&](int x, int y) {
        const Rgb a = pixel(with, x, y), b = pixel(without, x, y);
        if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.08) return false;
        const Lab la = toLab(a), lf = toLab(floor);
        return std::hypot(la.a - lf.a, la.b - lf.b) > 10.0;
    };
    std::vector<std::vector<Rgb>> seen(kFamilies);
    const int half = 48;
    for (int f = 0; f < kFamilies; ++f)
        for (int y = int(centres[f].y) - half; y <= int(centres[f].y) + half; ++y)
            for (int x = int(centres[f].x) - half; x <= int(centres[f].x) + half; ++x)
                if (x >= 0 && y >= 0 && x < kWidth && y < kHeight && isPiece(x, y))
                    seen[f].push_back(pixel(with, x, y));
    for (int f = 0; f < kFamilies; ++f) ASSERT_GT(seen[f].size(), 300u) << "family " << f + 1;

    const Vision visions[] = {Vision::Normal, Vision::Protanopia, Vision::Deuteranopia,
                              Vision::Tritanopia};
    const char* names[] = {"normal", "protanopia", "deuteranopia", "tritanopia"};
    for (int v = 0; v < 4; ++v) {
        std::vector<Lab> means;
        for (int f = 0; f < kFamilies; ++f) {
            Rgb sum;
            for (const Rgb& c : seen[f]) {
                const Rgb s = simulate(c, visions[v]);
                sum = {sum.r + s.r, sum.g + s.g, sum.b + s.b};
            }
            const double n = double(seen[f].size());
            means.push_back(toLab({sum.r / n, sum.g / n, sum.b / n}));
        }
        const Lab floorLab = toLab(simulate(floor, visions[v]));
        for (int f = 0; f < kFamilies; ++f) {
            EXPECT_GE(deltaE2000(means[f], floorLab), kMinFloorDelta)
                << names[v] << ": family " << f + 1 << " and the floor";
            for (int g = f + 1; g < kFamilies; ++g)
                EXPECT_GE(deltaE2000(means[f], means[g]), kMinFamilyDelta)
                    << names[v] << ": families " << f + 1 << " and " << g + 1;
        }
    }

    for (int f = 0; f < kFamilies; ++f) {
        const auto* look = pieces[f]->get<MeshRenderer>();
        if (look->pattern == SurfacePattern::Plain) continue;
        std::vector<double> lightness;
        for (const Rgb& c : seen[f]) lightness.push_back(toLab(c).L);
        std::sort(lightness.begin(), lightness.end());
        const double spread =
            lightness[lightness.size() * 9 / 10] - lightness[lightness.size() / 10];
        EXPECT_GE(spread, kMinPatternContrast) << "family " << f + 1 << "'s pattern";
    }
}

}  // namespace
}  // namespace th::test
