// The audio path's building blocks on a stereo 48 kHz block: bell filters in
// series (as the harmonic and resonance stages run them), and the dynamic
// bands' detectors. The counter "xRealTime" is seconds of audio filtered per
// second of CPU time.

#include "processor/dsp/DetectorBank.h"
#include "processor/dsp/FilterDesign.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> noise (numChannels, numSamples);
    juce::Random random (3);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (ch, i, random.nextFloat() - 0.5f);

    return noise;
}

void reportRealTime (benchmark::State& state, int blockSize)
{
    const auto audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["xRealTime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

/** Arguments: number of bells, block size. */
void bellsInSeries (benchmark::State& state)
{
    const auto numFilters = (int) state.range (0);
    const auto blockSize = (int) state.range (1);
    std::vector<std::unique_ptr<MultiBiquad>> filters;
    std::vector<MultiBiquad*> series;

    for (int f = 0; f < numFilters; ++f)
    {
        filters.push_back (std::make_unique<MultiBiquad>());
        filters.back()->prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
        FilterDesign::setPeak (*filters.back(), sampleRate, 200.0f * (float) (f + 1), 3.0f, -6.0f);
        series.push_back (filters.back().get());
    }

    const auto noise = makeNoise (2, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);
        MultiBiquad::processInSeries (series, juce::dsp::AudioBlock<float> (buffer));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealTime (state, blockSize);
}
} // namespace

BENCHMARK (bellsInSeries)->ArgNames ({ "filters", "block" })->ArgsProduct ({ { 1, 2, 5, 6 }, { 32, 512 } });
