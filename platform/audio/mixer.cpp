/*
 * Plays clips through a fixed set of voices: start() claims a free one, and mix() adds its samples
 * and frees it at the clip's end.
 */
#include "platform/audio/mixer.h"

#include <algorithm>

namespace th {

bool Mixer::start(const std::vector<float>& clip, size_t minGap) {
    if (clip.empty()) return false;
    // Clips are told apart by address, not by content.
    for (const Voice& v : voices_)
        if (v.clip == &clip && v.position < minGap) return false;
    for (Voice& v : voices_) {
        if (v.clip) continue;
        v = {&clip, 0};
        return true;
    }
    return false;
}

void Mixer::mix(float* out, size_t frames) {
    std::fill(out, out + frames, 0.0f);
    for (Voice& v : voices_) {
        if (!v.clip) continue;
        const std::vector<float>& clip = *v.clip;
        // The subtraction cannot wrap: start() refuses empty clips, and a voice is freed once its
        // position reaches the end.
        const size_t n = std::min(frames, clip.size() - v.position);
        for (size_t k = 0; k < n; ++k) out[k] += clip[v.position + k];
        v.position += n;
        if (v.position >= clip.size()) v = {};
    }
    for (size_t k = 0; k < frames; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

size_t Mixer::playing() const {
    return static_cast<size_t>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.clip; }));
}

}  // namespace th
