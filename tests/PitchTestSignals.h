#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// Test tones for the pitch analysis, as functions of the sample index.
namespace testing_support
{
using Signal = std::function<float (long long)>;

inline Signal sine (double hz, double rate, double amplitude = 0.5)
{
    return [=] (long long n) { return (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * (double) n / rate)); };
}

/** A band-limited sawtooth: 20 harmonics with amplitude 1 / h. */
inline Signal sawtooth (double hz, double rate, double amplitude = 0.4)
{
    return [=] (long long n)
    {
        double sum = 0.0;
        for (int h = 1; h <= 20; ++h)
            sum += std::sin (juce::MathConstants<double>::twoPi * h * hz * (double) n / rate) / h;
        return (float) (amplitude * sum);
    };
}

/** A tone whose harmonics 2 to 8 are of equal strength and whose
    fundamental is fundamentalDb below each of them. */
inline Signal weakFundamental (double hz, double rate, double fundamentalDb, double amplitude = 0.1)
{
    const auto fundamentalGain = std::pow (10.0, fundamentalDb / 20.0);
    return [=] (long long n)
    {
        const auto phase = juce::MathConstants<double>::twoPi * hz * (double) n / rate;
        auto sum = fundamentalGain * std::sin (phase);
        for (int h = 2; h <= 8; ++h)
            sum += std::sin (h * phase);
        return (float) (amplitude * sum);
    };
}

enum class Waveform { sawtooth, square };

/** count samples of a sawtooth (harmonic h at 1 / h) or a square wave (odd
    harmonics at 1 / h) up to the 40th harmonic, leaving out those at or
    above half the rate: the whole band for notes above about 600 Hz. */
inline std::vector<float> renderHarmonicWave (Waveform shape, double hz, double rate, int count, double amplitude = 0.3)
{
    const auto highest = std::min (40, (int) std::ceil (0.5 * rate / hz) - 1);
    std::vector<float> samples ((size_t) count);

    for (int n = 0; n < count; ++n)
    {
        // sin (h phase) by the recurrence s(h + 1) = 2 cos (phase) s(h) - s(h - 1):
        // one sine and one cosine per sample however many harmonics there are.
        const auto phase = std::fmod (juce::MathConstants<double>::twoPi * hz * (double) n / rate, juce::MathConstants<double>::twoPi);
        const auto twoCos = 2.0 * std::cos (phase);
        double previous = 0.0, current = std::sin (phase), sum = 0.0;

        for (int h = 1; h <= highest; ++h)
        {
            if (shape == Waveform::sawtooth || h % 2 == 1)
                sum += current / h;
            const auto next = twoCos * current - previous;
            previous = current;
            current = next;
        }

        samples[(size_t) n] = (float) (amplitude * sum);
    }

    return samples;
}

/** The mean of each pair of samples: what the processor hands the pitch
    analysis at rates above 48 kHz up to 96 kHz. */
inline std::vector<float> averagePairs (const std::vector<float>& samples)
{
    std::vector<float> halved (samples.size() / 2);
    for (size_t i = 0; i < halved.size(); ++i)
        halved[i] = (samples[2 * i] + samples[2 * i + 1]) / 2.0f;
    return halved;
}

/** The RMS of a signal over its first second. */
inline double rmsOf (const Signal& signal, double rate)
{
    const auto count = (int) rate;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += juce::square ((double) signal (i));
    return std::sqrt (sum / count);
}

/** Adds seeded white noise of the given RMS to a signal. */
inline Signal withNoise (Signal signal, double rms, int seed = 1)
{
    auto random = std::make_shared<juce::Random> (seed);
    const auto scale = rms * std::sqrt (3.0); // uniform in -a .. a has RMS a / sqrt 3
    return [=] (long long n) { return signal (n) + (float) (scale * (2.0 * random->nextDouble() - 1.0)); };
}

inline std::vector<float> render (const Signal& signal, int count, long long start = 0)
{
    std::vector<float> samples ((size_t) count);
    for (int i = 0; i < count; ++i)
        samples[(size_t) i] = signal (start + i);
    return samples;
}

inline double cents (double hz, double referenceHz)
{
    return 1200.0 * std::log2 (hz / referenceHz);
}
} // namespace testing_support
