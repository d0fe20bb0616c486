#pragma once

#include "processor/dsp/MultiBiquad.h"
#include "processor/dsp/PowerEnvelope.h"

#include <array>
#include <span>

/** What a dynamic band listens with: a second-order filter over the stage's
    mono detection signal, the power envelope of the filter's output and the
    power envelope of the mono signal itself. */
struct Detector
{
    Detector() = default;

    /** Attack and release of both envelopes. */
    void setTimes (float attackMs, float releaseMs) noexcept;
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** The filter's coefficients, designed through FilterDesign. The filter's
        state is `filterState`: the bank runs it, not the MultiBiquad. */
    MultiBiquad filter;
    std::array<float, 2> filterState {};
    PowerEnvelope band, fullBand;

    JUCE_DECLARE_NON_COPYABLE (Detector)
};

/** Runs the detectors of a stage side by side over one block, several to a
    vector register. Every lane does the float operations of a plain
    juce::dsp::IIR::Filter followed by the envelope recursion, in the same
    order, so each detector ends exactly where running it alone would. */
class DetectorBank
{
public:
    static constexpr size_t maximumDetectors = 8;

    /** Whether the full-band envelopes follow the mono signal too (a stage that
        compares its bands with each other has no use for them). */
    enum class FullBand
    {
        follow,
        ignore
    };

    /** Filters the mono signal with every detector and runs its envelopes; the
        filter states are snapped to zero at magnitudes up to 1e-8 afterwards.
        At most maximumDetectors. */
    static void run (std::span<Detector* const> detectors, const float* mono, size_t numSamples,
                     FullBand fullBand) noexcept;
};
