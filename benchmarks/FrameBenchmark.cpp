// The editor's per-frame work. A 60 Hz frame at 48 kHz finds 800 samples in
// the waveform ring; 4096 is one full analysis chunk.

#include "common/DemoSignal.h"
#include "common/OfflineProcessor.h"
#include "common/PrivateSettingsFolder.h"
#include "common/RepaintRecorder.h"
#include "editor/shell/AudioProcessorEditor.h"
#include "editor/frame/BandAnalysis.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr float sampleRate = 48000.0f;

void setHarmonicsOf (PublishedDisplayValues& published, float fundamental)
{
    published.shelfFrequency = 10.0f * fundamental;
    for (size_t k = 0; k < 4; ++k)
    {
        published.harmonicFrequency[k] = fundamental * (float) (k + 1);
        published.harmonicQ[k] = k == 0 ? 2.0f : 3.0f;
    }
}

juce::AudioBuffer<float> makeFrameOfAudio (int numSamples)
{
    juce::AudioBuffer<float> audio (1, numSamples);
    for (int i = 0; i < numSamples; ++i)
        audio.setSample (0, i, 0.5f * std::sin (0.0257f * (float) i));
    return audio;
}

/** The ring drained through the five band filters. */
void bandAnalysis (benchmark::State& state)
{
    const auto samplesPerFrame = (int) state.range (0);
    WaveformFeed feed;
    PublishedDisplayValues published;
    setHarmonicsOf (published, 196.0f);
    const auto frameOfAudio = makeFrameOfAudio (samplesPerFrame);

    BandAnalysis analysis;
    analysis.followSampleRate (sampleRate);

    for (auto _ : state)
    {
        state.PauseTiming();
        feed.pushChannelAverage (frameOfAudio, samplesPerFrame);
        state.ResumeTiming();

        analysis.drain (feed, published);
        benchmark::DoNotOptimize (analysis.getBandLevelsDb().data());
    }
}

/** The editor at the default size, painting what its frames ask to repaint
    as a window would: the clip in screen pixels, then the display scale. */
struct WindowLikeEditor
{
    WindowLikeEditor (AudioProcessor& processor, float displayScale)
        : editor (processor, MainViewEnvironment { juce::URL(), nullptr }),
          scale (displayScale),
          screen (juce::Image::ARGB, juce::roundToInt (800.0f * scale), juce::roundToInt (572.0f * scale), true)
    {
        editor.setSize (800, 572);
        editor.setVisible (true);
        requested = new RepaintRecorder (editor); // owned by the editor
        editor.setCachedComponentImage (requested);
        requested->area.add (editor.getLocalBounds());
    }

    void paintRequested()
    {
        auto area = requested->area;
        area.transformAll (juce::AffineTransform::scale (scale));
        juce::Graphics g (screen);
        g.reduceClipRegion (area);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, true);
        requested->area.clear();
    }

    AudioProcessorEditor editor;
    const float scale;
    juce::Image screen;
    RepaintRecorder* requested = nullptr;
};

/** One frame at the default editor size, as the display refresh runs it while
    a note plays: the frame callback with samplesPerFrame in the ring
    (analysis, followers, layer writes), and with "repaint" 1 the paint of
    what the frame asked to repaint, as a window would, at the display scale
    "scale" (1 or 2). */
void wholeFrame (benchmark::State& state)
{
    const auto samplesPerFrame = (int) state.range (0);
    const auto withRepaint = state.range (1) != 0;
    const auto scale = (float) state.range (2);
    const juce::ScopedJuceInitialiser_GUI gui;
    const PrivateSettingsFolder settings;

    AudioProcessor processor;
    processor.waveform.waveformSampleRate = sampleRate;
    setHarmonicsOf (processor.display, 196.0f);
    processor.display.fundamentalHz = 640.0f; // the layers spin, so every frame repaints
    processor.display.shelfGainDb = -4.0f;
    processor.display.inputLevelDb[0] = -12.0f;

    WindowLikeEditor window (processor, scale);

    const auto audio = makeFrameOfAudio (samplesPerFrame);
    auto now = 1000.0;

    for (int i = 0; i < 60; ++i)
    {
        window.editor.runFrame (now += 1.0 / 60.0);
        window.paintRequested();
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        processor.waveform.pushChannelAverage (audio, samplesPerFrame);
        state.ResumeTiming();

        window.editor.runFrame (now += 1.0 / 60.0);

        if (withRepaint)
            window.paintRequested();
        else
            window.requested->area.clear();

        benchmark::DoNotOptimize (window.screen.getPixelAt (400, 300));
    }
}

/** A frame with its repaint while the demo tone plays through the processor,
    which measures and publishes as it does in a host: the figure at the size
    music gives it, reaching well past the knob. The audio of a 60 Hz frame
    at 48 kHz is processed outside the timing. */
void liveFrame (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    const juce::ScopedJuceInitialiser_GUI gui;
    const PrivateSettingsFolder settings;

    constexpr int blockSize = 800;
    const auto demo = makeDemoSignal (sampleRate);
    AudioProcessor processor;
    TransportPlayHead transport;
    prepareForOfflineRun (processor, transport, demo.getNumChannels(), sampleRate, blockSize, {});
    WindowLikeEditor window (processor, scale);

    juce::AudioBuffer<float> block (demo.getNumChannels(), blockSize);
    juce::MidiBuffer midi;
    auto now = 1000.0;
    const auto playFrameOfAudio = [&]
    {
        // The demo's middle second, round and round.
        const auto start = demo.getNumSamples() / 2 - (int) sampleRate / 2;
        const auto offset = start + (int) (transport.position % (juce::int64) sampleRate);
        for (int ch = 0; ch < demo.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, demo, ch, offset, blockSize);

        processor.processBlock (block, midi);
        transport.position += blockSize;
    };

    for (int i = 0; i < 120; ++i)
    {
        playFrameOfAudio();
        window.editor.runFrame (now += 1.0 / 60.0);
        window.paintRequested();
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        playFrameOfAudio();
        state.ResumeTiming();

        window.editor.runFrame (now += 1.0 / 60.0);
        window.paintRequested();
        benchmark::DoNotOptimize (window.screen.getPixelAt (400, 300));
    }
}
} // namespace

BENCHMARK (bandAnalysis)->ArgName ("samples")->Arg (800)->Arg (4096)->Unit (benchmark::kMicrosecond);
BENCHMARK (liveFrame)->ArgName ("scale")->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (wholeFrame)
    ->ArgNames ({ "samples", "repaint", "scale" })
    ->Args ({ 800, 0, 1 })
    ->Args ({ 4096, 0, 1 })
    ->Args ({ 800, 1, 1 })
    ->Args ({ 4096, 1, 1 })
    ->Args ({ 800, 1, 2 })
    ->Unit (benchmark::kMicrosecond);
