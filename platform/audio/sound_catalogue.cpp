/*
 * Holds effects and music loops in two separate lists where an entry's index is its id, with
 * lookup, registration and generation shared through templates. Entries are appended or replaced
 * in place and never removed, so an id stays valid as long as the catalogue does. Samples are not
 * kept here: each request runs the recipe again.
 */
#include "platform/audio/sound_catalogue.h"

#include "platform/audio/synth.h"

namespace th {

SoundCatalogue::SoundCatalogue() {
    const Effect press{{{{0, 0.05f, 900, 700, Wave::Sine, 0.30f}}}};
    add("press", [press](int rate) { return synthesize(press, rate); });
    // Must be the first loop added, so that it takes index 0, the value of kNoMusic.
    loops_.push_back({"none", {}});
}

namespace {

template <typename Entries>
std::optional<uint16_t> indexOf(const Entries& entries, std::string_view name) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return static_cast<uint16_t>(i);
    return std::nullopt;
}

template <typename Entries, typename Make>
uint16_t addTo(Entries& entries, std::string name, Make make) {
    if (const std::optional<uint16_t> id = indexOf(entries, name)) {
        entries[*id].make = std::move(make);
        return *id;
    }
    entries.push_back({std::move(name), std::move(make)});
    return static_cast<uint16_t>(entries.size() - 1);
}

template <typename Entries>
std::vector<float> makeFrom(const Entries& entries, uint16_t id, int sampleRate) {
    // Calling an empty std::function throws, so an entry without a recipe gives no samples
    // instead.
    if (id >= entries.size() || sampleRate <= 0 || !entries[id].make) return {};
    return entries[id].make(sampleRate);
}

}  // namespace

SoundId SoundCatalogue::add(std::string name, Make make) {
    return addTo(entries_, std::move(name), std::move(make));
}

std::optional<SoundId> SoundCatalogue::find(std::string_view name) const {
    return indexOf(entries_, name);
}

MusicId SoundCatalogue::addLoop(std::string name, Make make) {
    return addTo(loops_, std::move(name), std::move(make));
}

std::optional<MusicId> SoundCatalogue::findLoop(std::string_view name) const {
    return indexOf(loops_, name);
}

std::vector<float> SoundCatalogue::makeLoop(MusicId id, int sampleRate) const {
    return makeFrom(loops_, id, sampleRate);
}

const std::string& SoundCatalogue::name(SoundId id) const {
    // Static because a reference to it is returned. A reference to a listed name, by contrast,
    // lasts only until an added entry makes the vector reallocate, so callers that keep it should
    // copy it.
    static const std::string unknown = "unknown";
    return id < entries_.size() ? entries_[id].name : unknown;
}

std::vector<std::string> SoundCatalogue::names() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_) out.push_back(e.name);
    return out;
}

std::vector<float> SoundCatalogue::make(SoundId id, int sampleRate) const {
    return makeFrom(entries_, id, sampleRate);
}

}  // namespace th
