#pragma once

#include "processor/equaliser/DynamicCut.h"

/** A low shelf that cuts the region below its corner while that region
    dominates the signal: a Butterworth low-pass detector and a full-band
    envelope give the region's level, a ratio above a threshold gives the cut,
    and the cut is smoothed once per block. Relative mode is on from the start. */
class DynamicShelf : public DynamicCut
{
public:
    static constexpr float q = 0.45f;
    static constexpr float ratio = 3.0f;

    DynamicShelf();

    /** Envelope times of both envelopes. */
    void setTimes (float attackMs, float releaseMs) noexcept { getDetector().setTimes (attackMs, releaseMs); }

    /** The deepest cut (negative dB) and the level above which cutting starts. */
    void setDepth (float maximumCutDb, float thresholdDb) noexcept;

    /** Places the shelf at cornerFrequency for this block and returns its
        detector, designed to listen below that corner, for the stage to run
        through DetectorBank. */
    Detector& startDetection (float cornerFrequency) noexcept;

    /** After the detector ran: one step of gain smoothing, then the shelf is set
        to the new gain and returned, for the stage to run over every channel. */
    MultiBiquad& designShelf (float smoothing) noexcept;

    float getMaximumCutDb() const noexcept { return getGainComputer().maximumCutDb; }
    float getThresholdDb() const noexcept { return getGainComputer().thresholdDb; }

private:
    float cornerFrequency = 20.0f;

    JUCE_DECLARE_NON_COPYABLE (DynamicShelf)
};
