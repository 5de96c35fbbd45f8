// The one list of effects the platform can play: by id and name to the recipe that makes the
// clip at a device's rate. The platform's button press is registered when a catalogue is made;
// a game adds its own. Devices make every clip once, when they open.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

  private:
    struct Entry {
        std::string name;
        Make make;
    };
    std::vector<Entry> entries_;
};

}  // namespace th
