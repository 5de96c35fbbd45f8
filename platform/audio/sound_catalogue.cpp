#include "platform/audio/sound_catalogue.h"

#include "platform/audio/synth.h"

namespace th {

SoundCatalogue::SoundCatalogue() {
    const Effect press{{{{0, 0.05f, 900, 700, Wave::Sine, 0.30f}}}};
    add("press", [press](int rate) { return synthesize(press, rate); });
}

SoundId SoundCatalogue::add(std::string name, Make make) {
    if (const std::optional<SoundId> id = find(name)) {
        entries_[*id].make = std::move(make);
        return *id;
    }
    entries_.push_back({std::move(name), std::move(make)});
    return static_cast<SoundId>(entries_.size() - 1);
}

std::optional<SoundId> SoundCatalogue::find(std::string_view name) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return static_cast<SoundId>(i);
    return std::nullopt;
}

const std::string& SoundCatalogue::name(SoundId id) const {
    static const std::string unknown = "unknown";
    return id < entries_.size() ? entries_[id].name : unknown;
}

std::vector<std::string> SoundCatalogue::names() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_) out.push_back(e.name);
    return out;
}

std::vector<float> SoundCatalogue::make(SoundId id, int sampleRate) const {
    if (id >= entries_.size() || sampleRate <= 0 || !entries_[id].make) return {};
    return entries_[id].make(sampleRate);
}

}  // namespace th
