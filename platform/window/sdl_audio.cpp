/*
 * Opens one mono float output at 48 kHz and mixes into it on SDL's audio thread. The constructor
 * fills the clips and loops while the device is still paused, so the callback never sees them half
 * built. After that, emit hands clips to the mixer under the device lock, and the music choice
 * arrives through the shared atomic wanted_.
 */
#include "platform/window/sdl_audio.h"

#include "platform/window/sdl_startup.h"

namespace th {

namespace {
constexpr int kRate = 48000;
// About 10 ms at 48 kHz: short enough that an effect follows its moment within a frame.
constexpr Uint16 kBufferFrames = 512;
constexpr int kMinGapMs = 80;
}  // namespace

SdlAudio::SdlAudio(const SoundCatalogue& sounds)
    : deck_(static_cast<size_t>(kRate) * kMusicFadeMs / 1000) {
    started_ = startSdlAudio();
    if (!started_) return;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kBufferFrames;
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    SDL_AudioSpec got{};
    // No changes allowed: SDL converts from this format to the device's.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (device_ == 0) return;
    rate_ = got.freq;
    for (SoundId i = 0; i < sounds.size(); ++i) clips_.push_back(sounds.make(i, rate_));
    for (MusicId i = 0; i < sounds.loopCount(); ++i) loops_.push_back(sounds.makeLoop(i, rate_));
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
    // Closing stops the callback before the members it reads are destroyed, so it comes first.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::emit(SoundId sound) {
    const auto i = static_cast<size_t>(sound);
    if (device_ == 0 || i >= clips_.size()) return;
    SDL_LockAudioDevice(device_);
    // 80 ms at 48 kHz is 3840 frames.
    mixer_.start(clips_[i], static_cast<size_t>(rate_) * kMinGapMs / 1000);
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::callback(void* self, Uint8* stream, int bytes) {
    auto* audio = static_cast<SdlAudio*>(self);
    auto* out = reinterpret_cast<float*>(stream);
    // Mono, so one float is one frame: a 2048-byte buffer holds 512.
    const size_t frames = static_cast<size_t>(bytes) / sizeof(float);
    audio->mixer_.mix(out, frames);
    const auto heard = static_cast<size_t>(audio->wanted_->load(std::memory_order_relaxed));
    // An index past the last loop gives the deck no loop.
    audio->deck_.select(heard < audio->loops_.size() ? &audio->loops_[heard] : nullptr);
    audio->deck_.mixInto(out, frames);
}

}  // namespace th
