// Properties every equaliser stage, and the whole processor at full mix, must
// keep whatever the host does: any sample rate and block size, a block longer
// than promised, NaN or infinite input, and no allocation on the audio thread.

#include "support/EqualiserTestSupport.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace testing_support;

namespace
{
/** A stage, or the whole processor with the transport playing at mix 100. */
class Subject
{
public:
    // An empty kind stands for the whole processor, otherwise one stage.
    explicit Subject (std::optional<StageKind> stageKind) : kind (stageKind) {}

    // A stage is prepared in stereo; the whole processor gets eqMix at 100 so the equaliser is
    // fully in the output.
    void prepare (double sampleRate, int maximumBlockSize)
    {
        if (kind)
        {
            stage = makeStage (*kind);
            stage->prepare ({ sampleRate, (juce::uint32) maximumBlockSize, 2 });
        }
        else
        {
            processor = std::make_unique<testing_support::PreparedProcessor> (sampleRate, maximumBlockSize);
            testing_support::setParameter (processor->processor, "eqMix", 100.0f);
        }
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        // Dispatches on whichever prepare created; process before prepare has nothing to run.
        if (stage != nullptr)
            stage->process (juce::dsp::AudioBlock<float> (buffer));
        else
            processor->processor.processBlock (buffer, processor->midi);
    }

    bool isWholeProcessor() const { return ! kind.has_value(); }

private:
    std::optional<StageKind> kind;
    std::unique_ptr<StageDriver> stage;
    std::unique_ptr<testing_support::PreparedProcessor> processor;
};

/** A harmonic tone with a resonance, rumble and noise: every stage has work. */
void fillBlock (juce::AudioBuffer<float>& buffer, long long start, double sampleRate, juce::Random& random)
{
    // Every channel gets the same tones but its own noise, as random advances per sample; n =
    // start + i keeps phase continuous across blocks.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto n = start + i;
            auto value = 0.1f * (random.nextFloat() - 0.5f) + sine (40.0, sampleRate, n, 0.3f);

            for (int harmonic = 1; harmonic <= 4; ++harmonic)
                value += sine (220.0 * harmonic, sampleRate, n, 0.2f / (float) harmonic);

            buffer.setSample (ch, i, value + sine (5223.3, sampleRate, n, 0.2f));
        }
    }
}

// Returns false at the first NaN or infinity in any channel.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

class EqualiserRobustness : public ::testing::TestWithParam<std::optional<StageKind>>
{
};

TEST_P (EqualiserRobustness, FiniteOutputAtEverySampleRateAndBlockSize)
{
    for (const auto sampleRate : { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        for (const auto blockSize : { 1, 7, 64, 512, 8192 })
        {
            SCOPED_TRACE (std::to_string (sampleRate) + " Hz, blocks of " + std::to_string (blockSize));
            Subject subject (GetParam());
            subject.prepare (sampleRate, blockSize);
            juce::Random random (7);
            long long position = 0;

            // At least 50 ms, then one block longer than promised.
            const auto blocks = juce::jmax (3, (int) (0.05 * sampleRate) / blockSize);
            for (int b = 0; b <= blocks; ++b)
            {
                // The last block (b == blocks) holds 3 × blockSize + 5 samples, more than the
                // prepared maximum.
                juce::AudioBuffer<float> buffer (2, b < blocks ? blockSize : blockSize * 3 + 5);
                fillBlock (buffer, position, sampleRate, random);
                subject.process (buffer);
                position += buffer.getNumSamples();
                ASSERT_TRUE (allFinite (buffer)) << "block " << b;
            }
        }
    }
}

TEST_P (EqualiserRobustness, RecoversFromNonFiniteInputWithinOneBlock)
{
    constexpr double sampleRate = 48000.0;

    for (const auto poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity() })
    {
        for (const auto blockSize : { 32, 512 })
        {
            SCOPED_TRACE (std::to_string (poison) + ", blocks of " + std::to_string (blockSize));
            Subject poisoned (GetParam()), fresh (GetParam());
            poisoned.prepare (sampleRate, blockSize);
            fresh.prepare (sampleRate, blockSize);
            juce::Random random (3);
            juce::AudioBuffer<float> buffer (2, blockSize), reference (2, blockSize);
            long long position = 0;

            for (int b = 0; b < 40; ++b, position += blockSize)
            {
                fillBlock (buffer, position, sampleRate, random);

                // One poisoned sample, in the middle of channel 0, in block 10.
                if (b == 10)
                    buffer.setSample (0, blockSize / 2, poison);

                // From the block after the poison on, a freshly reset copy runs alongside.
                const auto compare = b > 10 && GetParam().has_value();
                if (compare)
                    reference.makeCopyOf (buffer);

                poisoned.process (buffer);

                if (b > 10)
                {
                    ASSERT_TRUE (allFinite (buffer)) << "block " << b;
                }

                if (compare)
                {
                    fresh.process (reference);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            ASSERT_EQ (buffer.getSample (ch, i), reference.getSample (ch, i)) << "block " << b;
                }
            }
        }
    }
}

TEST_P (EqualiserRobustness, ProcessingDoesNotAllocate)
{
    // Twenty blocks run first, so the allocation check below covers steady processing rather than
    // the first calls.
    Subject subject (GetParam());
    subject.prepare (48000.0, 512);
    juce::Random random (5);
    juce::AudioBuffer<float> buffer (2, 512);
    long long position = 0;

    for (int b = 0; b < 20; ++b, position += 512)
    {
        fillBlock (buffer, position, 48000.0, random);
        subject.process (buffer);
    }

    // Block sizes at and below the prepared 512, each tested for allocation on its own.
    for (const auto blockSize : { 512, 100, 1 })
    {
        juce::AudioBuffer<float> block (2, blockSize);
        fillBlock (block, position, 48000.0, random);
        EXPECT_FALSE (testing_support::allocatesDuring ([&] { subject.process (block); })) << blockSize;
        position += blockSize;
    }
}

// Zero, extreme and denormal values must count as finite; infinities and quiet or signalling NaNs
// of either sign must not.
TEST (DetectionSignal, IsFiniteFindsANonFiniteSampleAnywhereInTheBlock)
{
    constexpr auto max = std::numeric_limits<float>::max();
    const struct
    {
        float value;
        bool finite;
    } cases[] { { 0.0f, true },
                { -0.0f, true },
                { max, true },
                { -max, true },
                { std::numeric_limits<float>::denorm_min(), true },
                { -std::numeric_limits<float>::min(), true },
                { std::numeric_limits<float>::infinity(), false },
                { -std::numeric_limits<float>::infinity(), false },
                { std::numeric_limits<float>::quiet_NaN(), false },
                { -std::numeric_limits<float>::quiet_NaN(), false },
                { std::numeric_limits<float>::signaling_NaN(), false } };

    for (const auto& c : cases)
    {
        // The value sits at the first sample of channel 0, inside channel 1 and at the last sample
        // of channel 2.
        for (const auto& [channel, index] : { std::pair { 0, 0 }, std::pair { 1, 36 }, std::pair { 2, 99 } })
        {
            juce::AudioBuffer<float> buffer (3, 100);
            buffer.clear();
            buffer.setSample (channel, index, c.value);
            EXPECT_EQ (isFinite (juce::dsp::AudioBlock<const float> (buffer)), c.finite)
                << c.value << " at channel " << channel << ", sample " << index;
        }
    }
}

// Four stages plus an empty optional for the whole processor, each named after its stage or
// WholeProcessor.
INSTANTIATE_TEST_SUITE_P (Subjects, EqualiserRobustness,
                          ::testing::Values (std::optional<StageKind> { StageKind::lowCut },
                                             std::optional<StageKind> { StageKind::presence },
                                             std::optional<StageKind> { StageKind::harmonic },
                                             std::optional<StageKind> { StageKind::resonance },
                                             std::optional<StageKind> {}),
                          [] (const auto& caseInfo)
                          { return std::string (caseInfo.param ? stageName (*caseInfo.param) : "WholeProcessor"); });
} // namespace
