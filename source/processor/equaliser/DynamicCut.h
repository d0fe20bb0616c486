#pragma once

#include "processor/dsp/DetectorBank.h"
#include "processor/dsp/MultiBiquad.h"

/** Turns a detected level into a cut: none up to the threshold, then
    cutPerDbAbove dB of cut per dB above it, down to the deepest cut. Cuts are
    0 or negative dB. */
struct GainComputer
{
    float thresholdDb = 0.0f;
    float cutPerDbAbove = 0.0f;
    float maximumCutDb = 0.0f; // negative

    /** A compressor's ratio as the cut per dB above the threshold: 1 - 1 / ratio. */
    static float slopeOfRatio (float ratio) noexcept { return 1.0f - 1.0f / ratio; }

    float cutFor (float detectedDb) const noexcept
    {
        if (! (detectedDb > thresholdDb))
            return 0.0f;

        return juce::jmax (maximumCutDb, -cutPerDbAbove * (detectedDb - thresholdDb));
    }
};

/** What every dynamic cut of the equaliser is built from: a detector (a filter
    over the stage's detection signal and its power envelopes), a gain computer,
    the cut in dB, smoothed once per block, and the filter that applies it (a
    bell or a shelf, designed by whoever builds on this). */
class DynamicCut
{
public:
    DynamicCut() = default;

    /** In relative mode the detected level is measured against the full-band
        level; otherwise it is taken as it is. */
    void setRelativeMode (bool shouldBeRelative) noexcept { relativeMode = shouldBeRelative; }

    /** A disabled cut is left out by its stage. */
    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

    void prepare (const juce::dsp::ProcessSpec&);
    void reset() noexcept;

    /** The cut the detector asks for after its block: none while the full band
        is below a power of 1e-5 (-50 dB, which also covers the -60 dB full-band
        floor a measured level never goes below), otherwise the gain computer's
        cut for the detected level. */
    float detectedCutDb() noexcept;

    /** One step of smoothing towards targetDb. */
    void moveTowards (float targetDb, float smoothing) noexcept { gainDb += (targetDb - gainDb) * smoothing; }

    /** False when the envelopes or the cut went NaN or infinite. */
    bool hasFiniteState() const noexcept;

    void setGainComputer (const GainComputer& newComputer) noexcept { computer = newComputer; }
    const GainComputer& getGainComputer() const noexcept { return computer; }

    /** For the stage to design its filter and run it through DetectorBank. */
    Detector& getDetector() noexcept { return detector; }

    /** The filter that applies the cut, to be designed and run over every channel. */
    MultiBiquad& getCutFilter() noexcept { return cutFilter; }
    const juce::dsp::IIR::Coefficients<float>& getCutCoefficients() const noexcept { return cutFilter.getCoefficients(); }

    double getSampleRate() const noexcept { return sampleRate; }

    float getGainDb() const noexcept { return gainDb; }
    float getBandLevelDb() const noexcept { return bandLevelDb; }
    float getRelativeLevelDb() const noexcept { return relativeLevelDb; }

private:
    Detector detector;
    GainComputer computer;
    MultiBiquad cutFilter;
    double sampleRate = 0.0;
    bool enabled = true, relativeMode = false;
    float gainDb = 0.0f;
    float bandLevelDb = -100.0f;
    float relativeLevelDb = -100.0f;

    JUCE_DECLARE_NON_COPYABLE (DynamicCut)
};
