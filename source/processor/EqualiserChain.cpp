#include "EqualiserChain.h"

void EqualiserChain::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    maximumBlockSize = (int) spec.maximumBlockSize;
}

void EqualiserChain::reset() noexcept
{
    compensationGain = {};
}

void EqualiserChain::releaseResources() noexcept
{
}

void EqualiserChain::processTonalStages (juce::AudioBuffer<float>& wet, float eqMixPercent,
                                         float pitchHz, float pitchConfidence) noexcept
{
    juce::ignoreUnused (wet, eqMixPercent, pitchHz, pitchConfidence);
    // LowCutStage, PresenceStage and HarmonicStage run here, in that order.
}

HarmonicDisplayValues EqualiserChain::getHarmonicDisplayValues() const noexcept
{
    return {};
}

void EqualiserChain::processResonanceAndCompensation (juce::AudioBuffer<float>& wet, float mix) noexcept
{
    juce::ignoreUnused (wet, mix);
    // ResonanceStage, then the loudness compensation ramp.
}
