#pragma once

#include "processor/dsp/DetectionSignal.h"
#include "processor/equaliser/DynamicBand.h"

/** One broad dynamic cut around 5.5 kHz that acts while that region is loud
    relative to the whole signal. */
class PresenceStage
{
public:
    PresenceStage() = default;

    void prepare (const juce::dsp::ProcessSpec&);
    void reset() noexcept;

    void setRelativeMode (bool shouldBeRelative) noexcept { band.setRelativeMode (shouldBeRelative); }

    /** The per-block gain smoothing coefficient. */
    void setGainSmoothing (float coefficient) noexcept { gainSmoothing = coefficient; }

    /** Does nothing until prepared. */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    const DynamicBand& getBand() const noexcept { return band; }

private:
    DynamicBand band;
    DetectionSignal detection;
    float gainSmoothing = 1.0f;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE (PresenceStage)
};
