// The harmonic stage and the loudness compensation inside the real processor,
// with the transport playing and the pitch coming from the pitch analysis.

#include "support/EqualiserTestSupport.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;

namespace
{
// Must match the rate the prepared processor runs at, since harmonicTone builds its sines with it.
constexpr double rate = 48000.0;

/** A sawtooth-like tone (harmonics at 1 / k up to 10 kHz) with a narrow,
    tall resonance on its 27th harmonic, so that every stage has something to
    cut. */
float harmonicTone (double fundamental, long long i)
{
    auto value = 0.0f;
    // Harmonics stop below 10 kHz; at 196 Hz the last is k = 51, at 9996 Hz.
    for (int k = 1; k * fundamental < 10000.0; ++k)
    {
        // The bump is Gaussian in Hz around the 27th harmonic with a 60 Hz scale. At 196 Hz,
        // harmonic 27 (5292 Hz) gets a factor of 45, amplitude 0.2 x 45 / 27, about 0.33. Harmonic
        // 26 is already 3.27 units away, where exp(-10.7) leaves it almost unchanged.
        const auto distance = (k - 27.0) * fundamental / 60.0;
        const auto resonance = 1.0 + 44.0 * std::exp (-distance * distance);
        value += sine (k * fundamental, rate, i, (float) (0.2 * resonance / k));
    }

    return value;
}

/** A processor whose pitch analysis has taken in every earlier sample before each block. */
struct OfflineProcessor : testing_support::PreparedProcessor
{
    OfflineProcessor (float mixPercent, int block) : PreparedProcessor (rate, block)
    {
        processor.setNonRealtime (true);
        // The mix is set through the eqMix parameter in percent.
        testing_support::setParameter (processor, "eqMix", mixPercent);
    }

    const EqualiserChain& chain() const { return processor.getEqualiserChain(); }
};

/** The wet path rebuilt from its stages, run as the processor runs them. */
struct WetPath
{
    // The four drivers are prepared in the same order they are processed below.
    WetPath (const juce::dsp::ProcessSpec& spec, float mixPercent)
    {
        for (auto* stage : std::initializer_list<StageDriver*> { &lowCut, &presence, &harmonic, &resonance })
            stage->prepare (spec);

        // Derives the shelf depth from the mix the same way the chain does, so the reference shelf
        // matches the processor's.
        const auto depth = EqualiserChain::shelfDepthFor (mixPercent);
        harmonic.stage.setShelfDepth (depth.maximumCutDb, depth.thresholdDb);
    }

    void process (juce::AudioBuffer<float>& wet, float pitchHz, float probability)
    {
        // The pitch and probability must be set before the harmonic stage runs, so it uses the
        // pitch the processor detected for this block.
        harmonic.pitchHz = pitchHz;
        harmonic.pitchProbability = probability;

        for (auto* stage : std::initializer_list<StageDriver*> { &lowCut, &presence, &harmonic, &resonance })
            stage->process (juce::dsp::AudioBlock<float> (wet));
    }

    LowCutDriver lowCut;
    PresenceDriver presence;
    HarmonicDriver harmonic;
    PlainStageDriver<ResonanceStage> resonance;
};

//==============================================================================
TEST (HarmonicIntegration, EachBlockRampsTheWetSignalToTheCompensationOfTheFiltersAfterIt)
{
    // At 70% mix the dry path is weighted 0.3, so the ramp must hold with both paths mixed.
    for (const auto mixPercent : { 100.0f, 70.0f })
    {
        SCOPED_TRACE (mixPercent);
        constexpr int block = 256;
        const auto mix = mixPercent / 100.0f;
        OfflineProcessor p (mixPercent, block);
        WetPath reference ({ rate, (juce::uint32) block, 2 }, mixPercent);

        juce::AudioBuffer<float> buffer (2, block), dry (2, block), wet (2, block);
        // Unity, because the compensation ramp starts from gain 1 after a reset.
        auto previousGain = 1.0f;
        auto compensatedBlocks = 0, penalisedBlocks = 0, resonantBlocks = 0;

        for (int b = 0; b < 200; ++b)
        {
            // Channel 1 is the same tone at 0.8, so both channels are checked with different
            // levels.
            testing_support::fill (buffer, p.position, [] (int ch, long long i) { return harmonicTone (196.0, i) * (ch == 0 ? 1.0f : 0.8f); });
            // dry and wet are copied before processBlock overwrites buffer.
            dry.makeCopyOf (buffer);
            wet.makeCopyOf (buffer);
            p.processor.processBlock (buffer, p.midi);
            p.position += block;

            // The reference wet path runs after the processor so it can take the pitch the
            // processor just detected.
            reference.process (wet, p.processor.getDetectedPitchHz(), p.processor.getDetectedPitchConfidence());

            // The gain is the balance of the filters as they stand after this
            // block, less the penalty for the harmonic cuts.
            const auto& applied = p.chain().getCompensationGain();
            LoudnessCompensation fresh;
            const auto& harmonic = p.chain().getHarmonicStage();
            // Exact equality against a fresh instance means any cached responses give the same
            // value. getCompensatedFilters reports the filters as they stand after this block.
            ASSERT_EQ (applied.compensationDb, fresh.computeCompensationDb (rate, mix, p.chain().getCompensatedFilters())) << b;
            ASSERT_EQ (applied.penaltyDb,
                       LoudnessCompensation::computeHarmonicPenaltyDb (mix, { harmonic.getBand (0).getGainDb(), harmonic.getBand (1).getGainDb(),
                                                                              harmonic.getBand (2).getGainDb(), harmonic.getBand (3).getGainDb() })) << b;
            // The applied gain is the compensation less the harmonic penalty.
            ASSERT_EQ (applied.gainDb, applied.compensationDb - applied.penaltyDb);
            ASSERT_NEAR (harmonic.getBand (1).getGainDb(), reference.harmonic.stage.getBand (1).getGainDb(), 1.0e-4f) << b;
            ASSERT_NEAR (harmonic.getShelf().getGainDb(), reference.harmonic.stage.getShelf().getGainDb(), 1.0e-4f) << b;

            // ... ramped in linearly from the last block's gain.
            const auto target = std::pow (10.0f, applied.gainDb / 20.0f);
            // The gain moves linearly across the block and reaches the target only at the next
            // block's first sample. For example, going from 1.0 to 2.0 over 256 samples is a step
            // of about 0.0039.
            const auto step = (target - previousGain) / (float) block;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                {
                    // The output is the dry signal at (1 - mix) plus the ramped wet signal at mix.
                    const auto expected = dry.getSample (ch, i) * (1.0f - mix) + wet.getSample (ch, i) * (previousGain + (float) i * step) * mix;
                    ASSERT_NEAR (buffer.getSample (ch, i), expected, 1.0e-5f) << "block " << b << ", channel " << ch << ", sample " << i;
                }

            previousGain = target;
            // The counters show that compensation, penalty and the band 2 resonance cut were all
            // genuinely active.
            compensatedBlocks += applied.compensationDb > 1.0f ? 1 : 0;
            penalisedBlocks += applied.penaltyDb > 0.1f ? 1 : 0;
            resonantBlocks += p.chain().getResonanceStage().getBandGainDb (2) < -1.0f ? 1 : 0;
        }

        EXPECT_GT (compensatedBlocks, 150);
        EXPECT_GT (penalisedBlocks, 150);
        EXPECT_GT (resonantBlocks, 80);
        // The last target must equal the linear gain the chain reports as applied.
        EXPECT_FLOAT_EQ (previousGain, p.chain().getCompensationGain().linearGain);
    }
}

TEST (HarmonicIntegration, PublishedValuesFollowAHarmonicRichTone)
{
    OfflineProcessor p (100.0f, 512);
    const auto& display = p.processor.display;
    const auto& stage = p.chain().getHarmonicStage();

    for (const auto fundamental : { 196.0, 262.0 })
    {
        SCOPED_TRACE (fundamental);
        // 1.5 s is 140 whole blocks. The second fundamental continues on the same processor, so
        // the published values must follow a change of pitch.
        p.run ((int) (1.5 * rate / 512), [fundamental] (int, long long i) { return harmonicTone (fundamental, i); });

        const auto published = display.fundamentalHz.load();
        EXPECT_NEAR (published, fundamental, fundamental * 0.01);
        EXPECT_EQ (published, stage.getFundamental());
        // The shelf sits at ten times the published fundamental with Q 0.45, and its gain must be
        // a cut deeper than 3 dB.
        EXPECT_EQ (display.shelfFrequency.load(), 10.0f * published);
        EXPECT_EQ (display.shelfQ.load(), 0.45f);
        EXPECT_EQ (display.shelfGainDb.load(), stage.getShelf().getGainDb());
        EXPECT_LT (display.shelfGainDb.load(), -3.0f);

        auto deepestCut = 0.0f;
        for (size_t k = 0; k < 4; ++k)
        {
            const auto& band = stage.getBand ((int) k);
            EXPECT_EQ (display.harmonicFrequency[k].load(), band.getSettings().frequency) << k;
            // Harmonic band k is at (k + 1) times the fundamental, with tolerance scaled per band.
            // The first band has Q 2, the rest Q 3.
            EXPECT_NEAR (display.harmonicFrequency[k].load(), (float) (k + 1) * published, 0.01f * (float) (k + 1)) << k;
            EXPECT_EQ (display.harmonicQ[k].load(), k == 0 ? 2.0f : 3.0f) << k;
            EXPECT_EQ (display.harmonicGainDb[k].load(), band.getGainDb()) << k;
            deepestCut = juce::jmin (deepestCut, display.harmonicGainDb[k].load());
        }

        EXPECT_LT (deepestCut, -1.0f);
    }
}

TEST (HarmonicIntegration, WithTheTransportStoppedFromTheStartTheBandsDriftTo150Hz)
{
    OfflineProcessor p (100.0f, 512);
    // With the transport stopped from the start, the 220 Hz tone does not set the bands. They
    // settle at 150 Hz and its multiples.
    p.playHead.playing = false;
    p.run ((int) (2.0 * rate / 512), [] (int, long long i) { return harmonicTone (220.0, i); });

    EXPECT_NEAR (p.processor.display.fundamentalHz.load(), 150.0f, 0.01f);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR (p.processor.display.harmonicFrequency[k].load(), 150.0f * (float) (k + 1), 0.05f) << k;
}

TEST (HarmonicIntegration, MixAboveOneHundredDeepensTheShelfAndItsCompensation)
{
    // Both processors hear one second of the same tone, so any difference comes from the mix
    // alone.
    OfflineProcessor full (100.0f, 512), beyond (125.0f, 512);
    for (auto* p : { &full, &beyond })
        p->run ((int) (1.0 * rate / 512), [] (int, long long i) { return harmonicTone (196.0, i); });

    const auto& shelf = beyond.chain().getHarmonicStage().getShelf();
    // Above 100% mix the shelf's maximum cut and threshold both go to -24 dB, against a -10 dB
    // threshold at 100%.
    EXPECT_EQ (shelf.getMaximumCutDb(), -24.0f);
    EXPECT_EQ (shelf.getThresholdDb(), -24.0f);
    EXPECT_EQ (full.chain().getHarmonicStage().getShelf().getThresholdDb(), -10.0f);

    const auto fullShelfDb = full.chain().getHarmonicStage().getShelf().getGainDb();
    EXPECT_LT (shelf.getGainDb(), fullShelfDb - 6.0f);
    // The deeper shelf must draw more than 4 dB extra compensation.
    EXPECT_GT (beyond.chain().getCompensationGain().compensationDb, full.chain().getCompensationGain().compensationDb + 4.0f);
}
} // namespace
