// The detector bank runs the detectors of a stage side by side; each one must
// end every block exactly where running it alone, sample by sample, would.

#include "support/EqualiserTestSupport.h"
#include "processor/dsp/DetectorBank.h"
#include "processor/dsp/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace testing_support;

namespace
{
/** How one detector is designed, as the stages design theirs. */
struct DetectorDesign
{
    // Picks the designer in design below: lowPass takes the Butterworth low-pass and ignores q,
    // bandPass takes setBandPass with q.
    enum class Shape
    {
        bandPass,
        lowPass
    };

    Shape shape;
    // frequency is scaled by the block's frequencyScale before each design; attackMs and releaseMs
    // go both to Detector::setTimes and to the reference's own coefficients.
    float frequency, q, attackMs, releaseMs;
};

/** One detector run on its own: a plain juce::dsp::IIR::Filter and the two
    envelope recursions written out, one sample at a time. The filter's state
    is private to JUCE; it shows in the band power of the following samples. */
class ReferenceDetector
{
public:
    // The reference floors attack at 0.1 ms and release at 1 ms, so the bit-for-bit check holds
    // only if the Detector uses the same times. For example, the Full group's 100 Hz detector asks
    // for 0.05 and 0.5 ms and runs at 0.1 and 1 ms. The full-band follower reuses the band
    // coefficients.
    ReferenceDetector (const DetectorDesign& d, double sampleRate)
        : bandAttack (coefficient (sampleRate, juce::jmax (d.attackMs, 0.1f))),
          bandRelease (coefficient (sampleRate, juce::jmax (d.releaseMs, 1.0f))),
          fullAttack (bandAttack),
          fullRelease (bandRelease)
    {
        // Identity coefficients (b0 = a0 = 1) only give the filter a coefficient object; process
        // overwrites it in place with each block's design.
        filter.coefficients = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    }

    // Copying into the existing coefficient object keeps the filter's state across blocks while
    // the design changes, as the bank must.
    void process (const juce::dsp::IIR::Coefficients<float>& design, const float* mono, size_t numSamples,
                  bool followFullBand)
    {
        *filter.coefficients = design;

        for (size_t i = 0; i < numSamples; ++i)
        {
            // The band power is the squared filter output, smoothed with attack while it rises and
            // release while it falls.
            const auto out = filter.processSample (mono[i]);
            follow (bandPower, out * out, bandAttack, bandRelease);

            // When the full band is ignored, fullPower stays at its initial 0, so the bank's
            // full-band power must stay 0 as well.
            if (followFullBand)
                follow (fullPower, mono[i] * mono[i], fullAttack, fullRelease);
        }

        // State is snapped only at block ends, so the bank must snap at the same points to give
        // identical powers in the following blocks.
        filter.snapToZero();
    }

    juce::dsp::IIR::Filter<float> filter;
    float bandPower = 0.0f, fullPower = 0.0f;

private:
    // The fraction of the remaining gap closed per sample, so that a step is covered to 1 - 1/e
    // after timeMs. At 48000 Hz and 1 ms that is 48 samples: 1 - exp(-1/48) ≈ 0.0206.
    static float coefficient (double sampleRate, float timeMs)
    {
        return (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.001 * timeMs)));
    }

    // A value equal to the current power takes the release coefficient; the update then adds
    // nothing either way.
    static void follow (float& power, float p, float attack, float release)
    {
        power += (p - power) * (p > power ? attack : release);
    }

    float bandAttack, bandRelease, fullAttack, fullRelease;
};

// Designs into the Detector's own filter; the test then passes those coefficients to the
// reference, so both run the same design and only the running is compared.
void design (Detector& detector, const DetectorDesign& d, double sampleRate, float frequencyScale)
{
    const auto frequency = d.frequency * frequencyScale;

    if (d.shape == DetectorDesign::Shape::lowPass)
        FilterDesign::setButterworthLowPass (detector.filter, sampleRate, frequency);
    else
        FilterDesign::setBandPass (detector.filter, sampleRate, frequency, d.q);
}

using Shape = DetectorDesign::Shape;

/** The detector groups the stages run, and a full bank. */
struct Group
{
    const char* name;
    std::vector<DetectorDesign> detectors;
    // follow makes the bank track raw input power next to each band; ignore leaves it untouched.
    DetectorBank::FullBand fullBand;
};

// Resonance is the only group that ignores the full band; Full mixes both shapes with the shortest
// and longest times, the shortest below the reference's floors.
const Group groups[] {
    { "Presence", { { Shape::bandPass, 5500.0f, 0.5f, 1.0f, 10.0f } }, DetectorBank::FullBand::follow },
    { "Harmonic",
      { { Shape::bandPass, 220.0f, 2.0f, 1.0f, 30.0f },
        { Shape::bandPass, 440.0f, 3.0f, 1.0f, 30.0f },
        { Shape::bandPass, 660.0f, 3.0f, 1.0f, 30.0f },
        { Shape::bandPass, 880.0f, 3.0f, 1.0f, 30.0f },
        { Shape::lowPass, 2200.0f, 0.0f, 1.0f, 30.0f } },
      DetectorBank::FullBand::follow },
    { "Resonance",
      { { Shape::bandPass, 3000.0f, 10.0f, 1.0f, 300.0f },
        { Shape::bandPass, 3958.5f, 10.0f, 1.0f, 300.0f },
        { Shape::bandPass, 5223.3f, 10.0f, 1.0f, 300.0f },
        { Shape::bandPass, 6892.2f, 10.0f, 1.0f, 300.0f },
        { Shape::bandPass, 9094.3f, 10.0f, 1.0f, 300.0f },
        { Shape::bandPass, 12000.0f, 10.0f, 1.0f, 300.0f } },
      DetectorBank::FullBand::ignore },
    { "Full",
      { { Shape::bandPass, 100.0f, 0.7f, 0.05f, 0.5f },
        { Shape::bandPass, 300.0f, 1.0f, 1.0f, 30.0f },
        { Shape::bandPass, 1000.0f, 2.0f, 2.0f, 50.0f },
        { Shape::bandPass, 2000.0f, 4.0f, 1.0f, 10.0f },
        { Shape::lowPass, 150.0f, 0.0f, 5.0f, 100.0f },
        { Shape::bandPass, 7000.0f, 8.0f, 0.5f, 300.0f },
        { Shape::bandPass, 15000.0f, 10.0f, 1.0f, 20.0f },
        { Shape::lowPass, 4000.0f, 0.0f, 1.0f, 30.0f } },
      DetectorBank::FullBand::follow },
};

// Lets gtest print the parameter by its group name in failure messages.
void PrintTo (const Group& group, std::ostream* os) { *os << group.name; }

class DetectorBankIdentity : public ::testing::TestWithParam<Group>
{
};

TEST_P (DetectorBankIdentity, EveryDetectorMatchesItsOwnPerSampleRunBitForBit)
{
    const auto& group = GetParam();
    const auto numDetectors = group.detectors.size();
    const auto followFullBand = group.fullBand == DetectorBank::FullBand::follow;

    // Every group runs at each of eight sample rates and five block sizes, from single samples to
    // 8192.
    for (const auto sampleRate : { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        for (const auto blockSize : { 1, 7, 64, 512, 8192 })
        {
            SCOPED_TRACE (std::to_string (sampleRate) + " Hz, blocks of " + std::to_string (blockSize));

            // Detectors are held by unique_ptr so that the raw pointers in lanes stay valid while
            // the vector grows.
            std::vector<std::unique_ptr<Detector>> detectors;
            std::vector<Detector*> lanes;
            std::vector<ReferenceDetector> references;

            for (const auto& d : group.detectors)
            {
                detectors.push_back (std::make_unique<Detector>());
                detectors.back()->setTimes (d.attackMs, d.releaseMs);
                detectors.back()->prepare (sampleRate);
                lanes.push_back (detectors.back().get());
                references.emplace_back (d, sampleRate);
            }

            // A tone with harmonics, a resonance, rumble and noise, with a
            // silent stretch so that the releases and the state snapping act.
            juce::Random random (11);
            std::vector<float> mono ((size_t) blockSize);
            long long position = 0;
            auto loudestBand = 0.0f;
            // At least six blocks, otherwise 0.1 s of audio. At 48000 Hz in blocks of 512 this is
            // 4800 / 512 = 9 blocks; at 8000 Hz in blocks of 8192 it is 0, raised to 6.
            const auto blocks = juce::jmax (6, (int) (0.1 * sampleRate) / blockSize);

            for (int b = 0; b < blocks; ++b, position += blockSize)
            {
                // The silent blocks run from half to three quarters of the way: of 9 blocks, 4 and
                // 5 are silent.
                const auto silent = b >= blocks / 2 && b < blocks * 3 / 4;

                for (size_t i = 0; i < mono.size(); ++i)
                {
                    const auto n = position + (long long) i;
                    auto value = 0.05f * (random.nextFloat() - 0.5f) + sine (40.0, sampleRate, n, 0.3f);
                    for (int harmonic = 1; harmonic <= 4; ++harmonic)
                        value += sine (220.0 * harmonic, sampleRate, n, 0.2f / (float) harmonic);
                    mono[i] = silent ? 0.0f : value + sine (5223.3, sampleRate, n, 0.2f);
                }

                // The harmonic detectors move with the fundamental from block to block.
                const auto frequencyScale = 1.0f + 0.02f * std::sin ((float) b * 0.3f);

                for (size_t l = 0; l < numDetectors; ++l)
                {
                    // Each block both sides are redesigned before processing, and the reference
                    // receives exactly the coefficients the Detector now holds.
                    design (*detectors[l], group.detectors[l], sampleRate, frequencyScale);
                    references[l].process (detectors[l]->filter.getCoefficients(), mono.data(), mono.size(), followFullBand);
                }

                // The references have already run on the same samples; detectors share no state,
                // so the order does not matter.
                DetectorBank::run (lanes, mono.data(), mono.size(), group.fullBand);

                for (size_t l = 0; l < numDetectors; ++l)
                {
                    const auto& detector = *detectors[l];
                    const auto& reference = references[l];
                    // ASSERT_EQ on floats demands identical bits and stops the run at the first
                    // mismatch, naming detector and block.
                    ASSERT_EQ (detector.band.getPower(), reference.bandPower) << "detector " << l << ", block " << b;
                    ASSERT_EQ (detector.fullBand.getPower(), reference.fullPower) << "detector " << l << ", block " << b;
                    loudestBand = juce::jmax (loudestBand, detector.band.getPower());
                }
            }

            // The comparison must have seen real levels, not zeros everywhere.
            EXPECT_GT (loudestBand, 1.0e-4f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Groups, DetectorBankIdentity, ::testing::ValuesIn (groups),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace
