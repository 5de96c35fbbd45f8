// Plays one music loop over and over, and crossfades to the next one selected (or to silence),
// so that a change of screen never cuts the music off mid-note. Used on the audio thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace th {

class MusicDeck {
  public:
    // `fadeSamples`: length of a crossfade (at least 1).
    explicit MusicDeck(size_t fadeSamples);

    // The loop to play next (null: silence); it must outlive its playing. The same loop again
    // goes on where it is.
    void select(const std::vector<float>* loop);
    // Adds `frames` samples of music to `out`, keeping the sum within -1..1.
    void mixInto(float* out, size_t frames);
    const std::vector<float>* selected() const { return current_.loop; }

  private:
    struct Voice {
        const std::vector<float>* loop = nullptr;
        size_t position = 0;
        float gain = 0.0f;
    };
    void add(Voice& v, float* out, size_t frames, float step);

    size_t fade_;
    Voice current_, previous_;
};

}  // namespace th
