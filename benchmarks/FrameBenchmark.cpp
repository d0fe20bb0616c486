// The editor's per-frame work on the waveform ring: draining it through the
// five band filters. A 60 Hz frame at 48 kHz finds 800 samples in the ring;
// 4096 is one full analysis chunk.

#include "editor/BandAnalysis.h"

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

void bandAnalysis (benchmark::State& state)
{
    const auto samplesPerFrame = (int) state.range (0);
    WaveformFeed feed;
    PublishedDisplayValues published;
    setHarmonicsOf (published, 196.0f);

    juce::AudioBuffer<float> frameOfAudio (1, samplesPerFrame);
    for (int i = 0; i < samplesPerFrame; ++i)
        frameOfAudio.setSample (0, i, 0.5f * std::sin (0.0257f * (float) i));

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
} // namespace

BENCHMARK (bandAnalysis)->ArgName ("samples")->Arg (800)->Arg (4096)->Unit (benchmark::kMicrosecond);
