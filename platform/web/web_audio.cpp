#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <cstdint>

#include "platform/audio/music_composer.h"
#include "platform/audio/synth.h"

namespace {

constexpr int kBufferFrames = 1024;  // about 21 ms at 48 kHz: the smallest that plays smoothly
constexpr int kMinGapMs = 80;
constexpr int kMusicFadeSamples = 38400;  // 0.8 s at 48 kHz

// JavaScript: clang-format would change its operators.
// clang-format off
// Opens the page's audio and returns its rate (0 without Web Audio); the context is resumed at the
// player's first gesture. Callback 0 closes it.
EM_JS(int, th_audio_open, (int callback, void* self, int frames), {
    if (Module.thAudio) {
        Module.thAudio.node.disconnect();
        Module.thAudio.context.close();
        for (const type of ["touchstart", "mousedown", "keydown"])
            window.removeEventListener(type, Module.thAudio.resume, true);
        Module.thAudio = null;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!callback || !Context) return 0;
    const context = new Context();
    const node = context.createScriptProcessor(frames, 0, 1);
    node.onaudioprocess = function(event) {
        const out = event.outputBuffer.getChannelData(0);
        const at = wasmTable.get(callback)(self, out.length) >> 2;
        out.set(HEAPF32.subarray(at, at + out.length));
    };
    node.connect(context.destination);
    const resume = function() { if (context.state != "running") context.resume(); };
    for (const type of ["touchstart", "mousedown", "keydown"])
        window.addEventListener(type, resume, true);
    Module.thAudio = {context: context, node: node, resume: resume};
    return context.sampleRate | 0;
});
// clang-format on

}  // namespace

namespace th {

WebAudio::WebAudio() : buffer_(kBufferFrames), deck_(kMusicFadeSamples) {
    rate_ = th_audio_open(static_cast<int>(reinterpret_cast<intptr_t>(&WebAudio::mix)), this,
                          kBufferFrames);
    if (rate_ <= 0) return;
    for (size_t i = 0; i < kSoundCount; ++i) clips_[i] = synthesize(static_cast<Sound>(i), rate_);
}

WebAudio::~WebAudio() {
    th_audio_open(0, nullptr, 0);
}

void WebAudio::emit(Sound sound) {
    const auto i = static_cast<size_t>(sound);
    if (rate_ <= 0 || i >= clips_.size()) return;
    mixer_.start(clips_[i], static_cast<size_t>(rate_) * kMinGapMs / 1000);
}

float* WebAudio::mix(WebAudio* self, int frames) {
    if (frames < 0) frames = 0;
    if (self->buffer_.size() < static_cast<size_t>(frames)) self->buffer_.resize(frames);
    self->mixer_.mix(self->buffer_.data(), static_cast<size_t>(frames));
    const auto heard = static_cast<size_t>(self->wanted_->load(std::memory_order_relaxed));
    // Each loop is composed when first heard, after the player's first gesture has started the
    // page's audio: a tenth of a second each, kept off the page's first frame.
    if (heard < self->loops_.size() && self->loops_[heard].empty())
        self->loops_[heard] = composeMusic(static_cast<Music>(heard), self->rate_);
    self->deck_.select(heard < self->loops_.size() ? &self->loops_[heard] : nullptr);
    self->deck_.mixInto(self->buffer_.data(), static_cast<size_t>(frames));
    return self->buffer_.data();
}

}  // namespace th
