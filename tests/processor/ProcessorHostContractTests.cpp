// The processor as hosts drive it: settings that change between blocks,
// transports reported sparsely or not at all, and blocks shorter than the
// host prepared for.

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using testing_support::PreparedProcessor;
using testing_support::setParameter;

namespace
{
constexpr double rate = 48000.0;

//==============================================================================
// Setting changes

/** The output's largest step from one sample to the next, over samples
    [first, last) of channel 0 (each compared with the one before it). */
float largestStep (const juce::AudioBuffer<float>& output, int first, int last)
{
    float largest = 0.0f;
    for (int i = juce::jmax (1, first); i < last; ++i)
        largest = juce::jmax (largest, std::abs (output.getSample (0, i) - output.getSample (0, i - 1)));
    return largest;
}

struct SettingChange
{
    const char* name;
    std::vector<std::pair<const char*, float>> before, after;
    bool hostBypassBefore = false, hostBypassAfter = false;
};

/** Runs a 1 kHz sine at -6 dBFS, phased to peak where the change happens,
    through a fresh processor bouncing offline in blocks of blockSize: half a second with the
    settings before, then the settings after between two blocks, then half a
    second more. Returns the whole output; changeAt is the first sample of
    the block with the new settings. */
juce::AudioBuffer<float> renderChange (const SettingChange& change, int blockSize, int& changeAt)
{
    PreparedProcessor p (rate, blockSize);

    // As a bounce: each block waits for the pitch analysis of the ones before,
    // so the cuts have settled by the change however busy the machine is.
    // In real time a late analysis could land in the block of the change.
    p.processor.setNonRealtime (true);

    const auto blocksPerHalf = (int) std::ceil (0.5 * rate / blockSize);
    changeAt = blocksPerHalf * blockSize;
    const auto peakAt = changeAt;
    const auto tone = [peakAt] (int, long long i)
    {
        return 0.5f * (float) std::cos (juce::MathConstants<double>::twoPi * 1000.0 * (double) (i - peakAt) / rate);
    };

    juce::AudioBuffer<float> output (2, 2 * changeAt), block (2, blockSize);

    for (int b = 0; b < 2 * blocksPerHalf; ++b)
    {
        const auto afterChange = b >= blocksPerHalf;

        if (b == 0 || b == blocksPerHalf)
            for (const auto& [id, value] : afterChange ? change.after : change.before)
                setParameter (p.processor, id, value);

        testing_support::fill (block, b * blockSize, tone);

        if (afterChange ? change.hostBypassAfter : change.hostBypassBefore)
            p.processor.processBlockBypassed (block, p.midi);
        else
            p.processor.processBlock (block, p.midi);

        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }

    return output;
}

TEST (SettingChanges, NoSettingStepsTheOutputAtABlockBoundary)
{
    // The step into and across the block where a setting changes, against the
    // largest step of the steady signal on the louder side of the change
    // (200 ms before it, and the last 200 ms). A 1 kHz sine steps by 0.13 of
    // its amplitude per sample; a click steps by far more. The output gain
    // makes the two sides of a bypass differ. (Out of a bypass at a mix above
    // 0 the cuts start afresh and take a few milliseconds to settle: louder
    // for a moment, but no step, which the rows into the bypass show.)
    const SettingChange changes[] {
        { "outputGain -12 to +12 dB", { { "outputGain", -12.0f } }, { { "outputGain", 12.0f } } },
        { "eqMix 0 to 100", { { "eqMix", 0.0f } }, { { "eqMix", 100.0f } } },
        { "eqMix 100 to 0", { { "eqMix", 100.0f } }, { { "eqMix", 0.0f } } },
        { "bypass on to off", { { "outputGain", 6.0f }, { "bypass", 1.0f } }, { { "bypass", 0.0f } } },
        { "bypass off to on", { { "eqMix", 100.0f }, { "outputGain", 6.0f } }, { { "bypass", 1.0f } } },
        { "host bypass on to off", { { "outputGain", 6.0f } }, {}, true, false },
        { "host bypass off to on", { { "eqMix", 50.0f }, { "outputGain", 6.0f } }, {}, false, true },
    };

    for (const auto& change : changes)
        for (const auto blockSize : { 64, 512, 2048 })
        {
            SCOPED_TRACE (std::string (change.name) + ", blocks of " + std::to_string (blockSize));
            int changeAt = 0;
            const auto output = renderChange (change, blockSize, changeAt);
            const auto window = (int) (0.2 * rate);

            const auto steady = juce::jmax (largestStep (output, changeAt - window, changeAt),
                                            largestStep (output, output.getNumSamples() - window, output.getNumSamples()));
            const auto atChange = largestStep (output, changeAt, changeAt + blockSize);

            ASSERT_GT (steady, 0.05f);
            EXPECT_LE (atChange / steady, 1.1f) << "steady " << steady << ", at the change " << atChange;
        }
}

TEST (SettingChanges, AChangedGainMovesLinearlyAcrossOneBlockAndThenHolds)
{
    constexpr int blockSize = 100;
    PreparedProcessor p (rate, blockSize);
    setParameter (p.processor, "outputGain", -6.0f);
    p.run (3, [] (int, long long) { return 0.5f; });

    setParameter (p.processor, "outputGain", 0.0f);
    const auto from = std::pow (10.0f, -6.0f / 20.0f);
    const auto ramp = p.run (1, [] (int, long long) { return 0.5f; });
    for (int i = 0; i < blockSize; ++i)
        ASSERT_NEAR (ramp.getSample (1, i), 0.5f * (from + (1.0f - from) * (float) i / blockSize), 1.0e-6f) << i;

    const auto held = p.run (1, [] (int, long long) { return 0.5f; });
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (held.getSample (0, i), 0.5f) << i;
}

TEST (SettingChanges, TheFirstBlockAfterPrepareOrResetStartsAtItsOwnSettings)
{
    // Nothing moves from the settings of an earlier run: the block is exactly
    // the one a fresh processor gives.
    const auto generator = [] (int ch, long long i) { return 0.4f * (float) std::sin (0.03 * (double) (i + 7 * ch)); };

    for (const auto restart : { "prepareToPlay", "reset" })
    {
        SCOPED_TRACE (restart);
        PreparedProcessor used (rate, 256), fresh (rate, 256);
        setParameter (used.processor, "eqMix", 100.0f);
        setParameter (used.processor, "bypass", 1.0f);
        used.run (4, generator);

        if (std::string (restart) == "reset")
            used.processor.reset();
        else
            used.processor.prepareToPlay (rate, 256);

        for (auto* p : { &used, &fresh })
        {
            setParameter (p->processor, "eqMix", 0.0f);
            setParameter (p->processor, "outputGain", -9.0f);
            setParameter (p->processor, "bypass", 0.0f);
            p->position = 0;
        }

        const auto a = used.run (1, generator);
        const auto b = fresh.run (1, generator);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;
    }
}

//==============================================================================
// Transport

/** Per block: a playing position, a stopped one, or none at all. The last
    entry holds for every later block. */
class ScriptedPlayHead final : public juce::AudioPlayHead
{
public:
    explicit ScriptedPlayHead (std::vector<std::optional<bool>> positions) : script (std::move (positions)) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        const auto entry = script[juce::jmin (nextBlock++, script.size() - 1)];
        if (! entry.has_value())
            return {};

        PositionInfo info;
        info.setIsPlaying (*entry);
        return info;
    }

private:
    std::vector<std::optional<bool>> script;
    mutable size_t nextBlock = 0;
};

/** A band-limited sawtooth at -12 dBFS. */
float sawtooth (double frequency, long long i)
{
    float sum = 0.0f;
    for (int k = 1; k <= 20; ++k)
        sum += (float) std::sin (juce::MathConstants<double>::twoPi * frequency * k * (double) i / rate) / (float) k;
    return 0.25f * 0.55f * sum;
}

float sawtooth110 (int, long long i) { return sawtooth (110.0, i); }

TEST (Transport, PitchIsTrackedUnlessTheHostSaysItsTransportIsStopped)
{
    struct Case
    {
        const char* name;
        bool noPlayHead, standalone;
        std::vector<std::optional<bool>> positions;
        bool tracks;
    };
    const Case cases[] {
        { "no play head", true, false, {}, true },
        { "a playing position in the first block only", false, false, { true, std::nullopt }, true },
        { "the Standalone, whose position never plays", false, true, { false }, true },
        { "a playing position in every block", false, false, { true }, true },
        { "a stopped position in every block", false, false, { false }, false },
        { "a stopped position, then none", false, false, { false, std::nullopt }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.standalone)
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);

        PreparedProcessor p (rate, 512);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        ScriptedPlayHead playHead (c.positions);
        p.processor.setPlayHead (c.noPlayHead ? nullptr : &playHead);
        p.processor.setNonRealtime (true); // the analysis keeps up, whatever the machine's load
        setParameter (p.processor, "eqMix", 100.0f);
        p.run ((int) (1.5 * rate / 512), sawtooth110);

        const auto& display = p.processor.display;
        EXPECT_EQ (display.isHostPlaying.load(), c.tracks);

        if (c.tracks)
        {
            EXPECT_NEAR (p.processor.getDetectedPitchHz(), 110.0f, 1.0f);
            EXPECT_NEAR (display.fundamentalHz.load(), 110.0f, 1.0f);
            auto deepestCut = display.shelfGainDb.load();
            for (const auto& gain : display.harmonicGainDb)
                deepestCut = juce::jmin (deepestCut, gain.load());
            EXPECT_LT (deepestCut, -1.0f);
        }
        else
        {
            EXPECT_EQ (p.processor.getDetectedPitchHz(), 0.0f);
            EXPECT_NEAR (display.fundamentalHz.load(), 150.0f, 1.0f);
        }
    }
}

//==============================================================================
// Block sizes

TEST (BlockSizes, ARenderInShortBlocksDoesNotDependOnTheSizeTheHostPreparedFor)
{
    // Hosts prepare for far larger blocks than they send (8192 against 256
    // here); every smoothing time follows the blocks that come.
    constexpr int blockSize = 256;
    PreparedProcessor large (rate, 8192), exact (rate, blockSize);

    for (auto* p : { &large, &exact })
    {
        p->blockSize = blockSize;
        p->processor.setNonRealtime (true);
        setParameter (p->processor, "eqMix", 110.0f);
    }

    // The sawtooth, then louder and an octave lower, with a 5.2 kHz tone that
    // stands out, so that every cut and the glide move during the run.
    const auto changing = [] (int ch, long long i)
    {
        if (i < (long long) rate)
            return sawtooth110 (ch, i);

        return 1.6f * sawtooth (55.0, i) + 0.2f * (float) std::sin (juce::MathConstants<double>::twoPi * 5223.0 * (double) i / rate);
    };

    for (int b = 0; b < (int) (2.0 * rate / blockSize); ++b)
    {
        const auto a = large.run (1, changing);
        const auto e = exact.run (1, changing);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (a.getSample (ch, i), e.getSample (ch, i)) << "block " << b << ", sample " << i;
    }

    EXPECT_LT (exact.processor.display.shelfGainDb.load(), -1.0f);
    EXPECT_LT (exact.processor.getEqualiserChain().getResonanceStage().getBandGainDb (2), -1.0f);
}
} // namespace
