// Mixes clips that play at once into one mono stream. Not thread-safe: the device backend locks
// around start() and mix().
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace th {

class Mixer {
  public:
    static constexpr size_t kVoices = 12;

    // Starts `clip` (which must outlive its playing). Dropped when the same clip began less than
    // `minGap` samples ago (a burst of one effect plays once, not as a buzz) or when every voice
    // is busy (cutting a playing one short would click).
    bool start(const std::vector<float>& clip, size_t minGap = 0);
    // Writes `frames` samples, the sum of the playing clips, kept within -1..1.
    void mix(float* out, size_t frames);
    size_t playing() const;

  private:
    struct Voice {
        const std::vector<float>* clip = nullptr;
        size_t position = 0;
    };
    std::array<Voice, kVoices> voices_{};
};

}  // namespace th
