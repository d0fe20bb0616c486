/*
 * Tests the low cut, presence and resonance stages one at a time, mostly through the drivers from
 * the test support. Each test prepares a stage with a stereo spec at 48 kHz and 512-sample blocks,
 * feeds it generated sines or pink noise block by block, and checks either a measured gain or the
 * gains the stage publishes. steadySineGainDb measures a tone's level only over the second of two
 * seconds, so filter transients do not count. presenceGains records the presence band's gain after
 * every block. Parameterised suites cover slopes, signal mixes, levels and sample rates, plus
 * channel handling and the unprepared state for every stage kind.
 */
#include "support/EqualiserTestSupport.h"
#include "processor/equaliser/EqualiserChain.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Always two channels; the defaults give the 48 kHz, 512-sample spec that most tests use.
juce::dsp::ProcessSpec stereoSpec (double sampleRate = rate, int maximumBlock = blockSize)
{
    return { sampleRate, (juce::uint32) maximumBlock, 2 };
}

/** Gain of a steady sine through a processor, measured over the second half of two seconds. */
double steadySineGainDb (const std::function<void (juce::dsp::AudioBlock<float>)>& process, double frequency)
{
    // The cast applies to rate before the multiply, so this is 96000 samples, two seconds at 48
    // kHz.
    const auto numSamples = (int) rate * 2;
    const auto output = runInBlocks (process, 2, numSamples, blockSize,
                                     [&] (long long i) { return sine (frequency, rate, i, 0.5f); });
    // Only channel 0 is measured, from sample 48000 to 96000. Dividing by the 0.5 input amplitude
    // makes this a ratio, so an output amplitude of 0.354 reads as about -3 dB.
    return toDb (componentAmplitude (output.getReadPointer (0), numSamples / 2, numSamples, frequency, rate) / 0.5);
}

//==============================================================================
struct SlopeCase
{
    // The cases map slope to section count: 3 gives one section, 12 two, 24 four, and both 30 and
    // 48 give five.
    int slope;
    int sections;
};

class LowCutSlope : public ::testing::TestWithParam<SlopeCase>
{
};

// A section is 3.0103 dB down at 60 Hz, so four sections give -12.04 dB there. 1 kHz must pass
// within 0.1 dB.
TEST_P (LowCutSlope, EachSectionTakesThreeDecibelsAtSixtyHertz)
{
    LowCutStage stage;
    stage.setSlope (GetParam().slope);
    stage.prepare (stereoSpec());
    ASSERT_EQ (stage.getNumActiveSections(), GetParam().sections);

    const auto process = [&] (juce::dsp::AudioBlock<float> block) { stage.process (block); };
    const auto sections = GetParam().sections;

    // Resetting before each measurement clears the filter state left by the previous tone.
    stage.reset();
    EXPECT_NEAR (steadySineGainDb (process, 60.0), -3.0103 * sections, 0.05);
    stage.reset();
    EXPECT_NEAR (steadySineGainDb (process, 1000.0), 0.0, 0.1);
    stage.reset();
    // Far below the corner each section adds 6 dB per octave.
    EXPECT_NEAR (steadySineGainDb (process, 10.0) - steadySineGainDb (process, 20.0), -6.0 * sections, 0.6 * sections);
}

INSTANTIATE_TEST_SUITE_P (Slopes, LowCutSlope,
                          ::testing::Values (SlopeCase { 3, 1 }, SlopeCase { 12, 2 }, SlopeCase { 24, 4 },
                                             SlopeCase { 30, 5 }, SlopeCase { 48, 5 }));

// An unprepared chain reports slope 12 with two sections. Preparing it switches to 24 with four
// sections.
TEST (LowCutStage, TwelveDecibelsPerOctaveUntilTheProcessorPreparesIt)
{
    EqualiserChain chain;
    EXPECT_EQ (chain.getLowCutStage().getSlope(), 12);
    EXPECT_EQ (chain.getLowCutStage().getNumActiveSections(), 2);

    chain.prepare (stereoSpec());
    EXPECT_EQ (chain.getLowCutStage().getSlope(), 24);
    EXPECT_EQ (chain.getLowCutStage().getNumActiveSections(), 4);

    // The processor's wet path: a steady 60 Hz sine loses about 12 dB (the
    // harmonic shelf's cut and its compensation leave a fraction of a dB).
    juce::AudioBuffer<float> scratch;
    // The chain's methods take an AudioBuffer, so each block is copied into a reused scratch
    // buffer and copied back. setSize keeps no old content and avoids reallocating.
    const auto process = [&] (juce::dsp::AudioBlock<float> block)
    {
        scratch.setSize (2, (int) block.getNumSamples(), false, false, true);
        block.copyTo (scratch);
        chain.processTonalStages (scratch, 100.0f, 0.0f, 0.0f);
        chain.processResonanceAndCompensation (scratch, 1.0f);
        block.copyFrom (scratch);
    };
    // -12.04 dB is four sections at -3.01 dB each. The 0.3 dB tolerance covers the shelf and
    // compensation residue noted above.
    EXPECT_NEAR (steadySineGainDb (process, 60.0), -12.04, 0.3);
}

//==============================================================================
/** Runs a presence stage over seconds of generator and returns the gains after each block. */
std::vector<float> presenceGains (PresenceDriver& driver, double seconds, const std::function<float (long long)>& generator,
                                  long long start = 0)
{
    // One gain is pushed per block. For 1.0 s the loop covers positions 0 to 47616, which is 94
    // blocks, so the last block runs past the end.
    std::vector<float> gains;
    juce::AudioBuffer<float> buffer (2, blockSize);

    // Position is absolute, so a later call with start set continues the generator's signal
    // instead of restarting it.
    for (long long position = start; position < start + (long long) (seconds * rate); position += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, generator (position + i));

        driver.process (juce::dsp::AudioBlock<float> (buffer));
        // Reads the band gain after the block has been processed. Both channels get identical
        // samples.
        gains.push_back (driver.stage.getBand().getGainDb());
    }

    return gains;
}

// Exact equality: silence must never produce even a tiny cut.
TEST (PresenceStage, SilenceLeavesTheGainAtZero)
{
    PresenceDriver driver;
    driver.prepare (stereoSpec());

    for (const auto gain : presenceGains (driver, 1.0, [] (long long) { return 0.0f; }))
        ASSERT_EQ (gain, 0.0f);
}

struct PresenceCase
{
    const char* name;
    float presenceAmplitude, lowAmplitude;
    // The bounds are fixed per case and are checked on top of the formula below.
    float minimumCutDb, maximumCutDb; // where the settled gain must lie
};

class PresenceSettling : public ::testing::TestWithParam<PresenceCase>
{
};

// The settled gain is expected to be 0.75 of the amount by which the band's relative level exceeds
// -5 dB, capped at a 6 dB cut. A relative level of -1 dB gives an excess of 4 and an expected gain
// of -3 dB.
TEST_P (PresenceSettling, CutsThreeQuartersOfTheExcessOverMinusFiveDecibels)
{
    const auto& c = GetParam();
    PresenceDriver driver;
    driver.prepare (stereoSpec());

    const auto gains = presenceGains (driver, 1.0, [&] (long long i)
                                      { return sine (5500.0, rate, i, c.presenceAmplitude) + sine (300.0, rate, i, c.lowAmplitude); });

    const auto& band = driver.stage.getBand();
    // The relative level is read after the final block, so it is compared with the last recorded
    // gain.
    const auto excess = band.getRelativeLevelDb() + 5.0f;
    const auto expected = excess > 0.0f ? juce::jmax (-6.0f, -0.75f * excess) : 0.0f;

    EXPECT_NEAR (gains.back(), expected, 0.3f) << "relative level " << band.getRelativeLevelDb();
    EXPECT_GE (gains.back(), c.minimumCutDb);
    EXPECT_LE (gains.back(), c.maximumCutDb);
}

// The name field becomes the test name through the generator lambda.
INSTANTIATE_TEST_SUITE_P (Signals, PresenceSettling,
                          ::testing::Values (PresenceCase { "presenceAlone", 0.5f, 0.0f, -4.0f, -3.4f },
                                             PresenceCase { "presenceAndLowEqual", 0.5f, 0.5f, -2.5f, -0.5f },
                                             PresenceCase { "lowDominates", 0.1f, 0.5f, 0.0f, 0.0f }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// Uses the stage directly with smoothing 0.5, so 100 blocks are enough to settle the gain to
// within 1e-4 dB. The 3.0 amplitude is well above full scale.
TEST (PresenceStage, CutStopsAtSixDecibels)
{
    // Absolute mode with a hot band: the excess asks for far more than 6 dB.
    PresenceStage stage;
    stage.prepare (stereoSpec());
    juce::AudioBuffer<float> buffer (2, blockSize);
    stage.setGainSmoothing (0.5f);

    for (int b = 0; b < 100; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, sine (5500.0, rate, b * blockSize + i, 3.0f));

        // Absolute mode is set again before every block, so the detected level is judged on its
        // own rather than against the low region.
        stage.setRelativeMode (false);
        stage.process (juce::dsp::AudioBlock<float> (buffer));
    }

    // A band level above 5 dB shows the cut is being asked for well beyond 6 dB. The gain must
    // still sit exactly at the -6 dB limit.
    EXPECT_GT (stage.getBand().getBandLevelDb(), 5.0f);
    EXPECT_NEAR (stage.getBand().getGainDb(), -6.0f, 1.0e-4f);
}

struct LevelCase
{
    float amplitudeDb;
    bool keepsCutting;
};

class PresenceLevelFloor : public ::testing::TestWithParam<LevelCase>
{
};

// Half a second at 0.5 amplitude first establishes a cut deeper than 3 dB. The same driver then
// gets the quieter sine, and the test checks whether that cut holds or is fully released.
TEST_P (PresenceLevelFloor, QuietSignalsReleaseTheCut)
{
    PresenceDriver driver;
    driver.prepare (stereoSpec());
    ASSERT_LT (presenceGains (driver, 0.5, [] (long long i) { return sine (5500.0, rate, i, 0.5f); }).back(), -3.0f);

    const auto amplitude = juce::Decibels::decibelsToGain (GetParam().amplitudeDb);
    // 24000 is half a second at 48 kHz, so the second run picks up the sine where the first one's
    // span ends.
    const auto gains = presenceGains (driver, 0.5, [&] (long long i) { return sine (5500.0, rate, i, amplitude); }, 24000);

    if (GetParam().keepsCutting)
        EXPECT_LT (gains.back(), -3.0f);
    else
        EXPECT_NEAR (gains.back(), 0.0f, 0.001f);
}

// By these cases, the floor at which the cut releases lies between -40 and -65 dB of sine
// amplitude.
INSTANTIATE_TEST_SUITE_P (Levels, PresenceLevelFloor,
                          ::testing::Values (LevelCase { -20.0f, true }, LevelCase { -40.0f, true },
                                             LevelCase { -65.0f, false }, LevelCase { -100.0f, false }));

// The ceiling is 0.45 of the sample rate: 0.45 x 11025 = 4961.25 Hz.
TEST (PresenceStage, ABandAboveTheCeilingIsNotDetected)
{
    // At 11.025 kHz the ceiling is 4961 Hz, below the band's 5.5 kHz.
    PresenceDriver driver;
    driver.prepare (stereoSpec (11025.0));

    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int b = 0; b < 40; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, sine (4900.0, 11025.0, b * blockSize + i, 0.5f));

        // Copied before processing so the output can be compared with the unprocessed block.
        const auto input = buffer;
        driver.process (juce::dsp::AudioBlock<float> (buffer));

        ASSERT_EQ (driver.stage.getBand().getGainDb(), 0.0f);
        ASSERT_EQ (driver.stage.getBand().getBandLevelDb(), -100.0f);

        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (buffer.getSample (0, i), input.getSample (0, i), 1.0e-5f);
    }
}

//==============================================================================
struct BandFrequencyCase
{
    double sampleRate;
    std::array<float, 6> frequencies;
};

class ResonanceBands : public ::testing::TestWithParam<BandFrequencyCase>
{
};

// Bands are log-spaced from 3 kHz to 12 kHz, each step a factor of 4^(1/5), about 1.3195, so 3000
// becomes 3958.5. Each band is then limited to 0.45 fs.
TEST_P (ResonanceBands, SitLogarithmicallyFromThreeToTwelveKilohertzBelowTheCeiling)
{
    ResonanceStage stage;
    stage.prepare (stereoSpec (GetParam().sampleRate));

    for (int band = 0; band < ResonanceStage::numBands; ++band)
        EXPECT_NEAR (stage.getBandFrequency (band), GetParam().frequencies[(size_t) band], 0.1f) << band;
}

// At 22050 Hz the ceiling 0.45 x 22050 = 9922.5 Hz clips only the top band. At 8000 Hz the ceiling
// 3600 Hz clips every band above the first.
INSTANTIATE_TEST_SUITE_P (
    SampleRates, ResonanceBands,
    ::testing::Values (BandFrequencyCase { 48000.0, { 3000.0f, 3958.5f, 5223.3f, 6892.2f, 9094.3f, 12000.0f } },
                       BandFrequencyCase { 22050.0, { 3000.0f, 3958.5f, 5223.3f, 6892.2f, 9094.3f, 9922.5f } },
                       BandFrequencyCase { 8000.0, { 3000.0f, 3600.0f, 3600.0f, 3600.0f, 3600.0f, 3600.0f } }));

class ResonanceStageTest : public ::testing::Test
{
protected:
    // Every test starts from a stage prepared at 48 kHz stereo. The noise and position fields
    // persist across run calls.
    void SetUp() override { stage.prepare (stereoSpec()); }

    struct BlockResult
    {
        float gainDb;   // band 2
        // Band level minus the mean of its neighbours, in dB. The tests use it to see whether band
        // 2 stands out.
        float excessDb; // band 2 over its neighbours' mean
    };

    /** Runs seconds of pink noise plus a sine of the given amplitude at 5223 Hz. */
    std::vector<BlockResult> run (double seconds, float sineAmplitude)
    {
        std::vector<BlockResult> results;
        juce::AudioBuffer<float> buffer (2, blockSize);

        // Only whole blocks are run. For example, 0.2 s gives 9600 / 512 = 18.75, so 18 blocks.
        for (int b = 0; b < (int) (seconds * rate / blockSize); ++b, position += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                // Both channels get the same value, so band 2 readings reflect one signal.
                const auto value = noise.next() + sine (5223.3, rate, position + i, sineAmplitude);
                buffer.setSample (0, i, value);
                buffer.setSample (1, i, value);
            }

            stage.process (juce::dsp::AudioBlock<float> (buffer));
            results.push_back ({ stage.getBandGainDb (2), stage.getBandLevelDb (2) - stage.getNeighbourMeanDb (2) });

            for (int band = 0; band < ResonanceStage::numBands; ++band)
                otherBandsCut = otherBandsCut || (band != 2 && stage.getBandGainDb (band) < 0.0f);
        }

        return results;
    }

    ResonanceStage stage;
    PinkNoise noise;
    long long position = 0;
    bool otherBandsCut = false;
};

// Three seconds, 281 blocks, of pink noise alone must leave band 2 at exactly 0 dB in every block.
TEST_F (ResonanceStageTest, PinkNoiseIsNotCut)
{
    for (const auto& result : run (3.0, 0.0f))
        ASSERT_EQ (result.gainDb, 0.0f);

    EXPECT_FALSE (otherBandsCut);
}

TEST_F (ResonanceStageTest, AResonanceIsCutBySixDecibelsAndReleasedOverThreeHundredMilliseconds)
{
    // One second of noise first, so the band envelopes have settled before the sine arrives.
    run (1.0, 0.0f);

    const auto attack = run (0.2, 1.0f);
    EXPECT_GT (attack.back().excessDb, 9.0f);
    // attack[3] is the fourth block, so the full 6 dB cut must be reached almost at once.
    EXPECT_NEAR (attack[3].gainDb, -6.0f, 0.01f) << "within a few blocks";
    EXPECT_NEAR (attack.back().gainDb, -6.0f, 0.001f);

    // Without the sine the band's envelope decays over 300 ms before the band
    // stops standing out; from then on (target 0) the cut releases by the
    // 300 ms block-rate coefficient in every block.
    const auto releaseSmoothing = 1.0f - std::exp (-1.0f / ((float) (rate / blockSize) * 0.3f));
    EXPECT_NEAR (stage.getReleaseSmoothing(), releaseSmoothing, 1.0e-6f);

    const auto release = run (4.0, 0.0f);
    int releasingBlocks = 0;

    for (size_t b = 0; b + 1 < release.size(); ++b)
    {
        // Skips blocks where band 2 still stands out by more than 8 dB, or where the cut is
        // already within 0.1 dB of zero. Only pure release blocks are checked.
        if (release[b + 1].excessDb > 8.0f || release[b].gainDb > -0.1f)
            continue;

        ++releasingBlocks;
        // In release the cut shrinks geometrically, so -6 dB becomes about -5.79 dB one block
        // later.
        EXPECT_NEAR (release[b + 1].gainDb, release[b].gainDb * (1.0f - releaseSmoothing), 1.0e-5f) << b;
    }

    // Of the 375 four-second blocks, over 50 must be in clean release, and the cut must be gone by
    // the end.
    EXPECT_GT (releasingBlocks, 50);
    EXPECT_NEAR (release.back().gainDb, 0.0f, 0.01f);
    EXPECT_FALSE (otherBandsCut);
}

//==============================================================================
class EveryStage : public ::testing::TestWithParam<StageKind>
{
protected:
    /** Noise with tones in the regions the dynamic stages watch, different per channel. */
    static void fillTestSignal (juce::AudioBuffer<float>& buffer, int channel, long long start, juce::int64 seed)
    {
        PinkNoise noise (seed);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, noise.next() + sine (5223.3, rate, start + i, 0.3f)
                                              + sine (60.0, rate, start + i, 0.3f));
    }
};

TEST_P (EveryStage, StereoFiltersBothChannelsAlikeWithSeparateStates)
{
    // Swapping the channels must swap the outputs exactly: the coefficients
    // are shared, and each channel has its own state.
    auto straight = makeStage (GetParam());
    auto swapped = makeStage (GetParam());
    straight->prepare (stereoSpec());
    swapped->prepare (stereoSpec());

    juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
    double changed = 0.0;

    for (int block = 0; block < 20; ++block)
    {
        // Different seeds per channel and per block make the two channels differ, so a mix-up
        // between channel states would show.
        fillTestSignal (a, 0, block * blockSize, 10 + block);
        fillTestSignal (a, 1, block * blockSize, 100 + block);
        // b holds a's channels swapped.
        b.copyFrom (0, 0, a, 1, 0, blockSize);
        b.copyFrom (1, 0, a, 0, 0, blockSize);
        const auto input = a;

        straight->process (juce::dsp::AudioBlock<float> (a));
        swapped->process (juce::dsp::AudioBlock<float> (b));

        for (int i = 0; i < blockSize; ++i)
        {
            // Exact equality: any difference in coefficients or shared state between channels
            // would break the swap.
            ASSERT_EQ (a.getSample (0, i), b.getSample (1, i));
            ASSERT_EQ (a.getSample (1, i), b.getSample (0, i));
            // Accumulates how much channel 1 changed, so a stage that passes audio untouched
            // cannot pass trivially.
            changed += std::abs (a.getSample (1, i) - input.getSample (1, i));
        }
    }

    EXPECT_GT (changed, 1.0);
}

TEST_P (EveryStage, AMonoStageFiltersOnlyTheFirstChannel)
{
    auto stage = makeStage (GetParam());
    // Prepared for one channel while the buffer holds two.
    stage->prepare ({ rate, (juce::uint32) blockSize, 1 });

    juce::AudioBuffer<float> buffer (2, blockSize);
    double changed = 0.0;

    for (int block = 0; block < 20; ++block)
    {
        fillTestSignal (buffer, 0, block * blockSize, 10 + block);
        // Both channels get the same signal, so channel 0's change and channel 1's lack of change
        // compare like with like.
        fillTestSignal (buffer, 1, block * blockSize, 10 + block);
        const auto input = buffer;
        stage->process (juce::dsp::AudioBlock<float> (buffer));

        for (int i = 0; i < blockSize; ++i)
        {
            // The second channel must be bit-identical to the input.
            ASSERT_EQ (buffer.getSample (1, i), input.getSample (1, i));
            changed += std::abs (buffer.getSample (0, i) - input.getSample (0, i));
        }
    }

    EXPECT_GT (changed, 1.0);
}

// Without prepare, both channels must come out bit-identical.
TEST_P (EveryStage, DoesNothingUntilPrepared)
{
    auto stage = makeStage (GetParam());
    juce::AudioBuffer<float> buffer (2, blockSize);
    fillTestSignal (buffer, 0, 0, 1);
    fillTestSignal (buffer, 1, 0, 2);
    const auto input = buffer;

    stage->process (juce::dsp::AudioBlock<float> (buffer));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));
}

// Test names come from stageName, one instance per stage kind.
INSTANTIATE_TEST_SUITE_P (Stages, EveryStage,
                          ::testing::Values (StageKind::lowCut, StageKind::presence, StageKind::resonance),
                          [] (const auto& caseInfo) { return std::string (stageName (caseInfo.param)); });
} // namespace
