/*
 * Checks FilterDesign's biquad designers against closed-form magnitudes of analogue prototypes
 * mapped by the bilinear transform, including the 20 Hz floor, the ceiling at 0.45 times the
 * sample rate and the -100 dB gain floor. Further tests compare raw coefficients: every gain at or
 * below the floor gives one bell, redesigning a reused filter equals a fresh design, and
 * setNeutral equals a 0 dB bell. MultiBiquad's processing is then compared bit for bit with a
 * plain JUCE IIR filter, and processInSeries with running each filter in turn, over several
 * channel counts and block sizes.
 */
#include "support/EqualiserTestSupport.h"
#include "processor/dsp/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// One entry per FilterDesign setter under test; design below dispatches on it.
enum class Kind
{
    highPass,
    bandPass,
    peak,
    lowShelf,
    butterworthLowPass
};

struct DesignCase
{
    const char* name;
    Kind kind;
    double sampleRate;
    float frequency, q, gainDb;
    // Tested against the frequency limits: 5 Hz becomes 20 Hz, and 5000 Hz at 8000 Hz becomes 0.45
    // × 8000 = 3600 Hz.
    double expectedCentre; // where the filter must end up after the frequency limits
};

// Each setter gets only the inputs it takes: high-pass and Butterworth take no q or gain.
void design (MultiBiquad& filter, const DesignCase& c)
{
    switch (c.kind)
    {
        case Kind::highPass: FilterDesign::setFirstOrderHighPass (filter, c.sampleRate, c.frequency); break;
        case Kind::bandPass: FilterDesign::setBandPass (filter, c.sampleRate, c.frequency, c.q); break;
        case Kind::peak: FilterDesign::setPeak (filter, c.sampleRate, c.frequency, c.q, c.gainDb); break;
        case Kind::lowShelf: FilterDesign::setLowShelf (filter, c.sampleRate, c.frequency, c.q, c.gainDb); break;
        case Kind::butterworthLowPass: FilterDesign::setButterworthLowPass (filter, c.sampleRate, c.frequency); break;
    }
}

/** The linear gain a bell or shelf reaches, floored at -300 dB. */
double centreGain (float gainDb)
{
    // Exactly -100 dB jumps to 1e-15 rather than 1e-5, matching designs that treat -100 dB and
    // below as one floor.
    return gainDb <= -100.0f ? 1.0e-15 : juce::jmax (1.0e-15, std::pow (10.0, gainDb / 20.0));
}

/** The analogue prototypes mapped by the bilinear transform, written as
    magnitudes of the warped frequency ratio rather than as coefficients. */
double closedFormMagnitude (const DesignCase& c, double frequency)
{
    // tan(pi f / fs) is the bilinear transform's frequency warp; dividing by the warped centre
    // makes r exactly 1 at the centre.
    const auto warped = [&] (double f) { return std::tan (juce::MathConstants<double>::pi * f / c.sampleRate); };
    const auto r = warped (frequency) / warped (c.expectedCentre);
    const auto q = (double) c.q;

    switch (c.kind)
    {
        case Kind::highPass:
            // First-order high-pass: at r = 1 this gives 1 / sqrt 2, the -3 dB corner.
            return r / std::sqrt (r * r + 1.0);

        case Kind::bandPass:
            // At r = 1 the first term vanishes and this reduces to (1/q) / (1/q) = 1: unity at the
            // centre, whatever the q.
            return (r / q) / std::sqrt (std::pow (1.0 - r * r, 2.0) + std::pow (r / q, 2.0));

        case Kind::peak:
        {
            // a is the square root of the linear gain. At r = 1 the ratio is (a/q)² / (1/(aq))² =
            // a⁴, whose square root a² is the full gain; for -6 dB, a ≈ 0.708 and the centre gain
            // ≈ 0.501.
            const auto a = std::sqrt (centreGain (c.gainDb));
            const auto num = std::pow (1.0 - r * r, 2.0) + std::pow (r * a / q, 2.0);
            const auto den = std::pow (1.0 - r * r, 2.0) + std::pow (r / (a * q), 2.0);
            return std::sqrt (num / den);
        }

        case Kind::lowShelf:
        {
            // A (s² + sqrt(A)/Q s + A) / (A s² + sqrt(A)/Q s + 1): A² at DC, 1 far above, A at the corner.
            const auto a = std::sqrt (centreGain (c.gainDb));
            const auto num = std::pow (a - r * r, 2.0) + a * r * r / (q * q);
            const auto den = std::pow (1.0 - a * r * r, 2.0) + a * r * r / (q * q);
            return a * std::sqrt (num / den);
        }

        case Kind::butterworthLowPass:
            // Second-order Butterworth low-pass: -3 dB at r = 1, falling 12 dB per octave far
            // above.
            return 1.0 / std::sqrt (1.0 + std::pow (r, 4.0));
    }

    // Reached only for a value outside the enum; every listed kind returns in the switch.
    return 0.0;
}

class FilterDesignResponse : public ::testing::TestWithParam<DesignCase>
{
};

TEST_P (FilterDesignResponse, MatchesTheClosedFormResponse)
{
    const auto& c = GetParam();
    // The first-order high-pass gets a first-order MultiBiquad, every other kind a second-order
    // one.
    MultiBiquad filter (c.kind == Kind::highPass ? MultiBiquad::Order::first : MultiBiquad::Order::second);
    design (filter, c);

    // Ratios bracket the centre closely and reach a decade either side; points at or above 0.49 ×
    // fs are skipped, e.g. butterworthHigh at 96 kHz keeps 1.4 × 30000 = 42000 Hz and drops 3 ×
    // 30000 = 90000 Hz.
    for (const auto ratio : { 0.1, 0.3, 0.7, 0.95, 1.0, 1.05, 1.4, 3.0, 10.0 })
    {
        const auto f = c.expectedCentre * ratio;
        if (f >= 0.49 * c.sampleRate)
            continue;

        SCOPED_TRACE (f);
        // JUCE evaluates the designed coefficients' magnitude at f, so the test checks the stored
        // design, not an intermediate.
        const auto measured = filter.getCoefficients().getMagnitudeForFrequency (f, c.sampleRate);
        const auto expected = closedFormMagnitude (c, f);

        // A notch deeper than -80 dB is only as deep as float coefficients allow.
        if (expected < 1.0e-4)
            EXPECT_LT (measured, 1.0e-4);
        else
            EXPECT_NEAR (testing_support::toDb (measured), testing_support::toDb (expected), 0.02);
    }
}

// Cases with expectedCentre unequal to frequency check the limits: 20 Hz floor, ceiling 0.45 × fs
// (21600 at 48 kHz, 9922.5 at 22050 Hz), and a 2 Hz minimum even where 0.45 × 4.4 = 1.98.
INSTANTIATE_TEST_SUITE_P (
    Formulas,
    FilterDesignResponse,
    ::testing::Values (
        DesignCase { "highPass60", Kind::highPass, 48000.0, 60.0f, 0.0f, 0.0f, 60.0 },
        DesignCase { "highPass1k_at_44k1", Kind::highPass, 44100.0, 1000.0f, 0.0f, 0.0f, 1000.0 },
        DesignCase { "highPassFloor", Kind::highPass, 48000.0, 5.0f, 0.0f, 0.0f, 20.0 },
        DesignCase { "highPassCeiling", Kind::highPass, 8000.0, 5000.0f, 0.0f, 0.0f, 3600.0 },
        DesignCase { "bandPassPresence", Kind::bandPass, 48000.0, 5500.0f, 0.5f, 0.0f, 5500.0 },
        DesignCase { "bandPassNarrow", Kind::bandPass, 96000.0, 5223.3f, 10.0f, 0.0f, 5223.3 },
        DesignCase { "bandPassFloor", Kind::bandPass, 8000.0, 3.0f, 0.5f, 0.0f, 20.0 },
        DesignCase { "bandPassCeiling", Kind::bandPass, 22050.0, 12000.0f, 2.0f, 0.0f, 9922.5 },
        DesignCase { "peakCut", Kind::peak, 48000.0, 1000.0f, 1.0f, -6.0f, 1000.0 },
        DesignCase { "peakNarrowCut", Kind::peak, 48000.0, 5223.3f, 10.0f, -6.0f, 5223.3 },
        DesignCase { "peakBoost", Kind::peak, 44100.0, 200.0f, 2.0f, 9.0f, 200.0 },
        DesignCase { "peakZeroDb", Kind::peak, 48000.0, 3000.0f, 10.0f, 0.0f, 3000.0 },
        DesignCase { "peakAtGainFloor", Kind::peak, 48000.0, 2000.0f, 1.0f, -100.0f, 2000.0 },
        DesignCase { "peakBelowGainFloor", Kind::peak, 48000.0, 2000.0f, 1.0f, -150.0f, 2000.0 },
        DesignCase { "peakDeepCut", Kind::peak, 48000.0, 2000.0f, 1.0f, -40.0f, 2000.0 },
        DesignCase { "peakFloor", Kind::peak, 8000.0, 5.0f, 0.7f, -6.0f, 20.0 },
        DesignCase { "peakCeiling", Kind::peak, 48000.0, 30000.0f, 3.0f, -6.0f, 21600.0 },
        // At a sample rate this low the ceiling lies below 2 Hz; the bell stays at 2 Hz.
        DesignCase { "peakNeverBelow2Hz", Kind::peak, 4.4, 1000.0f, 1.0f, -6.0f, 2.0 },
        DesignCase { "lowShelfHarmonic", Kind::lowShelf, 48000.0, 1960.0f, 0.45f, -8.0f, 1960.0 },
        DesignCase { "lowShelfDeep", Kind::lowShelf, 44100.0, 2200.0f, 0.45f, -24.0f, 2200.0 },
        DesignCase { "lowShelfBoost", Kind::lowShelf, 96000.0, 500.0f, 0.7f, 6.0f, 500.0 },
        DesignCase { "lowShelfNearCeiling", Kind::lowShelf, 48000.0, 21000.0f, 0.45f, -10.0f, 21000.0 },
        DesignCase { "lowShelfFloor", Kind::lowShelf, 8000.0, 10.0f, 0.45f, -6.0f, 20.0 },
        DesignCase { "lowShelfBelowGainFloor", Kind::lowShelf, 48000.0, 2000.0f, 0.45f, -400.0f, 2000.0 },
        DesignCase { "butterworthHarmonic", Kind::butterworthLowPass, 48000.0, 1960.0f, 0.0f, 0.0f, 1960.0 },
        DesignCase { "butterworthLow", Kind::butterworthLowPass, 44100.0, 200.0f, 0.0f, 0.0f, 200.0 },
        DesignCase { "butterworthHigh", Kind::butterworthLowPass, 96000.0, 30000.0f, 0.0f, 0.0f, 30000.0 },
        DesignCase { "butterworthCeiling", Kind::butterworthLowPass, 48000.0, 40000.0f, 0.0f, 0.0f, 21600.0 }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// -100 and -400 dB must give identical, finite coefficients, while -99 dB must differ, so the
// floor begins exactly at -100 dB.
TEST (FilterDesign, EveryGainAtOrBelowMinus100DbGivesTheSameBell)
{
    MultiBiquad atFloor, belowFloor, aboveFloor;
    FilterDesign::setPeak (atFloor, 48000.0, 2000.0f, 1.0f, -100.0f);
    FilterDesign::setPeak (belowFloor, 48000.0, 2000.0f, 1.0f, -400.0f);
    FilterDesign::setPeak (aboveFloor, 48000.0, 2000.0f, 1.0f, -99.0f);

    const auto* floor = atFloor.getCoefficients().getRawCoefficients();
    const auto* below = belowFloor.getCoefficients().getRawCoefficients();
    const auto* above = aboveFloor.getCoefficients().getRawCoefficients();

    // JUCE stores a second-order design as five values normalised by a0, so five entries cover the
    // whole design.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (floor[i], below[i]) << i;
        EXPECT_TRUE (std::isfinite (floor[i])) << i;
    }

    EXPECT_NE (floor[0], above[0]);
}

// Each step changes one input: b repeats a, c changes the rate, d the gain, e the q, f the
// frequency, g–k the kind. expectedCentre is unused here.
TEST (FilterDesign, RedesigningAFilterMatchesAFreshDesign)
{
    // The designer skips unchanged inputs; any changed input, including the
    // sample rate and the kind of filter, must still take effect.
    const DesignCase sequence[] = {
        { "a", Kind::peak, 48000.0, 1000.0f, 1.0f, -6.0f, 0.0 },
        { "b", Kind::peak, 48000.0, 1000.0f, 1.0f, -6.0f, 0.0 },
        { "c", Kind::peak, 96000.0, 1000.0f, 1.0f, -6.0f, 0.0 },
        { "d", Kind::peak, 96000.0, 1000.0f, 1.0f, -3.0f, 0.0 },
        { "e", Kind::peak, 96000.0, 1000.0f, 2.0f, -3.0f, 0.0 },
        { "f", Kind::peak, 96000.0, 1200.0f, 2.0f, -3.0f, 0.0 },
        { "g", Kind::bandPass, 96000.0, 1200.0f, 2.0f, -3.0f, 0.0 },
        { "h", Kind::peak, 96000.0, 1200.0f, 2.0f, -3.0f, 0.0 },
        { "i", Kind::lowShelf, 96000.0, 1200.0f, 2.0f, -3.0f, 0.0 },
        { "j", Kind::butterworthLowPass, 96000.0, 1200.0f, 2.0f, -3.0f, 0.0 },
        { "k", Kind::lowShelf, 96000.0, 1200.0f, 2.0f, -3.0f, 0.0 },
    };

    // One filter carries every earlier design into the next, while fresh starts new each step.
    MultiBiquad reused;

    for (const auto& c : sequence)
    {
        SCOPED_TRACE (c.name);
        MultiBiquad fresh;
        design (reused, c);
        design (fresh, c);

        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (reused.getCoefficients().getRawCoefficients()[i], fresh.getCoefficients().getRawCoefficients()[i]);
    }
}

TEST (FilterDesign, NeutralBellIsAnIdentity)
{
    // A bell at 0 dB: b equals a, so a band that holds it changes nothing.
    MultiBiquad neutral, reference;
    // A non-neutral bell first, so setNeutral must overwrite it, not merely leave a neutral
    // default.
    FilterDesign::setPeak (neutral, 48000.0, 3000.0f, 10.0f, -6.0f);
    FilterDesign::setNeutral (neutral, 48000.0);
    // The reference differs in frequency and q; a 0 dB bell's coefficients must not depend on
    // them.
    FilterDesign::setPeak (reference, 48000.0, 1000.0f, 1.0f, 0.0f);

    const auto* c = neutral.getCoefficients().getRawCoefficients();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (c[i], reference.getCoefficients().getRawCoefficients()[i]) << i;

    // b0 = 1 after normalisation, b1 = a1 and b2 = a2: numerator equals denominator.
    EXPECT_FLOAT_EQ (c[0], 1.0f);
    EXPECT_EQ (c[1], c[3]);
    EXPECT_EQ (c[2], c[4]);
}

// The ceiling is 0.45 × fs: 0.45 × 12222.3 ≈ 5500.04 keeps 5500 Hz, 0.45 × 12222.2 ≈ 5499.99 puts
// it above. A frequency under the floor is not above the ceiling.
TEST (FilterDesign, EffectiveFrequencyLimits)
{
    EXPECT_EQ (FilterDesign::effectiveFrequency (5.0f, 48000.0), 20.0f);
    EXPECT_EQ (FilterDesign::effectiveFrequency (1000.0f, 48000.0), 1000.0f);
    EXPECT_EQ (FilterDesign::effectiveFrequency (30000.0f, 48000.0), 21600.0f);
    EXPECT_FALSE (FilterDesign::isAboveCeiling (5500.0f, 12222.3));
    EXPECT_TRUE (FilterDesign::isAboveCeiling (5500.0f, 12222.2));
    EXPECT_FALSE (FilterDesign::isAboveCeiling (5.0f, 48000.0));
}
} // namespace

namespace
{
TEST (MultiBiquad, MatchesAPlainJuceFilterThroughCutsAndReleases)
{
    // A bell that returns to 0 dB still carries the ringing of its cut; only a
    // bell at rest may be skipped.
    MultiBiquad bell;
    bell.prepare ({ 48000.0, 256, 1 });
    // Starts with identity coefficients; each round copies the bell's current design into it.
    juce::dsp::IIR::Filter<float> reference (new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));
    reference.prepare ({ 48000.0, 256, 1 });

    juce::Random random (11);
    juce::AudioBuffer<float> buffer (1, 256), expected (1, 256);

    // Two 0 dB rounds come first while the bell is at rest; the later 0 dB rounds follow cuts
    // whose ringing must continue.
    for (const auto gainDb : { 0.0f, 0.0f, -12.0f, 0.0f, 0.0f, -3.0f, 0.0f })
    {
        FilterDesign::setPeak (bell, 48000.0, 3000.0f, 10.0f, gainDb);
        *reference.coefficients = bell.getCoefficients();

        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, random.nextFloat() - 0.5f);
        // Both filters get the same noise: the copy is taken before the bell filters in place.
        expected.makeCopyOf (buffer);

        bell.process (juce::dsp::AudioBlock<float> (buffer));
        juce::dsp::AudioBlock<float> expectedBlock (expected);
        reference.process (juce::dsp::ProcessContextReplacing<float> (expectedBlock));

        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (0, i), expected.getSample (0, i)) << gainDb << " dB, sample " << i;
    }
}
} // namespace

namespace
{
/** One filter of a chain, by shape, frequency and gain (first-order high-passes ignore the gain). */
struct ChainFilter
{
    Kind kind;
    float frequency, gainDb;
};

struct Chain
{
    const char* name;
    std::vector<ChainFilter> filters;
};

void PrintTo (const Chain& chain, std::ostream* os) { *os << chain.name; }

class MultiBiquadInSeries : public ::testing::TestWithParam<Chain>
{
};

TEST_P (MultiBiquadInSeries, MatchesProcessingOneFilterAfterAnother)
{
    // A fixed rate; channel count and block size vary.
    constexpr double rate = 48000.0;
    const auto& chain = GetParam().filters;

    for (const auto numChannels : { 1, 2, 3, 6 })
    {
        for (const auto blockSize : { 1, 7, 64, 512 })
        {
            SCOPED_TRACE (std::to_string (numChannels) + " channels, blocks of " + std::to_string (blockSize));

            // Builds one filter per chain entry, first-order for high-passes; called twice to give
            // two identical, independent sets.
            auto makeFilters = [&]
            {
                std::vector<std::unique_ptr<MultiBiquad>> filters;
                for (const auto& f : chain)
                {
                    filters.push_back (std::make_unique<MultiBiquad> (f.kind == Kind::highPass ? MultiBiquad::Order::first
                                                                                               : MultiBiquad::Order::second));
                    // Prepared with at most five channels, whatever the buffer holds.
                    filters.back()->prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) juce::jmin (numChannels, 5) });
                }
                return filters;
            };

            // Six channels take two registers, and the sixth is not prepared: it passes unfiltered.
            auto inSeries = makeFilters(), oneByOne = makeFilters();
            // Raw pointers to the inSeries filters in chain order, as processInSeries takes them.
            std::vector<MultiBiquad*> series;
            for (auto& filter : inSeries)
                series.push_back (filter.get());

            juce::Random random (5);
            juce::AudioBuffer<float> buffer (numChannels, blockSize), expected (numChannels, blockSize);
            // At least eight blocks, otherwise 4096 samples: blocks of 512 give 8, single samples
            // give 4096.
            const auto numBlocks = juce::jmax (8, 4096 / blockSize);

            for (int b = 0; b < numBlocks; ++b)
            {
                // The cuts move from block to block and return to 0 dB while
                // their filters still ring; the signal stops half way so that
                // the states decay and snap to zero.
                const auto depth = juce::jmax (0.0f, std::sin ((float) b * 0.7f));

                for (size_t k = 0; k < chain.size(); ++k)
                {
                    const auto& f = chain[k];
                    const auto gainDb = f.gainDb * depth;

                    // Both sets are designed identically each block, so only the processing can
                    // differ.
                    for (auto* filter : { inSeries[k].get(), oneByOne[k].get() })
                    {
                        // High-passes take no gain; shelves use q 0.45 and bells q 10.
                        if (f.kind == Kind::highPass)
                            FilterDesign::setFirstOrderHighPass (*filter, rate, f.frequency);
                        else if (f.kind == Kind::lowShelf)
                            FilterDesign::setLowShelf (*filter, rate, f.frequency, 0.45f, gainDb);
                        else
                            FilterDesign::setPeak (*filter, rate, f.frequency, 10.0f, gainDb);
                    }
                }

                for (int ch = 0; ch < numChannels; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, b < numBlocks / 2 ? random.nextFloat() - 0.5f : 0.0f);
                expected.makeCopyOf (buffer);

                // The same buffer content goes through all filters at once and through each filter
                // in turn.
                MultiBiquad::processInSeries (series, juce::dsp::AudioBlock<float> (buffer));
                for (auto& filter : oneByOne)
                    filter->process (juce::dsp::AudioBlock<float> (expected));

                for (int ch = 0; ch < numChannels; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_EQ (buffer.getSample (ch, i), expected.getSample (ch, i))
                            << "block " << b << ", channel " << ch << ", sample " << i;
            }
        }
    }
}

// LowCut has only first-order filters, BellsAndShelf and SixBells only second-order ones, and
// Mixed alternates orders over eleven filters.
INSTANTIATE_TEST_SUITE_P (
    Chains, MultiBiquadInSeries,
    ::testing::Values (
        Chain { "LowCut", { { Kind::highPass, 60.0f, 0.0f }, { Kind::highPass, 60.0f, 0.0f },
                            { Kind::highPass, 60.0f, 0.0f }, { Kind::highPass, 60.0f, 0.0f } } },
        Chain { "BellsAndShelf", { { Kind::peak, 200.0f, -4.0f }, { Kind::peak, 400.0f, 0.0f }, { Kind::peak, 600.0f, -8.0f },
                                   { Kind::peak, 800.0f, -4.0f }, { Kind::lowShelf, 2000.0f, -24.0f } } },
        Chain { "SixBells", { { Kind::peak, 3000.0f, -6.0f }, { Kind::peak, 3958.5f, -1.0f }, { Kind::peak, 5223.3f, -6.0f },
                              { Kind::peak, 6892.2f, -3.0f }, { Kind::peak, 9094.3f, -0.5f }, { Kind::peak, 12000.0f, -6.0f } } },
        // More filters than run together, and orders that must not share a run.
        Chain { "Mixed", { { Kind::peak, 300.0f, -6.0f }, { Kind::highPass, 60.0f, 0.0f }, { Kind::highPass, 90.0f, 0.0f },
                           { Kind::peak, 1000.0f, -3.0f }, { Kind::peak, 2000.0f, -3.0f }, { Kind::peak, 3000.0f, -3.0f },
                           { Kind::peak, 4000.0f, -3.0f }, { Kind::peak, 5000.0f, -3.0f }, { Kind::peak, 6000.0f, -3.0f },
                           { Kind::peak, 7000.0f, -3.0f }, { Kind::lowShelf, 150.0f, -12.0f } } }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace
