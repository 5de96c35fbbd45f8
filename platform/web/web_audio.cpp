#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <memory>
#include <vector>

namespace {

constexpr double kMinGapMs = 80.0;
// As on the desktop: a change of screen never cuts the music off mid-note.
constexpr int kMusicFadeMs = 800;

// JavaScript: clang-format would change its operators.
// clang-format off
// Opens the page's audio and returns its rate (0 without Web Audio); `open` 0 closes it. The
// same mixer runs in the worklet and in the fallback script processor: at most twelve effects at
// once (cutting a playing one short would click) over the music loop heard, which crossfades to
// the next one chosen; the sum kept within -1..1. It allocates nothing once it runs: the worklet's
// process() is called every 128 samples on the audio thread, where a collection pause is a gap.
EM_JS(int, th_audio_open, (int open, int fadeMs), {
    const gestures = ["pointerup", "touchend", "click", "keydown", "mousedown"];
    const old = Module.thAudio;
    if (old) {
        for (const type of gestures) window.removeEventListener(type, old.resume, true);
        document.removeEventListener("visibilitychange", old.visibility);
        old.context.close();
        Module.thAudio = null;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!open || !Context) return 0;
    const mixer = String.raw`
        class Mixer {
            constructor(clips, loops, fade) {
                this.clips = clips;
                this.loops = loops;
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
            // The loop heard (0: none); a loop fading out that is chosen again fades back in.
            music(id) {
                const loop = this.loops[id] && this.loops[id].length ? this.loops[id] : null;
                const c = this.current, p = this.previous;
                if (loop == c.loop) return;
                if (loop && loop == p.loop) { this.current = p; this.previous = c; return; }
                if (c.loop) { p.loop = c.loop; p.at = c.at; p.gain = c.gain; }
                c.loop = loop; c.at = 0; c.gain = 0;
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
    const audio = Module.thAudio = {context: context, clips: [], loops: [], music: 0, node: null,
                                    play: null, hear: null, wasRunning: false};
    // The worklet receives the clips and loops once (moved, not copied: the loops are megabytes),
    // then the index of each effect to start and each change of the music heard.
    const worklet = function() {
        const code = mixer + `
            registerProcessor("tenheap-mixer", class extends AudioWorkletProcessor {
                constructor(options) {
                    super();
                    const o = options.processorOptions;
                    this.mixer = new Mixer([], [], o.fade);
                    this.port.onmessage = (e) => {
                        const d = e.data;
                        if (d.clips) {
                            this.mixer.clips = d.clips;
                            this.mixer.loops = d.loops;
                            this.mixer.music(d.music);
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
            const moved = audio.clips.concat(audio.loops).map((a) => a.buffer);
            node.port.postMessage({clips: audio.clips, loops: audio.loops, music: audio.music}, moved);
            audio.clips = audio.loops = null;
        });
    };
    const processor = function() {
        const mix = new (new Function(mixer + "; return Mixer;")())(audio.clips, audio.loops, fade);
        mix.music(audio.music);
        const node = context.createScriptProcessor(1024, 0, 1);
        node.onaudioprocess = function(event) { mix.mix(event.outputBuffer.getChannelData(0)); };
        node.connect(context.destination);
        audio.node = node;
        audio.play = function(i) { mix.start(i); };
        audio.hear = function(id) { mix.music(id); };
    };
    audio.ready = function() {
        (context.audioWorklet ? worklet() : Promise.reject()).catch(processor);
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
    return context.sampleRate | 0;
});

EM_JS(void, th_audio_clip, (const float* samples, int count, int loop), {
    const audio = Module.thAudio;
    (loop ? audio.loops : audio.clips).push(HEAPF32.slice(samples >> 2, (samples >> 2) + count));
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

// What the game wants heard goes to the page's mixer as it changes, never per frame.
class WebMusic final : public th::MusicPlayer {
  protected:
    void changed(th::MusicId heard) override { th_audio_music(static_cast<int>(heard)); }
};

}  // namespace

namespace th {

WebAudio::WebAudio(const SoundCatalogue& sounds) {
    rate_ = th_audio_open(1, kMusicFadeMs);
    if (rate_ <= 0) return;
    for (SoundId i = 0; i < sounds.size(); ++i) {
        const std::vector<float> clip = sounds.make(i, rate_);
        th_audio_clip(clip.data(), static_cast<int>(clip.size()), 0);
    }
    for (MusicId i = 0; i < sounds.loopCount(); ++i) {
        const std::vector<float> loop = sounds.makeLoop(i, rate_);
        th_audio_clip(loop.data(), static_cast<int>(loop.size()), 1);
    }
    th_audio_ready();
    started_.assign(sounds.size(), -kMinGapMs);
}

WebAudio::~WebAudio() {
    th_audio_open(0, 0);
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
    return std::make_unique<WebMusic>();
}

}  // namespace th
