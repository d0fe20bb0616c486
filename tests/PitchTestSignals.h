#pragma once

#include <juce_core/juce_core.h>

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
