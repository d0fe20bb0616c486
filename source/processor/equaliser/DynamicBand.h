#pragma once

#include "processor/equaliser/DynamicCut.h"

/** A bell that cuts while the band it listens to stands out: a band-pass
    detector and a full-band envelope give the band's level, a ratio above a
    threshold gives the cut, and the cut is smoothed once per block. */
class DynamicBand : public DynamicCut
{
public:
    struct Settings
    {
        float frequency = 1000.0f;
        float q = 1.0f;
        float thresholdDb = 0.0f;
        float ratio = 1.0f;
        float maximumCutDb = 0.0f; // negative
        float attackMs = 1.0f;
        float releaseMs = 10.0f;
    };

    DynamicBand() = default;

    void configure (const Settings&) noexcept;
    void setFrequency (float frequency) noexcept { settings.frequency = frequency; }

    /** Designs the detector for this block and returns it for the stage to run
        through DetectorBank, or returns nullptr: a band that is disabled or above
        0.45 × the sample rate is not detected, so its cut returns to 0 dB. */
    Detector* startDetection() noexcept;

    /** One step of gain smoothing with coefficient smoothing, towards the cut
        that the detector measured in this block. */
    void updateGain (float smoothing) noexcept;

    /** Sets the bell to the band's effective frequency and current gain and
        returns it, for the stage to run over every channel. A disabled band sets
        its bell to the neutral filter and returns nullptr: it leaves the signal alone. */
    MultiBiquad* designCut() noexcept;

    const Settings& getSettings() const noexcept { return settings; }

private:
    Settings settings;
    bool detecting = false;

    JUCE_DECLARE_NON_COPYABLE (DynamicBand)
};
