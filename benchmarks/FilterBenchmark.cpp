// The audio path's building blocks on a 48 kHz block: bell filters in series
// on a stereo block (as the harmonic and resonance stages run them), once
// through MultiBiquad::processInSeries and once filter by filter, and the
// dynamic bands' detectors on the mono detection signal. The counter
// "xRealTime" is seconds of audio filtered per second of CPU time.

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

/** Arguments: number of bells, block size. filterBlock runs the bells over
    the stereo block. */
template <typename FilterBlock>
void runBells (benchmark::State& state, FilterBlock&& filterBlock)
{
    const auto numFilters = (int) state.range (0);
    const auto blockSize = (int) state.range (1);
    std::vector<std::unique_ptr<MultiBiquad>> filters;
    std::vector<MultiBiquad*> bells;

    for (int f = 0; f < numFilters; ++f)
    {
        filters.push_back (std::make_unique<MultiBiquad>());
        filters.back()->prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
        FilterDesign::setPeak (*filters.back(), sampleRate, 200.0f * (float) (f + 1), 3.0f, -6.0f);
        bells.push_back (filters.back().get());
    }

    const auto noise = makeNoise (2, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);
        filterBlock (bells, juce::dsp::AudioBlock<float> (buffer));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealTime (state, blockSize);
}

void bellsInSeries (benchmark::State& state)
{
    runBells (state, [] (const auto& bells, juce::dsp::AudioBlock<float> block)
              { MultiBiquad::processInSeries (bells, block); });
}

/** The baseline of bellsInSeries: the same bells, each one over the whole block in turn. */
void bellsOneByOne (benchmark::State& state)
{
    runBells (state, [] (const auto& bells, juce::dsp::AudioBlock<float> block)
              {
                  for (auto* bell : bells)
                      bell->process (block);
              });
}

/** Arguments: number of detectors, block size. Band-pass detectors with both
    envelopes, as the harmonic stage runs them; four detectors fill one
    register, a fifth starts the next. */
void detectorBank (benchmark::State& state)
{
    const auto numDetectors = (size_t) state.range (0);
    const auto blockSize = (int) state.range (1);
    std::vector<std::unique_ptr<Detector>> detectors;
    std::vector<Detector*> bank;

    for (size_t d = 0; d < numDetectors; ++d)
    {
        detectors.push_back (std::make_unique<Detector>());
        detectors.back()->setTimes (5.0f, 80.0f);
        detectors.back()->prepare (sampleRate);
        FilterDesign::setBandPass (detectors.back()->filter, sampleRate, 200.0f * (float) (d + 1), 3.0f);
        bank.push_back (detectors.back().get());
    }

    const auto mono = makeNoise (1, blockSize);

    for (auto _ : state)
    {
        DetectorBank::run (bank, mono.getReadPointer (0), (size_t) blockSize, DetectorBank::FullBand::follow);
        benchmark::DoNotOptimize (bank.front()->band.getPower());
    }

    reportRealTime (state, blockSize);
}
} // namespace

BENCHMARK (bellsInSeries)->ArgNames ({ "filters", "block" })->ArgsProduct ({ { 1, 2, 5, 6 }, { 32, 512 } });
BENCHMARK (bellsOneByOne)->ArgNames ({ "filters", "block" })->ArgsProduct ({ { 1, 2, 5, 6 }, { 32, 512 } });
BENCHMARK (detectorBank)->ArgNames ({ "detectors", "block" })->ArgsProduct ({ { 1, 4, 5, 8 }, { 32, 512 } });
