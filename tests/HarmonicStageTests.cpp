#include "EqualiserTestSupport.h"
#include "processor/equaliser/EqualiserChain.h"
#include "processor/dsp/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A prepared stereo stage fed block by block with a steady pitch. */
struct HarmonicFixture
{
    explicit HarmonicFixture (int maximumBlock = blockSize) { stage.prepare ({ rate, (juce::uint32) maximumBlock, 2 }); }

    /** Runs the generator for the given length in blocks of size; returns the last block. */
    juce::AudioBuffer<float> run (double seconds, float pitchHz, float probability,
                                  const std::function<float (long long)>& generator, int size = blockSize)
    {
        juce::AudioBuffer<float> buffer (2, size);
        const auto blocks = (int) std::ceil (seconds * rate / size);

        for (int b = 0; b < blocks; ++b)
            processBlock (buffer, pitchHz, probability, generator);

        return buffer;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, float pitchHz, float probability,
                       const std::function<float (long long)>& generator)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, generator (position + i));

        stage.setPitch (pitchHz, probability);
        stage.process (juce::dsp::AudioBlock<float> (buffer));
        position += buffer.getNumSamples();
    }

    HarmonicStage stage;
    long long position = 0;
};

/** A sawtooth-like tone: harmonics 1 to 12 at 1 / k. */
std::function<float (long long)> harmonicTone (double fundamental, float amplitude = 0.3f)
{
    return [=] (long long i)
    {
        auto value = 0.0f;
        for (int k = 1; k <= 12 && k * fundamental < 0.45 * rate; ++k)
            value += sine (k * fundamental, rate, i, amplitude / (float) k);
        return value;
    };
}

float expectedSmoothing (double blockRate, double timeMs)
{
    return (float) (1.0 - std::exp (-1.0 / (blockRate * timeMs / 1000.0)));
}

void expectBandsOn (const HarmonicStage& stage, float fundamental, float tolerance)
{
    for (int k = 0; k < HarmonicStage::numBands; ++k)
        EXPECT_NEAR (stage.getBand (k).getSettings().frequency, fundamental * (float) (k + 1), tolerance * (float) (k + 1)) << "band " << k;
}

//==============================================================================
TEST (HarmonicStage, WithoutAPitchTheFundamentalGlidesFrom200To150)
{
    // Each case counts as no pitch: too unsure, unvoiced, at or below 20 Hz, or not a number.
    struct Case { const char* name; float pitchHz, probability; };
    const Case cases[] {
        { "nothing detected", 0.0f, 0.0f },
        { "unvoiced but sure", 0.0f, 0.9f },
        { "probability exactly 0.5", 220.0f, 0.5f },
        { "20 Hz", 20.0f, 0.9f },
        { "NaN", std::numeric_limits<float>::quiet_NaN(), 0.9f },
        { "infinite", std::numeric_limits<float>::infinity(), 0.9f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HarmonicFixture fixture;
        const auto glide = fixture.stage.getGlideSmoothing();
        EXPECT_FLOAT_EQ (glide, expectedSmoothing (rate / blockSize, 100.0));
        EXPECT_EQ (fixture.stage.getFundamental(), 200.0f);

        fixture.run (1.0 / rate, c.pitchHz, c.probability, harmonicTone (220.0));
        EXPECT_FLOAT_EQ (fixture.stage.getFundamental(), 200.0f + (150.0f - 200.0f) * glide);

        fixture.run (2.0, c.pitchHz, c.probability, harmonicTone (220.0));
        EXPECT_NEAR (fixture.stage.getFundamental(), 150.0f, 0.01f);
        expectBandsOn (fixture.stage, 150.0f, 0.01f);
        EXPECT_NEAR (fixture.stage.getShelfFrequency(), 1500.0f, 0.1f);
    }
}

TEST (HarmonicStage, ADetectedPitchMovesTheBandsWithinAFewHundredMilliseconds)
{
    HarmonicFixture fixture;
    fixture.run (0.3, 220.0f, 0.51f, harmonicTone (220.0));
    expectBandsOn (fixture.stage, 220.0f, 1.2f);      // 100 ms glide: 20 Hz × e^-3 left after 300 ms

    fixture.run (0.3, 220.0f, 0.51f, harmonicTone (220.0));
    expectBandsOn (fixture.stage, 220.0f, 0.1f);
    EXPECT_NEAR (fixture.stage.getShelfFrequency(), 2200.0f, 0.5f);
}

TEST (HarmonicStage, SmoothingTimesHoldWhateverTheLengthOfTheBlocks)
{
    // The glide steps once per block, by as much as the block's own length
    // calls for: after 100 ms of blocks of any length (and whatever length
    // the stage was prepared for) it has covered 1 - 1/e of the way.
    for (const auto& [prepared, actualBlock] : { std::pair { 512, 512 }, { 512, 128 }, { 512, 31 }, { 8192, 1024 } })
    {
        SCOPED_TRACE (std::to_string (actualBlock) + " of " + std::to_string (prepared));
        HarmonicFixture fixture (prepared);
        const auto glide = expectedSmoothing (rate / actualBlock, 100.0);

        auto expected = 200.0f;
        const auto blocks = (int) std::ceil (0.1 * rate / actualBlock);
        for (int b = 0; b < blocks; ++b)
        {
            fixture.run ((double) actualBlock / rate, 440.0f, 0.9f, harmonicTone (440.0), actualBlock);
            expected += (440.0f - expected) * glide;
        }

        EXPECT_FLOAT_EQ (fixture.stage.getFundamental(), expected);
        EXPECT_NEAR ((fixture.stage.getFundamental() - 200.0f) / 240.0f, 1.0f - std::exp (-1.0f), 0.03f);
        EXPECT_FLOAT_EQ (fixture.stage.getGlideSmoothing(), glide);
        EXPECT_FLOAT_EQ (fixture.stage.getGainSmoothing(), expectedSmoothing (rate / actualBlock, 10.0));
    }
}

//==============================================================================
TEST (HarmonicStage, FirstHarmonicDominatedSignalIsCutAtMostFourDecibels)
{
    // A 220 Hz sine with faint upper harmonics: band 1 stands at the full
    // level, far over its -10 dB threshold, and stops at its -4 dB limit.
    HarmonicFixture fixture;
    fixture.stage.setShelfEnabled (false);
    const auto tone = [] (long long i)
    {
        return sine (220.0, rate, i, 0.5f) + sine (440.0, rate, i, 0.01f) + sine (660.0, rate, i, 0.01f);
    };

    auto deepest = 0.0f;
    for (int b = 0; b < 200; ++b)
    {
        fixture.run ((double) blockSize / rate, 220.0f, 0.9f, tone);
        deepest = juce::jmin (deepest, fixture.stage.getBand (0).getGainDb());
    }

    EXPECT_GE (deepest, -4.0f);
    EXPECT_NEAR (fixture.stage.getBand (0).getGainDb(), -4.0f, 0.01f);

    const auto seconds = 0.5;
    const auto numSamples = (int) (seconds * rate);
    juce::AudioBuffer<float> output (2, numSamples);
    for (int start = 0; start < numSamples; start += blockSize)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        fixture.processBlock (block, 220.0f, 0.9f, tone);
        output.copyFrom (0, start, block, 0, 0, juce::jmin (blockSize, numSamples - start));
    }

    // What the signal really loses at 220 Hz is that cut, and a little of the
    // skirt of the second band's bell.
    const auto cutDb = toDb (componentAmplitude (output.getReadPointer (0), 0, numSamples, 220.0, rate) / 0.5);
    EXPECT_NEAR (cutDb, -4.0, 0.2);
}

TEST (HarmonicStage, ShelfDepthFollowsTheMixAboveOneHundredPercent)
{
    struct Case { float mixPercent, maximumCutDb, thresholdDb; };
    const Case cases[] { { 0.0f, -8.0f, -10.0f }, { 100.0f, -8.0f, -10.0f }, { 112.5f, -16.0f, -17.0f }, { 125.0f, -24.0f, -24.0f } };

    for (const auto& c : cases)
    {
        const auto depth = EqualiserChain::shelfDepthFor (c.mixPercent);
        EXPECT_FLOAT_EQ (depth.maximumCutDb, c.maximumCutDb) << c.mixPercent;
        EXPECT_FLOAT_EQ (depth.thresholdDb, c.thresholdDb) << c.mixPercent;
    }
}

TEST (HarmonicStage, ShelfCutsTheRegionBelowTheTenthHarmonicDeeperAtFullDepth)
{
    // Nearly all of a sawtooth's power lies below its tenth harmonic, so the
    // low region stands at about the full level: 10 dB over the -10 dB
    // threshold at 100 % (a cut of 2/3 × 10 dB), 24 dB over it at 125 %
    // (2/3 × 24 dB, inside the -24 dB limit).
    struct Case { float maximumCutDb, thresholdDb, expectedGainDb; };
    for (const auto& c : { Case { -8.0f, -10.0f, -6.67f }, Case { -24.0f, -24.0f, -16.0f } })
    {
        SCOPED_TRACE (c.thresholdDb);
        HarmonicFixture fixture;
        fixture.stage.setShelfDepth (c.maximumCutDb, c.thresholdDb);
        fixture.run (1.0, 196.0f, 0.9f, harmonicTone (196.0));

        const auto gain = fixture.stage.getShelf().getGainDb();
        EXPECT_NEAR (gain, c.expectedGainDb, 0.5f);
        EXPECT_GE (gain, c.maximumCutDb);

        // The shelf sits at the tenth harmonic with that gain: the whole gain
        // far below, half of it at the corner, nothing far above.
        const auto& shelf = fixture.stage.getShelf().getCutCoefficients();
        EXPECT_NEAR (toDb (shelf.getMagnitudeForFrequency (20.0, rate)), gain, 0.05);
        EXPECT_NEAR (toDb (shelf.getMagnitudeForFrequency (fixture.stage.getShelfFrequency(), rate)), gain / 2.0f, 0.05);
        EXPECT_NEAR (toDb (shelf.getMagnitudeForFrequency (20000.0, rate)), 0.0, 0.2);
    }
}

TEST (HarmonicStage, ShelfFreezesAndStaysOutOfTheSignalAboveTheCeiling)
{
    // From a 1 kHz note (shelf at 10 kHz) to 3 kHz (shelf at 30 kHz, above
    // 0.45 × 48 kHz): the shelf keeps its gain and no longer filters, so the
    // stage sounds like one without a shelf.
    HarmonicFixture withShelf, withoutShelf;
    withoutShelf.stage.setShelfEnabled (false);

    for (auto* fixture : { &withShelf, &withoutShelf })
        fixture->run (0.5, 1000.0f, 0.9f, harmonicTone (1000.0));

    ASSERT_LT (withShelf.stage.getShelf().getGainDb(), -3.0f);
    EXPECT_EQ (withoutShelf.stage.getShelf().getGainDb(), 0.0f);

    auto frozenGain = 0.0f;
    auto frozenBlocks = 0;
    juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);

    for (int block = 0; block < 100; ++block)
    {
        withShelf.processBlock (a, 3000.0f, 0.9f, harmonicTone (3000.0));
        withoutShelf.processBlock (b, 3000.0f, 0.9f, harmonicTone (3000.0));

        if (withShelf.stage.getShelfFrequency() <= 0.45f * (float) rate)
            continue;

        if (frozenBlocks++ == 0)
            frozenGain = withShelf.stage.getShelf().getGainDb();

        EXPECT_EQ (withShelf.stage.getShelf().getGainDb(), frozenGain) << block;
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "block " << block;
    }

    EXPECT_GT (frozenBlocks, 50);
    EXPECT_LT (frozenGain, -3.0f);
}

TEST (HarmonicStage, BandsAboveTheCeilingSitAtIt)
{
    HarmonicFixture fixture;
    fixture.run (1.0, 6000.0f, 0.9f, harmonicTone (6000.0));

    EXPECT_NEAR (fixture.stage.getBand (2).getSettings().frequency, 18000.0f, 1.0f);
    EXPECT_EQ (fixture.stage.getBand (3).getSettings().frequency, 0.45f * (float) rate);
    EXPECT_TRUE (fixture.stage.getBand (3).isEnabled());
}

//==============================================================================
TEST (HarmonicStage, DisabledBandsReleaseTheirCutAndHoldTheNeutralBell)
{
    HarmonicFixture fixture;
    fixture.run (0.5, 220.0f, 0.9f, harmonicTone (220.0));
    const auto cut = fixture.stage.getBand (1).getGainDb();
    ASSERT_LT (cut, -1.0f);

    fixture.stage.setBandEnabled (1, false);
    fixture.run ((double) blockSize / rate, 220.0f, 0.9f, harmonicTone (220.0));
    EXPECT_FLOAT_EQ (fixture.stage.getBand (1).getGainDb(), cut * (1.0f - fixture.stage.getGainSmoothing()));

    MultiBiquad neutral;
    FilterDesign::setNeutral (neutral, rate);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (fixture.stage.getBand (1).getCutCoefficients().getRawCoefficients()[i],
                   neutral.getCoefficients().getRawCoefficients()[i]);

    fixture.run (0.5, 220.0f, 0.9f, harmonicTone (220.0));
    EXPECT_NEAR (fixture.stage.getBand (1).getGainDb(), 0.0f, 1e-3f);
}

TEST (HarmonicStage, WithEveryBandAndTheShelfDisabledTheSignalPassesUntouched)
{
    HarmonicFixture fixture;
    for (int k = 0; k < HarmonicStage::numBands; ++k)
        fixture.stage.setBandEnabled (k, false);
    fixture.stage.setShelfEnabled (false);

    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < 20; ++block)
    {
        fixture.processBlock (buffer, 220.0f, 0.9f, harmonicTone (220.0));
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (1, i), harmonicTone (220.0) (fixture.position - blockSize + i));
    }

    EXPECT_EQ (fixture.stage.getShelf().getGainDb(), 0.0f);
}

TEST (HarmonicStage, SilenceReleasesEveryCutAndResetRestoresTheStart)
{
    HarmonicFixture fixture;
    fixture.run (0.5, 220.0f, 0.9f, harmonicTone (220.0));
    ASSERT_LT (fixture.stage.getShelf().getGainDb(), -3.0f);

    fixture.run (0.6, 220.0f, 0.9f, [] (long long) { return 0.0f; });
    for (int k = 0; k < HarmonicStage::numBands; ++k)
        EXPECT_NEAR (fixture.stage.getBand (k).getGainDb(), 0.0f, 0.01f) << k;
    EXPECT_NEAR (fixture.stage.getShelf().getGainDb(), 0.0f, 0.01f);

    fixture.run (0.5, 220.0f, 0.9f, harmonicTone (220.0));
    fixture.stage.reset();
    EXPECT_EQ (fixture.stage.getFundamental(), 200.0f);
    EXPECT_EQ (fixture.stage.getShelf().getGainDb(), 0.0f);
    for (int k = 0; k < HarmonicStage::numBands; ++k)
    {
        EXPECT_EQ (fixture.stage.getBand (k).getGainDb(), 0.0f);
        EXPECT_EQ (fixture.stage.getBand (k).getBandLevelDb(), -100.0f);
    }
}
} // namespace
