/*
 * Estimates how much the wet filters change the level and turns that into a gain ramp. A
 * log-spaced grid from 20 Hz to the lesser of 20 kHz and 0.45 × the sample rate holds precomputed
 * unit-circle points; each filter's complex response over it is cached by slot and rebuilt only
 * when its shape, frequency, Q, gain, rate or grid top change. computeCompensationDb multiplies
 * the responses, takes weighted sums and solves for the wet gain, and applyCompensationRamp moves
 * linearly from the last applied gain to the new one across each block.
 */
#include "processor/equaliser/LoudnessCompensation.h"
#include "processor/dsp/Levels.h"

#include <algorithm>
#include <cmath>

namespace
{
struct Biquad
{
    double b0, b1, b2, a1, a2;
};

// Coefficients as the stages use them, in double and normalised by a0. The
// amplitude floor here is 1e-12 (a cut of at most 240 dB), enough for a
// response estimate.
Biquad designFilter (const CompensatedFilter& filter, double sampleRate) noexcept
{
    const auto linear = Levels::decibelsToGain ((double) filter.gainDb);
    // A is the square root of the linear gain: +6 dB gives about 2 and A about 1.41; the floor
    // keeps A above zero, so alpha / A stays finite.
    const auto A = std::sqrt (juce::jmax (1.0e-12, linear));
    const auto q = juce::jmax (1.0e-6, (double) filter.q);
    // The 2 Hz floor keeps w above zero; at 48 kHz a 1 kHz filter gives w of about 0.131 rad.
    const auto w = juce::MathConstants<double>::twoPi * juce::jmax (2.0, (double) filter.frequency) / sampleRate;
    const auto cosW = std::cos (w);
    const auto alpha = std::sin (w) / (2.0 * q);

    if (filter.shape == CompensatedFilter::Shape::bell)
    {
        const auto a0 = 1.0 + alpha / A;
        // b1 equals a1, and at 0 dB (A = 1) the numerator equals the denominator, so the bell is
        // exactly neutral.
        return { (1.0 + alpha * A) / a0, -2.0 * cosW / a0, (1.0 - alpha * A) / a0, -2.0 * cosW / a0, (1.0 - alpha / A) / a0 };
    }

    const auto twoSqrtAAlpha = 2.0 * std::sqrt (A) * alpha;
    // At z = 1 the shelf's numerator and denominator reduce to 4A²(1 - cosW) and 4(1 - cosW), so
    // its gain at DC is A², the full linear gain.
    const auto a0 = (A + 1.0) + (A - 1.0) * cosW + twoSqrtAAlpha;
    return { A * ((A + 1.0) - (A - 1.0) * cosW + twoSqrtAAlpha) / a0,
             2.0 * A * ((A - 1.0) - (A + 1.0) * cosW) / a0,
             A * ((A + 1.0) - (A - 1.0) * cosW - twoSqrtAAlpha) / a0,
             -2.0 * ((A - 1.0) + (A + 1.0) * cosW) / a0,
             ((A + 1.0) + (A - 1.0) * cosW - twoSqrtAAlpha) / a0 };
}

// A squared denominator magnitude below this counts as a pole on the unit circle.
constexpr double minimumDenominatorNorm = 1.0e-20;

bool sameFilter (const CompensatedFilter& a, const CompensatedFilter& b) noexcept
{
    // Exact comparison: a band whose gain moved by any amount is rebuilt, while one that stood
    // still keeps its cache.
    return a.shape == b.shape && juce::exactlyEqual (a.frequency, b.frequency) && juce::exactlyEqual (a.q, b.q)
        && juce::exactlyEqual (a.gainDb, b.gainDb);
}
} // namespace

void LoudnessCompensation::reset() noexcept
{
    applied.gainDb = 0.0f;
    applied.linearGain = 1.0f;
}

void LoudnessCompensation::updateGrid (double sampleRate) noexcept
{
    // At 44.1 kHz the top is 19845 Hz; at 48 kHz 0.45 × 48000 = 21600, so it is capped at 20000.
    const auto top = juce::jmax (20.0f, juce::jmin (0.45f * (float) sampleRate, 20000.0f));

    if (juce::exactlyEqual (sampleRate, gridSampleRate) && juce::exactlyEqual (top, gridTop))
        return;

    gridSampleRate = sampleRate;
    gridTop = top;

    for (int i = 0; i < gridSize; ++i)
    {
        // f runs from 20 Hz at the first point to top at the last, evenly spaced in log frequency.
        const auto f = 20.0 * std::pow ((double) top / 20.0, (double) i / (gridSize - 1));
        const auto w = juce::MathConstants<double>::twoPi * f / sampleRate;
        // The 20 Hz point weighs 1 and a 2 kHz point 0.01, so the low end dominates the sums.
        gridWeights[(size_t) i] = 20.0 / f;
        // z⁻¹ and z⁻², stored as separate real and imaginary arrays for the response loop.
        gridZ1.re[(size_t) i] = std::cos (-w);
        gridZ1.im[(size_t) i] = std::sin (-w);
        gridZ2.re[(size_t) i] = std::cos (-2.0 * w);
        gridZ2.im[(size_t) i] = std::sin (-2.0 * w);
    }
}

void LoudnessCompensation::updateResponse (CachedResponse& cache, const CompensatedFilter& filter, double sampleRate) noexcept
{
    if (cache.valid && juce::exactlyEqual (cache.sampleRate, sampleRate) && juce::exactlyEqual (cache.top, gridTop)
        && sameFilter (cache.filter, filter))
        return;

    const auto c = designFilter (filter, sampleRate);

    // H = N / D = N conj(D) / |D|^2, written out on the separate parts (the
    // library's complex operators also guard against NaN and infinity, which
    // these bounded values never reach, at several times the cost).
    std::array<double, gridSize> denominatorNorms;

    for (size_t i = 0; i < (size_t) gridSize; ++i)
    {
        // N = b0 + b1 z⁻¹ + b2 z⁻², and D = 1 + a1 z⁻¹ + a2 z⁻², since a0 was normalised away.
        const auto numeratorRe = c.b0 + c.b1 * gridZ1.re[i] + c.b2 * gridZ2.re[i];
        const auto numeratorIm = c.b1 * gridZ1.im[i] + c.b2 * gridZ2.im[i];
        const auto denominatorRe = 1.0 + c.a1 * gridZ1.re[i] + c.a2 * gridZ2.re[i];
        const auto denominatorIm = c.a1 * gridZ1.im[i] + c.a2 * gridZ2.im[i];
        const auto denominatorNorm = denominatorRe * denominatorRe + denominatorIm * denominatorIm;
        // The floor only prevents a division by zero; points it affects are overwritten below.
        const auto divisor = std::max (denominatorNorm, minimumDenominatorNorm);

        denominatorNorms[i] = denominatorNorm;
        cache.response.re[i] = (numeratorRe * denominatorRe + numeratorIm * denominatorIm) / divisor;
        cache.response.im[i] = (numeratorIm * denominatorRe - numeratorRe * denominatorIm) / divisor;
    }

    // A pole on the unit circle would make the estimate meaningless. Checked
    // in a loop of its own, so that the one above runs without branches.
    for (size_t i = 0; i < (size_t) gridSize; ++i)
    {
        if (denominatorNorms[i] < minimumDenominatorNorm)
        {
            // The filter then counts as neutral (1 + 0j) at that point.
            cache.response.re[i] = 1.0;
            cache.response.im[i] = 0.0;
        }
    }

    cache.valid = true;
    cache.filter = filter;
    cache.sampleRate = sampleRate;
    cache.top = gridTop;
}

float LoudnessCompensation::computeCompensationDb (double sampleRate, float mix, const FilterSet& filters) noexcept
{
    // Written so that NaN also returns 0 dB.
    if (! (sampleRate > 0.0))
        return 0.0f;

    updateGrid (sampleRate);

    GridValues total;
    // The product starts as 1 + 0j, the response of no filter at all.
    total.re.fill (1.0);
    const auto highestFrequency = 0.45f * (float) sampleRate;

    for (size_t k = 0; k < filters.size(); ++k)
    {
        const auto& filter = filters[k];
        // Skipped filters leave the product unchanged and their caches as they were.
        const auto counts = filter.active && filter.frequency > 0.0f && filter.frequency <= highestFrequency
                         && std::abs (filter.gainDb) > 0.001f;
        if (! counts)
            continue;

        updateResponse (responses[k], filter, sampleRate);
        const auto& response = responses[k].response;

        for (size_t i = 0; i < (size_t) gridSize; ++i)
        {
            // re is held back because total.re is still needed for the imaginary part.
            const auto re = total.re[i] * response.re[i] - total.im[i] * response.im[i];
            total.im[i] = total.re[i] * response.im[i] + total.im[i] * response.re[i];
            total.re[i] = re;
        }
    }

    double weightSum = 0.0, powerSum = 0.0, realSum = 0.0;
    for (size_t i = 0; i < (size_t) gridSize; ++i)
    {
        weightSum += gridWeights[i];
        powerSum += gridWeights[i] * (total.re[i] * total.re[i] + total.im[i] * total.im[i]);
        realSum += gridWeights[i] * total.re[i];
    }

    if (weightSum <= 1.0e-12)
        return 0.0f;

    // g is always positive here, so the log is defined; g = 1 gives 0 dB.
    const auto g = solveWetGain (weightSum, powerSum, realSum, (double) mix);
    return juce::jlimit (-24.0f, 24.0f, (float) (20.0 * std::log10 (g)));
}

double LoudnessCompensation::solveWetGain (double weightSum, double powerSum, double realSum, double mix) noexcept
{
    // The mixed output at each point is (1 - m) + m·g·H; setting its weighted power (1 - m)²W +
    // 2m(1 - m)gR + m²g²P equal to W gives a·g² + b·g + c = 0. With m = 1 and a flat -6 dB cut (H
    // = 0.5), a = 0.25W, b = 0 and c = -W, so g = 2, or +6 dB.
    const auto m = juce::jmax (0.0, mix);
    const auto a = m * m * powerSum;
    const auto b = 2.0 * m * (1.0 - m) * realSum;
    const auto c = ((1.0 - m) * (1.0 - m) - 1.0) * weightSum;
    // Only a finite, positive gain is usable; anything else falls back to 1.
    const auto usable = [] (double root) { return std::isfinite (root) && root > 0.0; };

    double g = 1.0;

    // a is near zero when the mix is 0 or the filters leave almost no power, and the equation
    // becomes linear.
    if (a > 1.0e-12)
    {
        const auto discriminant = b * b - 4.0 * a * c;

        if (discriminant >= 0.0)
        {
            const auto r1 = (-b + std::sqrt (discriminant)) / (2.0 * a);
            const auto r2 = (-b - std::sqrt (discriminant)) / (2.0 * a);

            // Of two usable roots the one closer to 1 wins, the smallest change of level; if
            // neither is usable, the final check returns 1.
            if (! usable (r2))
                g = r1;
            else if (! usable (r1))
                g = r2;
            else
                g = std::abs (r2 - 1.0) < std::abs (r1 - 1.0) ? r2 : r1;
        }
    }
    else if (std::abs (b) > 1.0e-12)
    {
        // The linear case: b·g + c = 0.
        g = -c / b;
    }

    return usable (g) ? g : 1.0;
}

float LoudnessCompensation::computeHarmonicPenaltyDb (float mix, const std::array<float, 4>& gainsDb) noexcept
{
    // The weights sum to 1 and favour the lower harmonics; at mix 1 with gains of -4, -10, -8 and
    // -4 dB the weighted sum is 6.6, giving a penalty of 1.32 dB.
    constexpr std::array<float, 4> weights { 0.4f, 0.3f, 0.2f, 0.1f };
    float weighted = 0.0f;
    for (size_t k = 0; k < weights.size(); ++k)
        weighted += weights[k] * std::abs (gainsDb[k]);

    return juce::jmax (0.0f, mix) * 0.2f * weighted;
}

void LoudnessCompensation::applyCompensationRamp (juce::AudioBuffer<float>& wet, float compensationDb, float penaltyDb) noexcept
{
    applied.compensationDb = compensationDb;
    applied.penaltyDb = penaltyDb;
    // The penalty lowers the make-up gain rather than adding to it.
    applied.gainDb = compensationDb - penaltyDb;

    const auto target = Levels::decibelsToGain (applied.gainDb);
    const auto numSamples = wet.getNumSamples();

    // An empty or cleared buffer is left alone, but the applied gain still jumps to the target
    // below.
    if (wet.getNumChannels() > 0 && numSamples > 0 && ! wet.hasBeenCleared())
    {
        // Going from 1.0 to 2.0 over 4 samples, step is 0.25 and the gains are 1, 1.25, 1.5 and
        // 1.75; the next block starts at 2.0.
        const auto step = (target - applied.linearGain) / (float) numSamples;

        for (int ch = 0; ch < wet.getNumChannels(); ++ch)
        {
            auto* samples = wet.getWritePointer (ch);
            for (int i = 0; i < numSamples; ++i)
                samples[i] *= applied.linearGain + (float) i * step;
        }
    }

    applied.linearGain = target;
}
