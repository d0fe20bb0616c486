/*
 * Tests LoudnessCompensation: the wet-gain solver, the weighted grid evaluation of the counted
 * filters, the ±24 dB clamp, caching across calls, the harmonic penalty and the per-block gain
 * ramp. plainCompensationDb rebuilds the weighted sums independently with the standard peaking and
 * low-shelf biquad formulas and complex arithmetic. It then hands them to the real solveWetGain,
 * so the comparison tests only how the sums are built. Random filter sets at four sample rates
 * check that path, and the other tests pin down edge cases such as neutral, out-of-band,
 * degenerate and extreme filters.
 */
#include "processor/equaliser/LoudnessCompensation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
using Shape = CompensatedFilter::Shape;
using FilterSet = LoudnessCompensation::FilterSet;

// Helpers build active filters; shelves always use Q 0.45.
CompensatedFilter bell (float frequency, float q, float gainDb) { return { true, Shape::bell, frequency, q, gainDb }; }
CompensatedFilter shelf (float frequency, float gainDb) { return { true, Shape::lowShelf, frequency, 0.45f, gainDb }; }

float gainDbOf (double g) { return (float) (20.0 * std::log10 (g)); }

/** The compensation evaluated plainly: each counted filter's textbook
    coefficients, its response by complex division at 24 log-spaced points
    from 20 Hz with weights 1/f, and the balance solved from the sums. */
float plainCompensationDb (double fs, float mix, const FilterSet& filters)
{
    // The grid top is 0.45 fs capped at 20 kHz: 20000 Hz at 48 kHz, 19845 Hz at 44.1 kHz.
    const auto top = (double) juce::jmin (0.45f * (float) fs, 20000.0f);
    double weightSum = 0.0, powerSum = 0.0, realSum = 0.0;

    for (int i = 0; i < LoudnessCompensation::gridSize; ++i)
    {
        // Point 0 is 20 Hz and point 23 is the top, spaced evenly in log frequency.
        const auto f = 20.0 * std::pow (top / 20.0, i / 23.0);
        // z is e^(-jw), the unit delay at f. The numerators and denominators below are polynomials
        // in it.
        const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / fs);
        std::complex<double> total (1.0);

        for (const auto& filter : filters)
        {
            // The same exclusions as the real code is expected to apply: inactive filters,
            // non-positive frequencies, and corners above 0.45 fs.
            if (! filter.active || filter.frequency <= 0.0f || filter.frequency > 0.45f * (float) fs)
                continue;

            // A is the square root of the linear gain, as the biquad formulas require.
            const auto A = std::pow (10.0, filter.gainDb / 40.0);
            const auto w = juce::MathConstants<double>::twoPi * filter.frequency / fs;
            const auto alpha = std::sin (w) / (2.0 * filter.q);
            const auto c = std::cos (w);
            std::complex<double> numerator, denominator;

            if (filter.shape == Shape::bell)
            {
                numerator = 1.0 + alpha * A - 2.0 * c * z + (1.0 - alpha * A) * z * z;
                denominator = 1.0 + alpha / A - 2.0 * c * z + (1.0 - alpha / A) * z * z;
            }
            else
            {
                const auto s = 2.0 * std::sqrt (A) * alpha;
                numerator = A * ((A + 1.0 - (A - 1.0) * c + s) + 2.0 * (A - 1.0 - (A + 1.0) * c) * z + (A + 1.0 - (A - 1.0) * c - s) * z * z);
                denominator = (A + 1.0 + (A - 1.0) * c + s) - 2.0 * (A - 1.0 + (A + 1.0) * c) * z + (A + 1.0 + (A - 1.0) * c - s) * z * z;
            }

            // Filters in series multiply their responses.
            total *= numerator / denominator;
        }

        // The 20 / f weighting gives 1 at 20 Hz and 0.001 at 20 kHz, so low frequencies dominate
        // the sums.
        weightSum += 20.0 / f;
        // The power sum uses |H|^2 and the real sum uses Re H, both weighted the same way.
        powerSum += 20.0 / f * std::norm (total);
        realSum += 20.0 / f * total.real();
    }

    return gainDbOf (LoudnessCompensation::solveWetGain (weightSum, powerSum, realSum, mix));
}
} // namespace

TEST (LoudnessCompensation, NeutralStagesNeedNoCompensationAtAnyMix)
{
    LoudnessCompensation compensation;
    FilterSet filters;
    // A 0 dB bell and a -0.0005 dB bell must both be left out, even at mix 0.
    filters[0] = bell (220.0f, 2.0f, 0.0f);            // 0 dB: not counted
    filters[5] = bell (3000.0f, 10.0f, -0.0005f);       // below 0.001 dB: not counted

    for (const auto mix : { 0.0f, 0.01f, 0.3f, 0.5f, 1.0f })
        EXPECT_NEAR (compensation.computeCompensationDb (48000.0, mix, filters), 0.0f, 1e-5f) << mix;
}

TEST (LoudnessCompensation, UniformRealCutIsMadeUpByItsInverseAtAnyMix)
{
    // |H| = 0.5 everywhere: the root of the balance is 1 / |H|, +6.02 dB.
    for (const auto mix : { 0.1, 0.5, 0.8, 1.0 })
    {
        // Weights 10, power 10 x 0.25 and real 10 x 0.5 describe |H| = 0.5 at every point, so the
        // gain is 2.
        const auto g = LoudnessCompensation::solveWetGain (10.0, 10.0 * 0.25, 10.0 * 0.5, mix);
        EXPECT_NEAR (gainDbOf (g), 6.0206f, 1e-3f) << mix;
    }
}

TEST (LoudnessCompensation, DegenerateBalancesFallBackToUnity)
{
    struct Case { const char* name; double weights, power, real, mix, expected; };
    // The expected values fit the quadratic mix² P g² + 2 mix (1 - mix) R g + ((1 - mix)² - 1) W =
    // 0. In the linear case this is 0.25 g - 0.75 = 0, so g = 3. With mix 3 the discriminant is
    // 1.44 - 108, below zero.
    const Case cases[] {
        { "no power, no real part", 1.0, 0.0, 0.0, 1.0, 1.0 },
        { "negative discriminant (mix beyond 2)", 1.0, 1.0, 0.1, 3.0, 1.0 },
        { "mix 0", 1.0, 0.2, 0.4, 0.0, 1.0 },
        { "negative mix counts as 0", 1.0, 0.2, 0.4, -3.0, 1.0 },
        { "non-finite sums", 1.0, std::nan (""), 0.5, 1.0, 1.0 },
        { "linear case", 1.0, 0.0, 0.5, 0.5, 3.0 },       // a = 0: g = -c / b
    };

    for (const auto& c : cases)
        EXPECT_NEAR (LoudnessCompensation::solveWetGain (c.weights, c.power, c.real, c.mix), c.expected, 1e-9) << c.name;
}

TEST (LoudnessCompensation, ResultIsClampedToPlusMinus24Db)
{
    LoudnessCompensation compensation;
    FilterSet deepCut;
    // A -30 dB shelf at 18 kHz asks for more than 24 dB of make-up. A +30 dB boost asks for more
    // than 24 dB of cut. Both are clamped.
    deepCut[4] = shelf (18000.0f, -30.0f);
    EXPECT_FLOAT_EQ (compensation.computeCompensationDb (48000.0, 1.0f, deepCut), 24.0f);

    FilterSet boost;
    boost[4] = shelf (18000.0f, 30.0f);
    EXPECT_FLOAT_EQ (compensation.computeCompensationDb (48000.0, 1.0f, boost), -24.0f);
}

TEST (LoudnessCompensation, VanishingResponseFallsBackToUnity)
{
    // Cuts so deep that the weighted power is numerically zero leave the
    // quadratic degenerate: the gain falls back to 0 dB instead of exploding.
    LoudnessCompensation compensation;
    FilterSet filters;
    // Every filter in the set becomes the same -60 dB shelf, so the cuts stack.
    for (auto& filter : filters)
        filter = shelf (18000.0f, -60.0f);
    EXPECT_FLOAT_EQ (compensation.computeCompensationDb (48000.0, 1.0f, filters), 0.0f);
}

TEST (LoudnessCompensation, SingleBellCutGivesAModestBoost)
{
    LoudnessCompensation compensation;
    FilterSet filters;
    filters[1] = bell (440.0f, 3.0f, -10.0f);

    // A narrow -10 dB bell gets a positive make-up of under 10 dB at both mixes.
    const auto half = compensation.computeCompensationDb (48000.0, 0.5f, filters);
    const auto full = compensation.computeCompensationDb (48000.0, 1.0f, filters);
    EXPECT_GT (half, 0.0f);
    EXPECT_GT (full, 0.0f);
    EXPECT_LT (full, 10.0f);
}

TEST (LoudnessCompensation, CachedResponsesGiveTheSameResultAsFreshOnes)
{
    FilterSet first, second;
    first[0] = bell (200.0f, 2.0f, -3.0f);
    first[4] = shelf (2000.0f, -8.0f);
    first[7] = bell (5223.3f, 10.0f, -6.0f);
    second = first;
    // second differs from first by one changed gain and one added band, so a reused instance must
    // notice both.
    second[4].gainDb = -12.0f;      // one filter moved
    second[9] = bell (9094.3f, 10.0f, -2.0f);

    LoudnessCompensation reused;
    reused.computeCompensationDb (44100.0, 1.0f, first);
    const auto afterChange = reused.computeCompensationDb (44100.0, 1.0f, second);
    // A rate change on the same instance must also give the fresh result, compared exactly.
    const auto afterRateChange = reused.computeCompensationDb (96000.0, 1.0f, second);

    LoudnessCompensation fresh, freshAtOtherRate;
    EXPECT_EQ (afterChange, fresh.computeCompensationDb (44100.0, 1.0f, second));
    EXPECT_EQ (afterRateChange, freshAtOtherRate.computeCompensationDb (96000.0, 1.0f, second));
}

TEST (LoudnessCompensation, MatchesAPlainEvaluationOfTheFilterResponses)
{
    // Fixed seed 7 keeps the 200 random trials the same on every run.
    juce::Random random (7);

    for (const auto fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int trial = 0; trial < 50; ++trial)
        {
            FilterSet filters;
            const auto fundamental = 40.0f + random.nextFloat() * 400.0f;

            for (size_t k = 0; k < filters.size(); ++k)
            {
                const auto harmonic = k < 4 ? (float) (k + 1) * fundamental : 0.0f;
                // The first four filters are harmonics of a 40 to 440 Hz fundamental. Filter 4 is
                // a shelf at ten times the fundamental. The rest are bells between 3 and 12 kHz.
                const auto frequency = k < 4 ? harmonic : k == 4 ? 10.0f * fundamental : 3000.0f + random.nextFloat() * 9000.0f;
                const auto shape = k == 4 ? Shape::lowShelf : Shape::bell;
                // Each filter is active with probability 3/4. Bell Q runs from 0.5 to 12.5 and
                // gain from 0 to -24 dB.
                filters[k] = { random.nextInt (4) != 0, shape, frequency, k == 4 ? 0.45f : 0.5f + random.nextFloat() * 12.0f,
                               -random.nextFloat() * 24.0f };
            }

            // Mix reaches up to 1.25, beyond full wet, to cover the over-100% range.
            const auto mix = random.nextFloat() * 1.25f;
            LoudnessCompensation compensation;
            const auto expected = juce::jlimit (-24.0f, 24.0f, plainCompensationDb (fs, mix, filters));
            ASSERT_NEAR (compensation.computeCompensationDb (fs, mix, filters), expected, 1e-4f) << fs << " Hz, trial " << trial;
        }
    }
}

TEST (LoudnessCompensation, FiltersOutsideTheBandAreIgnored)
{
    LoudnessCompensation compensation;
    FilterSet filters;
    // 30 kHz is above 0.45 x 48000 = 21600 Hz. Together with zero, negative and inactive filters,
    // nothing here may count.
    filters[0] = bell (30000.0f, 2.0f, -20.0f);  // above 0.45 fs at 48 kHz
    filters[1] = bell (0.0f, 2.0f, -20.0f);
    filters[2] = bell (-5.0f, 2.0f, -20.0f);
    filters[3] = { false, Shape::bell, 1000.0f, 2.0f, -20.0f };
    EXPECT_NEAR (compensation.computeCompensationDb (48000.0, 1.0f, filters), 0.0f, 1e-5f);
}

TEST (LoudnessCompensation, HarmonicPenaltyWeightsTheLowerBandsMore)
{
    EXPECT_NEAR (LoudnessCompensation::computeHarmonicPenaltyDb (1.0f, { -4.0f, -10.0f, -8.0f, -4.0f }), 1.32f, 1e-5f);
    // The penalty scales linearly with mix, 1.32 dB at mix 1 and 0.66 dB at 0.5, and is zero for
    // negative mix.
    EXPECT_NEAR (LoudnessCompensation::computeHarmonicPenaltyDb (0.5f, { -4.0f, -10.0f, -8.0f, -4.0f }), 0.66f, 1e-5f);
    EXPECT_EQ (LoudnessCompensation::computeHarmonicPenaltyDb (-1.0f, { -4.0f, -10.0f, -8.0f, -4.0f }), 0.0f);
}

TEST (LoudnessCompensation, RampStartsFromUnityAfterResetAndReachesTheTarget)
{
    LoudnessCompensation compensation;
    juce::AudioBuffer<float> buffer (2, 100);
    buffer.clear();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 100; ++i)
            buffer.setSample (ch, i, 1.0f);

    // 6 dB compensation with no penalty. The target is about 1.9953, and sample 99 reaches 1 + 99
    // x 0.9953 / 100, about 1.985.
    compensation.applyCompensationRamp (buffer, 6.0f, 0.0f);
    const auto target = std::pow (10.0f, 6.0f / 20.0f);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_FLOAT_EQ (buffer.getSample (ch, 0), 1.0f);                                  // each channel starts at unity
        EXPECT_NEAR (buffer.getSample (ch, 99), 1.0f + 99.0f * (target - 1.0f) / 100.0f, 1e-6f);
    }
    EXPECT_FLOAT_EQ (compensation.getAppliedGain().linearGain, target);

    compensation.reset();
    // reset returns the applied gain to unity, so the next ramp starts from 1.
    EXPECT_EQ (compensation.getAppliedGain().linearGain, 1.0f);

    // A buffer marked clear is left alone, but the gain still moves on.
    juce::AudioBuffer<float> silent (2, 10);
    silent.clear();
    // 3 dB compensation less 1 dB penalty gives the 2 dB that the applied gain must reach even
    // without touching the cleared buffer.
    compensation.applyCompensationRamp (silent, 3.0f, 1.0f);
    EXPECT_TRUE (silent.hasBeenCleared());
    EXPECT_FLOAT_EQ (compensation.getAppliedGain().gainDb, 2.0f);
    EXPECT_FLOAT_EQ (compensation.getAppliedGain().linearGain, std::pow (10.0f, 2.0f / 20.0f));
}

TEST (LoudnessCompensation, ShelfOverTheWholeGridIsAlmostFullyMadeUp)
{
    // A low shelf whose corner lies above the grid cuts every grid point by
    // nearly its gain, so at mix 1 the compensation is nearly that gain.
    LoudnessCompensation compensation;
    FilterSet filters;
    // The shelf corner at 20 kHz sits at the grid top at 48 kHz, so every grid point is cut by
    // nearly 12 dB.
    filters[4] = shelf (20000.0f, -12.0f);
    const auto made = compensation.computeCompensationDb (48000.0, 1.0f, filters);
    EXPECT_GT (made, 9.0f);
    EXPECT_LT (made, 12.5f);
}
