/*
 * Runs the life of an effect: play() puts the authored fields in range, empties the buffer,
 * reseeds the private random and fires the opening burst, and update() then ages, moves and emits
 * particles frame by frame. The state of a run sits in run_, which play, stop, clear and update
 * share; emit() adds to it and takes its directions from direction(). The range checks happen at
 * play only, and the arithmetic in the rest of the code leans on them. sizeOf() and colorOf()
 * derive a particle's look from its age and change nothing.
 */
#include "platform/particles/particle_effect.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/float_text.h"
#include "platform/core/game_time.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/scene_host.h"

namespace th {

namespace {

constexpr float kTwoPi = 6.28318530718f;
// A looping cycle shorter than this would burst every frame and flood the buffer.
constexpr float kMinLoopDuration = 0.05f;

}  // namespace

// The list carries no values, so the names stand in the order of the enumerators; a change to the
// enum must be repeated here.
std::vector<std::string> enumNames(EmitShape) {
    return {"Cone", "Sphere", "Ring"};
}

std::vector<std::string> enumNames(ParticleBlend) {
    return {"Additive", "Alpha"};
}

const TypeInfo& ParticleEffect::Type() {
    static const TypeInfo t = makeTypeInfo<ParticleEffect>("ParticleEffect");
    return t;
}

void ParticleEffect::describe(TypeBuilder<ParticleEffect>& t) {
    t.field("playOnEnable", &ParticleEffect::playOnEnable)
        .field("looping", &ParticleEffect::looping)
        .field("duration", &ParticleEffect::duration)
        .field("burstCount", &ParticleEffect::burstCount)
        .field("rate", &ParticleEffect::rate)
        .field("capacity", &ParticleEffect::capacity)
        .field("shape", &ParticleEffect::shape)
        .field("angle", &ParticleEffect::angle)
        .field("radius", &ParticleEffect::radius)
        .field("speed", &ParticleEffect::speed)
        .field("lifetime", &ParticleEffect::lifetime)
        .field("gravity", &ParticleEffect::gravity)
        .field("drag", &ParticleEffect::drag)
        .field("startSize", &ParticleEffect::startSize)
        .field("endSize", &ParticleEffect::endSize)
        .field("sizeVariation", &ParticleEffect::sizeVariation)
        .field("startColor", &ParticleEffect::startColor)
        .field("endColor", &ParticleEffect::endColor)
        .field("blend", &ParticleEffect::blend)
        .field("stretch", &ParticleEffect::stretch)
        .op("Play", &ParticleEffect::play)
        .op("Stop", &ParticleEffect::stop)
        .op("Clear", &ParticleEffect::clear);
}

// Corrects the fields in place, so a bad value is reported once and the next play finds it already
// mended. Capacity has to be in range before play() sizes the buffer with it.
void ParticleEffect::checkFields() {
    auto report = [this](const char* field, const std::string& given, const std::string& expected,
                         const std::string& used) {
        if (SceneHost* host = scene().host())
            host->log()("ParticleEffect on '" + object().path() + "': " + field + " is " + given +
                        "; expected " + expected + ", using " + used);
    };
    // A finite value that is too small rises to min, while NaN or infinity takes the fallback: for
    // a looping effect a duration of 0.01 becomes 0.05, but NaN becomes 1.
    auto atLeast = [&](const char* field, float& v, float min, float fallback) {
        if (std::isfinite(v) && v >= min) return;
        const std::string given = shortestText(v);
        v = std::isfinite(v) ? min : fallback;
        report(field, given, shortestText(min) + " or more", shortestText(v));
    };
    // NaN fails both comparisons and so reaches the correction; like infinity it becomes lo, since
    // clamping a NaN would leave it NaN.
    auto within = [&](const char* field, float& v, float lo, float hi) {
        if (v >= lo && v <= hi) return;
        const std::string given = shortestText(v);
        v = std::isfinite(v) ? std::clamp(v, lo, hi) : lo;
        report(field, given, shortestText(lo) + " to " + shortestText(hi), shortestText(v));
    };
    // The lower end is settled first because the upper is then raised to it: [3, 1] becomes [3,
    // 3].
    auto ordered = [&](const char* field, Vec2& v, float min) {
        if (std::isfinite(v.x) && std::isfinite(v.y) && v.x >= min && v.y >= v.x) return;
        const std::string given = "[" + shortestText(v.x) + ", " + shortestText(v.y) + "]";
        v.x = std::isfinite(v.x) ? std::max(v.x, min) : min;
        v.y = std::isfinite(v.y) ? std::max(v.y, v.x) : v.x;
        report(field, given, "[min, max] with min <= max",
               "[" + shortestText(v.x) + ", " + shortestText(v.y) + "]");
    };

    if (capacity < 1 || capacity > kMaxCapacity) {
        const int given = capacity;
        capacity = std::clamp(capacity, 1, kMaxCapacity);
        report("capacity", std::to_string(given), "1 to " + std::to_string(kMaxCapacity),
               std::to_string(capacity));
    }
    if (burstCount < 0) {
        report("burstCount", std::to_string(burstCount), "0 or more", "0");
        burstCount = 0;
    }
    atLeast("duration", duration, looping ? kMinLoopDuration : 0.0f, 1.0f);
    atLeast("rate", rate, 0.0f, 0.0f);
    within("angle", angle, 0.0f, 180.0f);
    atLeast("radius", radius, 0.0f, 0.0f);
    ordered("speed", speed, -1e6f);
    // The positive minimum keeps the divisions by a particle's lifetime in sizeOf() and colorOf()
    // defined.
    ordered("lifetime", lifetime, 0.01f);
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z)) {
        report("gravity", "not finite", "three numbers", "[0, 0, 0]");
        gravity = Vec3(0.0f);
    }
    atLeast("drag", drag, 0.0f, 0.0f);
    atLeast("startSize", startSize, 0.0f, 0.0f);
    atLeast("endSize", endSize, 0.0f, 0.0f);
    within("sizeVariation", sizeVariation, 0.0f, 1.0f);
    atLeast("stretch", stretch, 0.0f, 0.0f);
}

void ParticleEffect::play() {
    checkFields();
    Run& r = run_;
    // The buffer is kept from play to play while the capacity stays the same. An edit to the field
    // has no effect on a running effect, since emit() measures its room by the buffer.
    if (r.particles.capacity() != static_cast<size_t>(capacity)) {
        r.particles = {};
        r.particles.reserve(static_cast<size_t>(capacity));
    }
    r.particles.clear();
    // One draw of the world's random per play: the run repeats with the world's seed, and the
    // particles' own draws leave the game's sequence alone.
    SceneHost* host = scene().host();
    const uint64_t seed = host ? static_cast<uint64_t>(host->random().range(0, INT_MAX))
                               : static_cast<uint64_t>(object().id());
    // Must come before the burst below, whose particles already draw from this random.
    r.random.reseed(seed);
    r.cycleTime = 0.0;
    r.emittedByRate = 0;
    r.emitting = true;
    // Tells start() that onEnable() or a caller has already played, so the opening burst is not
    // fired a second time.
    r.played = true;
    emit(burstCount);
}

void ParticleEffect::stop() {
    run_.emitting = false;
}

// Emptying the vector keeps its storage, so the next play can fill it without allocating.
void ParticleEffect::clear() {
    run_.emitting = false;
    run_.particles.clear();
}

void ParticleEffect::start() {
    if (playOnEnable && !run_.played) play();
}

void ParticleEffect::onEnable() {
    if (playOnEnable) play();
}

void ParticleEffect::onDisable() {
    clear();
}

float ParticleEffect::sizeOf(const Particle& p) const {
    // Uses the particle's own drawn lifetime, not the authored range. With sizes 0.2 to 0, a
    // particle at age 0.5 of 1 second has t = 0.5 and a size of 0.1 before its own scale.
    const float t = std::min(p.age / p.lifetime, 1.0f);
    return (startSize + (endSize - startSize) * t) * p.sizeScale;
}

Vec4 ParticleEffect::colorOf(const Particle& p) const {
    const float t = std::min(p.age / p.lifetime, 1.0f);
    return startColor + (endColor - startColor) * t;
}

// Returns a unit vector around local +y, built from a turn phi and the cosine of the angle from
// up. The number and order of draws are part of what makes a run repeat.
Vec3 ParticleEffect::direction() {
    Random& rnd = run_.random;
    const float phi = rnd.range(0.0f, kTwoPi);
    float cosTheta = 1.0f;
    switch (shape) {
        // Equal steps of the cosine cover equal areas of the sphere. At 60 degrees the cosine runs
        // from 0.5 to 1, so half the particles have one above 0.75, within about 41 degrees of up.
        case EmitShape::Cone:
            // Uniform over the cap, not bunched at its axis.
            cosTheta = rnd.range(std::cos(angle * kDegToRad), 1.0f);
            break;
        case EmitShape::Sphere:
            cosTheta = rnd.range(-1.0f, 1.0f);
            break;
        case EmitShape::Ring:
            // Measured from up, so that angle 0 lies flat in the ring's plane.
            cosTheta = std::sin(rnd.range(0.0f, std::min(angle, 90.0f)) * kDegToRad);
            break;
    }
    // Rounding can push the squared cosine just past 1; the floor of 0 keeps the root from giving
    // NaN.
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    return {sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
}

// Adds up to count particles at the object's present placement. What does not fit is dropped, not
// postponed, and a negative count adds none. As n never exceeds the room left, push_back does not
// reallocate.
void ParticleEffect::emit(int count) {
    Run& r = run_;
    const size_t room = r.particles.capacity() - r.particles.size();
    const size_t n = std::min(room, static_cast<size_t>(std::max(count, 0)));
    if (n == 0) return;
    const Object& o = object();
    const Vec3 origin = o.position();
    const Quat rotation = o.rotation();
    for (size_t i = 0; i < n; ++i) {
        Particle p;
        // Turned into world space once, here: later movement of the object does not carry along
        // particles already in flight.
        const Vec3 d = rotation * direction();
        p.position = origin + d * radius;
        p.velocity = d * r.random.range(speed.x, speed.y);
        p.lifetime = r.random.range(lifetime.x, lifetime.y);
        // Variation only shrinks: 0.3 gives scales between 0.7 and 1.
        p.sizeScale = 1.0f - sizeVariation * r.random.range(0.0f, 1.0f);
        r.particles.push_back(p);
    }
}

// Moves the living particles first and emits afterwards, so new ones are seen at their starting
// point and take their first step in the next frame.
void ParticleEffect::update() {
    Run& r = run_;
    if (!r.emitting && r.particles.empty()) return;
    const float dt = scene().host()->time().deltaTime;

    // The exponential makes the loss independent of the frame rate: two steps of 0.05 s damp as
    // much as one of 0.1 s.
    const float damping = drag > 0.0f ? std::exp(-drag * dt) : 1.0f;
    const Vec3 fall = gravity * dt;
    for (size_t i = 0; i < r.particles.size();) {
        Particle& p = r.particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Order among particles does not matter: the last one fills the gap.
            p = r.particles.back();
            // The index stays put, because the particle moved into this slot has not been aged yet
            // this frame.
            r.particles.pop_back();
            continue;
        }
        // Velocity changes before position, so the move below already uses this frame's drag and
        // gravity.
        p.velocity = p.velocity * damping + fall;
        p.position += p.velocity * dt;
        ++i;
    }

    if (!r.emitting) return;
    r.cycleTime += dt;
    // Counted from the cycle's start rather than summed per frame, so that a cycle emits exactly
    // rate x duration particles.
    const double emitted = std::min(r.cycleTime, static_cast<double>(duration)) * rate;
    // The small addition keeps a product such as 2.9999999 from being cut to 2. At rate 10 and
    // 0.25 s into the cycle the total is 2; if 1 was emitted before, 1 is due now.
    const int due = static_cast<int>(emitted + 1e-4) - r.emittedByRate;
    r.emittedByRate += due;
    emit(due);
    if (r.cycleTime < duration) return;
    // A one-shot effect may have a duration of 0: its burst came from play(), and the first update
    // ends the emission here.
    if (!looping) {
        r.emitting = false;
        return;
    }
    // The overshoot counts towards the new cycle. With a duration of 1, a time of 3.25 leaves
    // 0.25: the cycles passed over in one long frame give no bursts of their own, just the single
    // one below.
    r.cycleTime = std::fmod(r.cycleTime - duration, static_cast<double>(duration));
    r.emittedByRate = 0;
    emit(burstCount);
}

}  // namespace th
