#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr double kMinGapMs = 80.0;

// JavaScript: clang-format would change its operators.
// clang-format off
// Opens the page's audio and returns its rate (0 without Web Audio); `open` 0 closes it. The
// same mixer runs in the worklet and in the fallback script processor: at most twelve effects at
// once (cutting a playing one short would click) over the music loop heard, which crossfades to
// the next one chosen; the sum kept within -1..1. It allocates nothing once it runs: the worklet's
// process() is called every 128 samples on the audio thread, where a collection pause is a gap.
// `started(self)` is called once, when the audio first runs and the mixer is set up.
EM_JS(int, th_audio_open, (int open, int fadeMs, int started, void* self), {
    const gestures = ["pointerup", "touchend", "click", "keydown", "mousedown"];
    const old = Module.thAudio;
    if (old) {
        for (const type of gestures) window.removeEventListener(type, old.resume, true);
        document.removeEventListener("visibilitychange", old.visibility);
        old.context.removeEventListener("statechange", old.begin);
        old.context.close();
        Module.thAudio = null;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!open || !Context) return 0;
    const mixer = String.raw`
        class Mixer {
            constructor(clips, fade) {
                this.clips = clips;
                this.loops = [];
                this.wanted = 0;
                this.clip = new Int32Array(12).fill(-1);
                this.at = new Int32Array(12);
                this.step = 1 / Math.max(1, fade);
                this.current = {loop: null, at: 0, gain: 0};
                this.previous = {loop: null, at: 0, gain: 0};
            }
            start(i) {
                if (!this.clips[i] || !this.clips[i].length) return;
                const free = this.clip.indexOf(-1);
                if (free >= 0) { this.clip[free] = i; this.at[free] = 0; }
            }
            // The loop heard (0: none, or one not made yet); a loop fading out that is chosen again
            // fades back in.
            music(id) {
                this.wanted = id;
                const loop = this.loops[id] && this.loops[id].length ? this.loops[id] : null;
                const c = this.current, p = this.previous;
                if (loop == c.loop) return;
                if (loop && loop == p.loop) { this.current = p; this.previous = c; return; }
                if (c.loop) { p.loop = c.loop; p.at = c.at; p.gain = c.gain; }
                c.loop = loop; c.at = 0; c.gain = 0;
            }
            addLoop(id, samples) {
                this.loops[id] = samples;
                if (id == this.wanted) this.music(id);
            }
            fade(v, out, step) {
                const loop = v.loop, n = out.length;
                let at = v.at, gain = v.gain;
                for (let k = 0; k < n; ++k) {
                    gain = Math.min(1, Math.max(0, gain + step));
                    out[k] += gain * loop[at];
                    if (++at >= loop.length) at = 0;
                }
                v.at = at; v.gain = gain;
                if (gain <= 0) v.loop = null;
            }
            mix(out) {
                out.fill(0);
                for (let s = 0; s < 12; ++s) {
                    if (this.clip[s] < 0) continue;
                    const clip = this.clips[this.clip[s]], at = this.at[s];
                    const n = Math.min(out.length, clip.length - at);
                    for (let i = 0; i < n; ++i) out[i] += clip[at + i];
                    this.at[s] = at + n;
                    if (at + n >= clip.length) this.clip[s] = -1;
                }
                if (this.previous.loop) this.fade(this.previous, out, -this.step);
                if (this.current.loop) this.fade(this.current, out, this.step);
                for (let i = 0; i < out.length; ++i) out[i] = Math.max(-1, Math.min(1, out[i]));
            }
        }`;
    const context = new Context();
    const fade = Math.round(context.sampleRate * fadeMs / 1000);
    const audio = Module.thAudio = {context: context, clips: [], music: 0, node: null, play: null,
                                    hear: null, addLoop: null, begun: false, wasRunning: false};
    // The worklet receives the clips once, then the index of each effect to start, each change of
    // the music heard and each loop as it is made (moved, not copied: a loop is megabytes).
    const worklet = function() {
        const code = mixer + `
            registerProcessor("tenheap-mixer", class extends AudioWorkletProcessor {
                constructor(options) {
                    super();
                    const o = options.processorOptions;
                    this.mixer = new Mixer([], o.fade);
                    this.port.onmessage = (e) => {
                        const d = e.data;
                        if (d.clips) {
                            this.mixer.clips = d.clips;
                            this.mixer.music(d.music);
                        } else if (d.samples) {
                            this.mixer.addLoop(d.loop, d.samples);
                        } else if (d.music !== undefined) {
                            this.mixer.music(d.music);
                        } else {
                            this.mixer.start(d.start);
                        }
                    };
                }
                process(inputs, outputs) { this.mixer.mix(outputs[0][0]); return true; }
            });`;
        const url = URL.createObjectURL(new Blob([code], {type: "text/javascript"}));
        return context.audioWorklet.addModule(url).then(function() {
            const node = new AudioWorkletNode(context, "tenheap-mixer",
                                              {numberOfInputs: 0, outputChannelCount: [1],
                                               processorOptions: {fade: fade}});
            node.connect(context.destination);
            audio.node = node;
            audio.play = function(i) { node.port.postMessage({start: i}); };
            audio.hear = function(id) { node.port.postMessage({music: id}); };
            const moved = audio.clips.map((a) => a.buffer);
            node.port.postMessage({clips: audio.clips, music: audio.music}, moved);
            audio.clips = null;
            audio.addLoop = function(id, samples) {
                node.port.postMessage({loop: id, samples: samples}, [samples.buffer]);
            };
        });
    };
    const processor = function() {
        const mix = new (new Function(mixer + "; return Mixer;")())(audio.clips, fade);
        mix.music(audio.music);
        const node = context.createScriptProcessor(1024, 0, 1);
        node.onaudioprocess = function(event) { mix.mix(event.outputBuffer.getChannelData(0)); };
        node.connect(context.destination);
        audio.node = node;
        audio.play = function(i) { mix.start(i); };
        audio.hear = function(id) { mix.music(id); };
        audio.addLoop = function(id, samples) { mix.addLoop(id, samples); };
    };
    audio.begin = function() {
        if (audio.begun || !audio.addLoop || context.state != "running") return;
        audio.begun = true;
        wasmTable.get(started)(self);
    };
    audio.ready = function() {
        (context.audioWorklet ? worklet() : Promise.reject()).catch(processor).then(audio.begin);
    };
    audio.resume = function() {
        if (context.state != "running" && !document.hidden) context.resume();
    };
    audio.visibility = function() {
        if (document.hidden) {
            audio.wasRunning = context.state == "running";
            context.suspend();
        } else if (audio.wasRunning) {
            context.resume();
        }
    };
    for (const type of gestures) window.addEventListener(type, audio.resume, true);
    document.addEventListener("visibilitychange", audio.visibility);
    context.addEventListener("statechange", audio.begin);
    return context.sampleRate | 0;
});

EM_JS(void, th_audio_clip, (const float* samples, int count), {
    Module.thAudio.clips.push(HEAPF32.slice(samples >> 2, (samples >> 2) + count));
});

// Only once the audio has begun (the mixer is set up then).
EM_JS(void, th_audio_loop, (int music, const float* samples, int count), {
    const audio = Module.thAudio;
    if (audio && audio.addLoop) audio.addLoop(music, HEAPF32.slice(samples >> 2, (samples >> 2) + count));
});

EM_JS(void, th_audio_ready, (), {
    Module.thAudio.ready();
});

// Dropped until the mixer is set up (the page's audio is still waiting for the first tap then).
EM_JS(void, th_audio_start, (int sound), {
    const audio = Module.thAudio;
    if (audio && audio.play && audio.context.state == "running") audio.play(sound);
});

// Kept while the mixer is not set up yet, and handed to it then: the music goes on waiting for
// the first tap, unlike an effect, which would be late.
EM_JS(void, th_audio_music, (int music), {
    const audio = Module.thAudio;
    if (!audio || audio.music == music) return;
    audio.music = music;
    if (audio.hear) audio.hear(music);
});
// clang-format on

}  // namespace

namespace th {

// The music loops are made at the page's rate only once the page's audio runs (nothing can be
// heard before the first tap), and each only when it is first heard: a loop takes tens of
// milliseconds to make, which the first frame should not wait for, nor one later frame for all.
struct WebAudio::Loops {
    SoundCatalogue sounds;
    int rate = 0;
    std::vector<bool> made;
    bool running = false;
    MusicId heard = kNoMusic;

    void hear(MusicId music) {
        heard = music;
        make(music);
        th_audio_music(static_cast<int>(music));
    }
    void make(MusicId music) {
        if (!running || music >= made.size() || made[music]) return;
        made[music] = true;
        const std::vector<float> loop = sounds.makeLoop(music, rate);
        if (!loop.empty())
            th_audio_loop(static_cast<int>(music), loop.data(), static_cast<int>(loop.size()));
    }
    static void started(void* self) {
        auto* loops = static_cast<Loops*>(self);
        loops->running = true;
        loops->make(loops->heard);
    }
};

namespace {

// What the game wants heard goes to the page's mixer as it changes, never per frame.
class WebMusic final : public MusicPlayer {
  public:
    explicit WebMusic(std::shared_ptr<WebAudio::Loops> loops) : loops_(std::move(loops)) {}

  protected:
    void changed(MusicId heard) override { loops_->hear(heard); }

  private:
    std::shared_ptr<WebAudio::Loops> loops_;
};

}  // namespace

WebAudio::WebAudio(const SoundCatalogue& sounds) : loops_(std::make_shared<Loops>()) {
    const auto started = reinterpret_cast<intptr_t>(&Loops::started);
    rate_ = th_audio_open(1, kMusicFadeMs, static_cast<int>(started), loops_.get());
    if (rate_ <= 0) return;
    for (SoundId i = 0; i < sounds.size(); ++i) {
        const std::vector<float> clip = sounds.make(i, rate_);
        th_audio_clip(clip.data(), static_cast<int>(clip.size()));
    }
    loops_->sounds = sounds;
    loops_->rate = rate_;
    loops_->made.assign(sounds.loopCount(), false);
    th_audio_ready();
    started_.assign(sounds.size(), -kMinGapMs);
}

WebAudio::~WebAudio() {
    // The music player may outlive the device: it must make no more loops.
    loops_->running = false;
    th_audio_open(0, 0, 0, nullptr);
}

void WebAudio::emit(SoundId sound) {
    const auto i = static_cast<size_t>(sound);
    if (rate_ <= 0 || i >= started_.size()) return;
    const double now = emscripten_get_now();
    if (now - started_[i] < kMinGapMs) return;
    started_[i] = now;
    th_audio_start(static_cast<int>(i));
}

std::unique_ptr<MusicPlayer> WebAudio::music() const {
    return std::make_unique<WebMusic>(loops_);
}

}  // namespace th
