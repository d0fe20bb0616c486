// The whole processor at full mix on a stereo 48 kHz signal, as a host would
// run it while playing. The counter "xRealTime" is seconds of audio processed
// per second of CPU time on the audio thread.

#include "processor/AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;

class PlayingTransport final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        return info;
    }
};

/** Two seconds of a 196 Hz tone with eight harmonics, a resonance near 5.2 kHz
    and a little noise, slightly different in each channel. */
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

            value += 0.05 * std::sin (juce::MathConstants<double>::twoPi * 5200.0 * t);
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

    PlayingTransport transport;
    processor.setPlayHead (&transport);

    auto* mix = processor.apvts.getParameter ("eqMix");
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

BENCHMARK (wholeProcessor)->Arg (32)->Arg (128)->Arg (512)->Arg (2048)->Unit (benchmark::kMicrosecond);
