// The one list of what the platform can play: effects and music loops, by id and name to the
// recipe that makes the clip or the loop at a device's rate. The platform's button press and the
// silence of no music are registered when a catalogue is made; a game adds its own. Devices make
// every clip and loop once, when they open.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/music.h"
#include "platform/audio/sound.h"

namespace th {

class SoundCatalogue {
  public:
    // Mono samples in -1..1 at `sampleRate` Hz.
    using Make = std::function<std::vector<float>(int sampleRate)>;

    SoundCatalogue();

    // A name given again replaces the recipe and keeps its id.
    SoundId add(std::string name, Make make);
    std::optional<SoundId> find(std::string_view name) const;
    // "unknown" for an id the catalogue does not have.
    const std::string& name(SoundId id) const;
    std::vector<std::string> names() const;
    size_t size() const { return entries_.size(); }
    // Empty for an unknown id or a rate of 0 or less.
    std::vector<float> make(SoundId id, int sampleRate) const;

    // Loops: kNoMusic ("none", no samples) first.
    MusicId addLoop(std::string name, Make make);
    std::optional<MusicId> findLoop(std::string_view name) const;
    size_t loopCount() const { return loops_.size(); }
    std::vector<float> makeLoop(MusicId id, int sampleRate) const;

  private:
    struct Entry {
        std::string name;
        Make make;
    };
    std::vector<Entry> entries_, loops_;
};

}  // namespace th
