// One piece of every family lying at the back of the heap on the game scene's floor, drawn
// through the game camera and seen with normal vision and with each dichromacy: every two
// families stay apart in colour or, where the colours come close, in outline (a tile against a
// digit), each family stays apart from the floor in colour, and each pattern shows. Skips without
// a display.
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

constexpr int kFamilies = 6;
// The least CIEDE2000 difference of the mean colours: about what tells two game colours apart
// at a glance, not merely side by side.
constexpr double kMinFamilyDelta = 12.0;
constexpr double kMinFloorDelta = 15.0;
// The least lightness spread (L*, 10th to 90th percentile) over a patterned piece's face.
constexpr double kMinPatternContrast = 12.0;
// Or, where the mean colours come close, the least mean CIEDE2000 difference of two families'
// pieces lying on the same spot, pixel by pixel: a piece of another outline, or with a digit of
// another colour, is told apart by that.
constexpr double kMinPictureDelta = 20.0;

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
    // The 8 has the most face; the back of the heap is where it is smallest on the screen. Each
    // family is drawn alone on the same spot, so that colours and outlines are compared alike.
    const Vec3 at(0.0f, 0.3f, 6.0f);
    const Vec2 centre = scene_.screenOf(at);
    const std::vector<uint8_t> without = draw();
    std::vector<std::vector<uint8_t>> with;
    std::vector<ObjectRef> pieces;
    for (int f = 1; f <= kFamilies; ++f) {
        const ObjectRef original = scene_.w.scene().findByPath("Piece" + std::to_string(f) + "_8");
        ASSERT_TRUE(original) << "family " << f;
        pieces.push_back(scene_.w.scene().instantiate(
            original, at, eulerToQuat(original->get<DragVelocity>()->dragRotation)));
        with.push_back(draw());
        pieces.back()->setActive(false);
    }

    // A piece's own pixels: changed by drawing it, and not merely shaded floor (a shadow keeps
    // the floor's hue).
    const Vec2 floorAt = scene_.screenOf(Vec3(0.0f, 0.0f, 3.5f));
    const Rgb floor = pixel(without, int(floorAt.x), int(floorAt.y));
    auto isPiece = [&](const std::vector<uint8_t>& image, int x, int y) {
        const Rgb a = pixel(image, x, y), b = pixel(without, x, y);
        if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.08) return false;
        const Lab la = toLab(a), lf = toLab(floor);
        return std::hypot(la.a - lf.a, la.b - lf.b) > 10.0;
    };
    std::vector<std::vector<Rgb>> seen(kFamilies);
    std::vector<std::vector<bool>> outline(kFamilies);
    const int half = 64;
    for (int f = 0; f < kFamilies; ++f)
        for (int y = int(centre.y) - half; y <= int(centre.y) + half; ++y)
            for (int x = int(centre.x) - half; x <= int(centre.x) + half; ++x) {
                const bool inside =
                    x >= 0 && y >= 0 && x < kWidth && y < kHeight && isPiece(with[size_t(f)], x, y);
                outline[size_t(f)].push_back(inside);
                if (inside) seen[size_t(f)].push_back(pixel(with[size_t(f)], x, y));
            }
    for (int f = 0; f < kFamilies; ++f) ASSERT_GT(seen[f].size(), 300u) << "family " << f + 1;
    // Two pieces on the same spot compared pixel by pixel wherever either shows (against the
    // floor where only one does): what tells them apart when their mean colours come close, an
    // outline, a digit of another colour or a pattern.
    auto pictureDelta = [&](int f, int g, Vision v) {
        double sum = 0;
        size_t n = 0;
        for (int y = int(centre.y) - half; y <= int(centre.y) + half; ++y)
            for (int x = int(centre.x) - half; x <= int(centre.x) + half; ++x) {
                const size_t i = size_t(y - int(centre.y) + half) * size_t(2 * half + 1) +
                                 size_t(x - int(centre.x) + half);
                if (!outline[size_t(f)][i] && !outline[size_t(g)][i]) continue;
                sum += deltaE2000(toLab(simulate(pixel(with[size_t(f)], x, y), v)),
                                  toLab(simulate(pixel(with[size_t(g)], x, y), v)));
                ++n;
            }
        return sum / double(n);
    };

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
            for (int g = f + 1; g < kFamilies; ++g) {
                const double mean = deltaE2000(means[f], means[g]);
                const double picture = pictureDelta(f, g, visions[v]);
                EXPECT_TRUE(mean >= kMinFamilyDelta || picture >= kMinPictureDelta)
                    << names[v] << ": families " << f + 1 << " and " << g + 1 << ": " << mean
                    << " apart in mean colour, " << picture << " pixel by pixel";
            }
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
