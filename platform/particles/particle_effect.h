// A particle effect: camera-facing quads emitted from its object, simulated in world space in the
// frame loop (update()) with no renderer involved, and drawn by the renderer in one call per
// effect.
//
// One cycle lasts `duration` seconds: it opens with `burstCount` particles and emits `rate` per
// second until it ends; a looping effect starts the next cycle, a one-shot one stops emitting and
// is done once its last particle dies. Each particle flies off in a direction drawn from `shape`
// (around the object's up axis), slows by `drag`, falls by `gravity`, and over its lifetime goes
// from startSize to endSize and from startColor to endColor.
//
// Activating the object (again) restarts the effect when playOnEnable is set; deactivating it
// stops it and clears its particles, so a pooled instance plays afresh on every spawn. Every play
// seeds the effect's own random from one draw of the world's Random, so a run repeats.
// Particles live in a buffer of `capacity`, taken at the first play: emissions beyond it are
// dropped, and frames allocate nothing.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/scene/scene.h"

namespace th {

// Where particles fly off to, around the object's local up (+y).
enum class EmitShape {
    Cone,    // within `angle` degrees of up
    Sphere,  // any direction
    Ring,    // outward in the object's x-z plane, tilted up to `angle` degrees
};
std::vector<std::string> enumNames(EmitShape);

enum class ParticleBlend { Additive, Alpha };
std::vector<std::string> enumNames(ParticleBlend);

struct Particle {
    Vec3 position{0.0f};  // world
    Vec3 velocity{0.0f};  // world units per second
    float age = 0.0f;     // seconds
    float lifetime = 1.0f;
    float sizeScale = 1.0f;  // this particle's share of the authored size
};

class ParticleEffect : public ComponentOf<ParticleEffect> {
  public:
    static constexpr int kMaxCapacity = 4096;

    bool playOnEnable = true;
    bool looping = false;
    float duration = 1.0f;  // seconds per cycle
    int burstCount = 20;    // at the start of each cycle
    float rate = 0.0f;      // particles per second during a cycle
    int capacity = 64;      // live particles at most, 1 to kMaxCapacity

    EmitShape shape = EmitShape::Cone;
    float angle = 25.0f;        // degrees
    float radius = 0.0f;        // particles start this far out along their direction
    Vec2 speed{1.0f, 2.0f};     // start speed range, world units per second
    Vec2 lifetime{0.8f, 1.2f};  // seconds, range
    Vec3 gravity{0.0f};         // world units per second squared
    float drag = 0.0f;          // share of the speed lost per second (exponential)

    float startSize = 0.2f;  // world units, the quad's side
    float endSize = 0.0f;
    float sizeVariation = 0.0f;  // 0..1: each particle's size is scaled by 1 - up to this
    Vec4 startColor{1.0f};       // sRGB, straight alpha
    Vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    ParticleBlend blend = ParticleBlend::Additive;
    float stretch = 0.0f;  // seconds: a quad is drawn this much of its velocity longer (streaks)

    // Starts a new cycle from no particles (restarts a playing effect).
    void play();
    // Stops emitting; live particles fly on until they die.
    void stop();
    // Stops and removes every particle at once.
    void clear();

    bool emitting() const { return run_.emitting; }
    // Emitting, or particles still alive.
    bool alive() const { return run_.emitting || !run_.particles.empty(); }
    std::span<const Particle> particles() const { return run_.particles; }
    size_t liveCount() const { return run_.particles.size(); }

    // Size and colour of a particle at its age.
    float sizeOf(const Particle& p) const;
    Vec4 colorOf(const Particle& p) const;

    void start() override;
    void update() override;
    void onEnable() override;
    void onDisable() override;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<ParticleEffect>& t);

  private:
    // What a play has made of the effect. A copy (a template's instance) starts without any.
    struct Run {
        std::vector<Particle> particles;
        Random random;
        double cycleTime = 0.0;  // double: a sum of many frames must reach the cycle's end
        int emittedByRate = 0;   // in this cycle
        bool emitting = false;
        bool played = false;  // since the component came into the scene
        Run() = default;
        Run(const Run&) {}
        Run& operator=(const Run&) = delete;
    };

    // Replaces authored values that cannot be simulated by the nearest that can, with a log line.
    void checkFields();
    void emit(int count);
    Vec3 direction();

    Run run_;
};

}  // namespace th
