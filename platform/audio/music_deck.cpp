/*
 * Mixes two voices into the caller's buffer: the selected loop, whose gain rises to 1, and the one
 * before it, whose gain falls to 0. Selecting only rearranges the voices; the gains move sample by
 * sample while mixing, so a fade spans as many buffers as it needs.
 */
#include "platform/audio/music_deck.h"

#include <algorithm>

namespace th {

MusicDeck::MusicDeck(size_t fadeSamples) : fade_(std::max<size_t>(fadeSamples, 1)) {}

void MusicDeck::select(const std::vector<float>* loop) {
    if (loop && loop->empty()) loop = nullptr;
    if (loop == current_.loop) return;
    // A loop fading out that is chosen again fades back in from where it is.
    if (loop && loop == previous_.loop) {
        std::swap(current_, previous_);
        return;
    }
    // If silence was current, the previous voice is kept, so a loop already fading out goes on
    // fading.
    if (current_.loop) previous_ = current_;
    current_ = {loop, 0, 0.0f};
}

void MusicDeck::add(Voice& v, float* out, size_t frames, float step) {
    for (size_t k = 0; k < frames; ++k) {
        v.gain = std::clamp(v.gain + step, 0.0f, 1.0f);
        if (v.loop) {
            out[k] += v.gain * (*v.loop)[v.position];
            if (++v.position >= v.loop->size()) v.position = 0;
        }
    }
    // A voice that has faded out is forgotten, so choosing its loop again later starts it from the
    // first sample.
    if (v.gain <= 0.0f) v = {};
}

void MusicDeck::mixInto(float* out, size_t frames) {
    const float step = 1.0f / static_cast<float>(fade_);
    if (previous_.loop) add(previous_, out, frames, -step);
    if (current_.loop) add(current_, out, frames, step);
    for (size_t k = 0; k < frames; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

}  // namespace th
