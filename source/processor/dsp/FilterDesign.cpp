/*
 * Computes the equaliser stages' coefficients with bilinear-transform formulas and writes them
 * into an existing MultiBiquad. Each setter first hands startDesign a Design tagged with its Kind,
 * and returns at once when nothing changed since the filter's last design. Frequencies are first
 * clamped by effectiveFrequency, and bells and shelves also go through angularFrequency.
 * setNeutral is only a setPeak call at 0 dB.
 */
#include "processor/dsp/FilterDesign.h"
#include "processor/dsp/Levels.h"

#include <cmath>

namespace FilterDesign
{
namespace
{
// Each value becomes the Design's kind, so two stage types with equal parameters never count as
// the same design.
enum Kind
{
    firstOrderHighPass,
    bandPass,
    peak,
    lowShelf,
    butterworthLowPass
};

constexpr float pi = juce::MathConstants<float>::pi;

// The square root of the linear gain, floored so that a cut of any depth
// (at most -300 dB) keeps every coefficient finite.
float squareRootGain (float gainDb) noexcept
{
    // decibelsToGain returns 0 at or below -100 dB, and without this floor setPeak would divide
    // alpha by a zero amplitude.
    return std::sqrt (juce::jmax (1.0e-15f, Levels::decibelsToGain (gainDb)));
}

// The angular frequency of a bell or shelf, never below 2 Hz.
float angularFrequency (float frequency, double sampleRate) noexcept
{
    return 2.0f * pi * juce::jmax (2.0f, effectiveFrequency (frequency, sampleRate)) / (float) sampleRate;
}
} // namespace

// At 48 kHz a 10 Hz request gives 20 Hz, and a 30 kHz request gives 21.6 kHz.
float effectiveFrequency (float frequency, double sampleRate) noexcept
{
    if (frequency < 20.0f)
        return 20.0f;

    return juce::jmin (frequency, 0.45f * (float) sampleRate);
}

// Frequencies below 20 Hz are compared as 20 Hz, so they never count as above the ceiling.
bool isAboveCeiling (float frequency, double sampleRate) noexcept
{
    return juce::jmax (20.0f, frequency) > 0.45f * (float) sampleRate;
}

void setFirstOrderHighPass (MultiBiquad& filter, double sampleRate, float frequency) noexcept
{
    if (! filter.startDesign ({ firstOrderHighPass, sampleRate, frequency }))
        return;

    // At 48 kHz and 12 kHz, k = tan (π / 4) = 1 and norm = 0.5, so the coefficients are 0.5, -0.5
    // and 0.
    const auto k = std::tan (pi * effectiveFrequency (frequency, sampleRate) / (float) sampleRate);
    const auto norm = 1.0f / (1.0f + k);

    // Because b1 = -b0, the numerator is zero at DC.
    filter.setFirstOrderCoefficients (norm, -norm, (k - 1.0f) * norm);
}

void setBandPass (MultiBiquad& filter, double sampleRate, float frequency, float q) noexcept
{
    if (! filter.startDesign ({ bandPass, sampleRate, frequency, q }))
        return;

    // k is a cotangent, so the middle coefficient below has the sign of 1 - k², unlike the tangent
    // form of the high-pass.
    const auto k = 1.0f / std::tan (pi * effectiveFrequency (frequency, sampleRate) / (float) sampleRate);
    const auto kSquared = k * k;
    const auto norm = 1.0f / (k / q + 1.0f + kSquared);

    // a0 is passed as 1 because norm has already divided everything through. b1 = 0 and b2 = -b0
    // put zeros at DC and Nyquist.
    filter.setCoefficients (k / q * norm, 0.0f, -k / q * norm,
                            1.0f, 2.0f * (1.0f - kSquared) * norm, (1.0f - k / q + kSquared) * norm);
}

void setPeak (MultiBiquad& filter, double sampleRate, float frequency, float q, float gainDb) noexcept
{
    if (! filter.startDesign ({ peak, sampleRate, frequency, q, gainDb }))
        return;

    const auto amplitude = squareRootGain (gainDb);
    const auto w = angularFrequency (frequency, sampleRate);
    const auto alpha = std::sin (w) / (2.0f * q);
    const auto cosW = std::cos (w);

    // These are not yet normalised, so setCoefficients divides them by a0. At 0 dB the amplitude
    // is 1, so b equals a and the filter counts as an identity.
    filter.setCoefficients (1.0f + alpha * amplitude, -2.0f * cosW, 1.0f - alpha * amplitude,
                            1.0f + alpha / amplitude, -2.0f * cosW, 1.0f - alpha / amplitude);
}

void setNeutral (MultiBiquad& filter, double sampleRate) noexcept
{
    // This shares setPeak's Design record, so a later setPeak with 1000 Hz, Q 1 and 0 dB at the
    // same rate is skipped as unchanged.
    setPeak (filter, sampleRate, 1000.0f, 1.0f, 0.0f);
}

void setLowShelf (MultiBiquad& filter, double sampleRate, float frequency, float q, float gainDb) noexcept
{
    if (! filter.startDesign ({ lowShelf, sampleRate, frequency, q, gainDb }))
        return;

    // At +12 dB the linear gain is about 3.98, so a is about 1.995.
    const auto a = squareRootGain (gainDb);
    const auto w = angularFrequency (frequency, sampleRate);
    const auto cosW = std::cos (w);
    const auto twoSqrtAAlpha = 2.0f * std::sqrt (a) * std::sin (w) / (2.0f * q);

    filter.setCoefficients (a * ((a + 1.0f) - (a - 1.0f) * cosW + twoSqrtAAlpha),
                            2.0f * a * ((a - 1.0f) - (a + 1.0f) * cosW),
                            a * ((a + 1.0f) - (a - 1.0f) * cosW - twoSqrtAAlpha),
                            (a + 1.0f) + (a - 1.0f) * cosW + twoSqrtAAlpha,
                            -2.0f * ((a - 1.0f) + (a + 1.0f) * cosW),
                            (a + 1.0f) + (a - 1.0f) * cosW - twoSqrtAAlpha);
}

void setButterworthLowPass (MultiBiquad& filter, double sampleRate, float frequency) noexcept
{
    if (! filter.startDesign ({ butterworthLowPass, sampleRate, frequency }))
        return;

    const auto k = 1.0f / std::tan (pi * effectiveFrequency (frequency, sampleRate) / (float) sampleRate);
    const auto kSquared = k * k;
    // The √2 · k term sets the Q to 1/√2. At a quarter of the sample rate k = 1 and norm ≈ 0.293,
    // giving b = 0.293, 0.586, 0.293, a1 = 0 and a2 ≈ 0.172.
    const auto norm = 1.0f / (1.0f + juce::MathConstants<float>::sqrt2 * k + kSquared);

    filter.setCoefficients (norm, 2.0f * norm, norm,
                            1.0f, 2.0f * (1.0f - kSquared) * norm,
                            (1.0f - juce::MathConstants<float>::sqrt2 * k + kSquared) * norm);
}
} // namespace FilterDesign
