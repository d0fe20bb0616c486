#pragma once

#include "processor/dsp/DetectorBank.h"
#include "processor/dsp/MultiBiquad.h"

/** A bell that cuts while the band it listens to stands out: a band-pass
    detector and a full-band envelope give the band's level, a ratio above a
    threshold gives the cut, and the cut is smoothed once per block. */
class DynamicBand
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

    /** In relative mode the band's level is measured against the full-band level;
        otherwise it is taken as it is. */
    void setRelativeMode (bool shouldBeRelative) noexcept { relativeMode = shouldBeRelative; }

    /** A disabled band is not detected: its cut returns to 0 dB. */
    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

    void prepare (const juce::dsp::ProcessSpec&);
    void reset() noexcept;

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

    /** False when the envelopes or the gain went NaN or infinite. */
    bool hasFiniteState() const noexcept;

    /** The gain computer shared by the dynamic bands and the dynamic shelf: no
        cut up to the threshold, then (1 - 1 / ratio) dB of cut per dB above it,
        down to the maximum cut. */
    static float cutAboveThreshold (float detectedDb, float thresholdDb, float ratio, float maximumCutDb) noexcept
    {
        if (detectedDb <= thresholdDb)
            return 0.0f;

        return juce::jmax (maximumCutDb, -(1.0f - 1.0f / ratio) * (detectedDb - thresholdDb));
    }

    const Settings& getSettings() const noexcept { return settings; }
    float getGainDb() const noexcept { return gainDb; }
    float getBandLevelDb() const noexcept { return bandLevelDb; }
    float getRelativeLevelDb() const noexcept { return relativeLevelDb; }
    const juce::dsp::IIR::Coefficients<float>& getBellCoefficients() const noexcept { return peakFilter.getCoefficients(); }

private:
    float computeTarget() noexcept;

    Settings settings;
    bool enabled = true, relativeMode = false, detecting = false;
    double sampleRate = 0.0;

    MultiBiquad peakFilter;
    Detector detector;

    float gainDb = 0.0f;
    float bandLevelDb = -100.0f;
    float relativeLevelDb = -100.0f;

    JUCE_DECLARE_NON_COPYABLE (DynamicBand)
};
