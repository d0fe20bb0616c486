// The whole processor at full mix on a stereo 48 kHz signal, as a host would
// run it while playing: every equaliser stage, the pitch-following harmonic
// stage and the loudness compensation. The counter "xRealTime" is seconds of
// audio processed per second of CPU time on the audio thread.

#include "processor/AudioProcessor.h"
#include "processor/Parameters.h"
#include "processor/equaliser/LoudnessCompensation.h"
#include "common/TransportPlayHead.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;

/** Two seconds of a 196 Hz tone with eight harmonics, a resonant 27th
    harmonic near 5.3 kHz and a little noise, slightly different in each
    channel. The resonance is a harmonic so that the pitch analysis finds the
    note and the harmonic stage follows it. */
juce::AudioBuffer<float> makeSignal()
{
    juce::AudioBuffer<float> signal (numChannels, (int) sampleRate * 2);
    juce::Random random (42);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            const auto t = (double) i / sampleRate;
            auto value = 0.0;

            for (int harmonic = 1; harmonic <= 8; ++harmonic)
                value += 0.25 / harmonic * std::sin (juce::MathConstants<double>::twoPi * 196.0 * harmonic * t + ch);

            value += 0.05 * std::sin (juce::MathConstants<double>::twoPi * 196.0 * 27.0 * t);
            value += 0.02 * (random.nextFloat() * 2.0f - 1.0f);
            signal.setSample (ch, i, (float) value);
        }
    }

    return signal;
}

void wholeProcessor (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto signal = makeSignal();

    AudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);

    TransportPlayHead transport;
    processor.setPlayHead (&transport);

    auto* mix = processor.apvts.getParameter (Parameters::eqMix.id);
    mix->setValueNotifyingHost (mix->convertTo0to1 (100.0f));
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        if (position + blockSize > signal.getNumSamples())
            position = 0;

        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, signal, ch, position, blockSize);

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position += blockSize;
    }

    processor.releaseResources();

    const auto audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["xRealTime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}
} // namespace

/** The compensation alone with all eleven filters in use: every filter moved
    since the last block (the usual case while cuts are smoothed), or none. */
void compensation (benchmark::State& state)
{
    const auto filtersMove = state.range (0) != 0;
    LoudnessCompensation compensation;
    LoudnessCompensation::FilterSet filters;

    for (size_t k = 0; k < filters.size(); ++k)
    {
        const auto shape = k == 4 ? CompensatedFilter::Shape::lowShelf : CompensatedFilter::Shape::bell;
        filters[k] = { true, shape, 196.0f * (float) (k + 1), k < 4 ? 3.0f : 10.0f, -3.0f };
    }

    auto step = 0.0f;
    for (auto _ : state)
    {
        if (filtersMove)
        {
            step = step > 1.0f ? 0.0f : step + 0.01f;
            for (auto& filter : filters)
                filter.gainDb = -3.0f - step;
        }

        benchmark::DoNotOptimize (compensation.computeCompensationDb (sampleRate, 1.0f, filters));
    }
}

BENCHMARK (wholeProcessor)->Arg (32)->Arg (128)->Arg (512)->Arg (2048)->Unit (benchmark::kMicrosecond);
BENCHMARK (compensation)->ArgName ("filtersMove")->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);
