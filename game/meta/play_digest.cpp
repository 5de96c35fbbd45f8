/*
 * Folds a level's seed, number and frames byte by byte into a running 64-bit FNV-1a hash, which
 * value() narrows to 32 bits.
 */
#include "game/meta/play_digest.h"

namespace th {

namespace {

constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull, kFnvPrime = 0x100000001b3ull;

}  // namespace

void PlayDigest::begin(uint64_t seed, int level) {
    hash_ = kFnvBasis;
    begun_ = running_ = true;
    fold(seed);
    fold(level);
}

void PlayDigest::frame(float dt, const std::vector<InputEvent>& events) {
    if (!running_) return;
    fold(dt);
    const auto count = static_cast<uint32_t>(events.size());
    fold(count);
    for (const InputEvent& e : events) {
        fold(static_cast<int32_t>(e.kind));
        fold(e.position.x);
        fold(e.position.y);
        // The length goes in before the characters, so that where a key ends is part of the hash.
        fold(static_cast<uint32_t>(e.key.size()));
        fold(e.key.data(), e.key.size());
        fold(e.width);
        fold(e.height);
    }
}

int32_t PlayDigest::value() const {
    if (!begun_) return 0;
    // XORs the high half into the low one so that both count; the result may be negative.
    return static_cast<int32_t>(static_cast<uint32_t>(hash_ ^ (hash_ >> 32)));
}

void PlayDigest::fold(const void* bytes, size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * kFnvPrime;
}

}  // namespace th
