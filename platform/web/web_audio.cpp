#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <vector>

#include "platform/audio/synth.h"

namespace {

constexpr double kMinGapMs = 80.0;

// JavaScript: clang-format would change its operators.
// clang-format off
// Opens the page's audio and returns its rate (0 without Web Audio); `open` 0 closes it. The
// voices are mixed by the same code in the worklet and in the fallback script processor: at most
// twelve at once (cutting a playing one short would click), the sum kept within -1..1.
EM_JS(int, th_audio_open, (int open), {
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
    const voices = String.raw`
        class Voices {
            constructor() { this.clips = []; this.playing = []; }
            start(i) {
                const clip = this.clips[i];
                if (clip && this.playing.length < 12) this.playing.push({clip: clip, at: 0});
            }
            mix(out) {
                out.fill(0);
                for (const v of this.playing) {
                    const n = Math.min(out.length, v.clip.length - v.at);
                    for (let i = 0; i < n; ++i) out[i] += v.clip[v.at + i];
                    v.at += n;
                }
                for (let i = 0; i < out.length; ++i) out[i] = Math.max(-1, Math.min(1, out[i]));
                this.playing = this.playing.filter((v) => v.at < v.clip.length);
            }
        }`;
    const context = new Context();
    const audio = Module.thAudio = {context: context, clips: [], node: null, play: null, wasRunning: false};
    // The worklet receives the clips once, then the index of each effect to start.
    const worklet = function() {
        const code = voices + `
            registerProcessor("tenheap-mixer", class extends AudioWorkletProcessor {
                constructor() {
                    super();
                    this.voices = new Voices();
                    this.port.onmessage = (e) => e.data.clips ? (this.voices.clips = e.data.clips)
                                                              : this.voices.start(e.data.start);
                }
                process(inputs, outputs) { this.voices.mix(outputs[0][0]); return true; }
            });`;
        const url = URL.createObjectURL(new Blob([code], {type: "text/javascript"}));
        return context.audioWorklet.addModule(url).then(function() {
            const node = new AudioWorkletNode(context, "tenheap-mixer",
                                              {numberOfInputs: 0, outputChannelCount: [1]});
            node.port.postMessage({clips: audio.clips});
            node.connect(context.destination);
            audio.node = node;
            audio.play = function(i) { node.port.postMessage({start: i}); };
        });
    };
    const processor = function() {
        const mixer = new (new Function(voices + "; return Voices;")())();
        mixer.clips = audio.clips;
        const node = context.createScriptProcessor(1024, 0, 1);
        node.onaudioprocess = function(event) { mixer.mix(event.outputBuffer.getChannelData(0)); };
        node.connect(context.destination);
        audio.node = node;
        audio.play = function(i) { mixer.start(i); };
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

EM_JS(void, th_audio_clip, (const float* samples, int count), {
    Module.thAudio.clips.push(HEAPF32.slice(samples >> 2, (samples >> 2) + count));
});

EM_JS(void, th_audio_ready, (), {
    Module.thAudio.ready();
});

// Dropped until the mixer is set up (the page's audio is still waiting for the first tap then).
EM_JS(void, th_audio_start, (int sound), {
    const audio = Module.thAudio;
    if (audio && audio.play && audio.context.state == "running") audio.play(sound);
});
// clang-format on

}  // namespace

namespace th {

WebAudio::WebAudio() {
    rate_ = th_audio_open(1);
    if (rate_ <= 0) return;
    for (size_t i = 0; i < kSoundCount; ++i) {
        const std::vector<float> clip = synthesize(static_cast<Sound>(i), rate_);
        th_audio_clip(clip.data(), static_cast<int>(clip.size()));
    }
    th_audio_ready();
    started_.fill(-kMinGapMs);
}

WebAudio::~WebAudio() {
    th_audio_open(0);
}

void WebAudio::emit(Sound sound) {
    const auto i = static_cast<size_t>(sound);
    if (rate_ <= 0 || i >= kSoundCount) return;
    const double now = emscripten_get_now();
    if (now - started_[i] < kMinGapMs) return;
    started_[i] = now;
    th_audio_start(static_cast<int>(i));
}

}  // namespace th
