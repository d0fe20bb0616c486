#pragma once

#include "processor/dsp/DetectorBank.h"
#include "processor/dsp/MultiBiquad.h"

/** A low shelf that cuts the region below its corner while that region
    dominates the signal: a Butterworth low-pass detector and a full-band
    envelope give the region's level, a ratio above a threshold gives the cut,
    and the cut is smoothed once per block. */
class DynamicShelf
{
public:
    static constexpr float q = 0.45f;
    static constexpr float ratio = 3.0f;

    DynamicShelf() = default;

    /** Envelope times of both envelopes. */
    void setTimes (float attackMs, float releaseMs) noexcept;

    /** The deepest cut (negative dB) and the level above which cutting starts. */
    void setDepth (float maximumCutDb, float thresholdDb) noexcept;

    /** In relative mode the low region is measured against the full-band level;
        otherwise it is taken as it is. */
    void setRelativeMode (bool shouldBeRelative) noexcept { relativeMode = shouldBeRelative; }

    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

    void prepare (const juce::dsp::ProcessSpec&);
    void reset() noexcept;

    /** Places the shelf at cornerFrequency for this block and returns its
        detector, designed to listen below that corner, for the stage to run
        through DetectorBank. */
    Detector& startDetection (float cornerFrequency) noexcept;

    /** After the detector ran: one step of gain smoothing, then the shelf is set
        to the new gain and returned, for the stage to run over every channel. */
    MultiBiquad& designShelf (float smoothing) noexcept;

    /** False when the envelopes or the gain went NaN or infinite. */
    bool hasFiniteState() const noexcept;

    float getGainDb() const noexcept { return gainDb; }
    float getMaximumCutDb() const noexcept { return maximumCutDb; }
    float getThresholdDb() const noexcept { return thresholdDb; }
    const juce::dsp::IIR::Coefficients<float>& getShelfCoefficients() const noexcept { return shelfFilter.getCoefficients(); }

private:
    float computeTarget() noexcept;

    bool enabled = true, relativeMode = true;
    float maximumCutDb = -8.0f, thresholdDb = -10.0f;
    double sampleRate = 0.0;
    float cornerFrequency = 20.0f;

    MultiBiquad shelfFilter;
    Detector detector;

    float gainDb = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (DynamicShelf)
};
