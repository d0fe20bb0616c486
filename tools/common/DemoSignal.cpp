#include "common/DemoSignal.h"

#include <cmath>

juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
{
    constexpr double seconds = 4.0;
    constexpr double fundamental = 196.0;
    constexpr double vibratoRate = 5.0, vibratoCents = 25.0;
    // A narrow, tall resonance: about one harmonic at a time rings in it, and
    // with the vibrato it swells and fades like a formant. It stands far
    // enough above the neighbouring spectrum for the resonance stage to act.
    constexpr double resonanceHz = 5220.0, resonanceWidthHz = 60.0, resonanceBoost = 44.0;
    // Rumble well below the note: louder, it would hide the note's period
    // from the pitch analysis.
    constexpr double rumbleHz = 40.0, rumbleLevel = 0.035;
    constexpr double toneLevel = 0.18;
    constexpr int harmonics = 40;

    const auto numSamples = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, numSamples);

    double phase = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        const auto cents = vibratoCents * std::sin (juce::MathConstants<double>::twoPi * vibratoRate * t);
        const auto frequency = fundamental * std::pow (2.0, cents / 1200.0);
        phase += juce::MathConstants<double>::twoPi * frequency / sampleRate;

        double tone = 0.0;
        for (int k = 1; k <= harmonics && k * frequency < 0.45 * sampleRate; ++k)
        {
            // A sawtooth-like spectrum with a narrow resonant bump.
            const auto distance = (k * frequency - resonanceHz) / resonanceWidthHz;
            const auto resonance = 1.0 + resonanceBoost * std::exp (-distance * distance);
            tone += resonance * std::sin (k * phase) / k;
        }

        const auto envelope = juce::jmin (1.0, t * 20.0, (seconds - t) * 20.0);
        const auto rumble = rumbleLevel * std::sin (juce::MathConstants<double>::twoPi * rumbleHz * t);
        // Low enough that the processed demo, with its loudness compensation,
        // stays below full scale at mix 100.
        const auto sample = (float) (envelope * (toneLevel * tone + rumble));

        buffer.setSample (0, i, sample);
        buffer.setSample (1, i, sample);
    }

    return buffer;
}
