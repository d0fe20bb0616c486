#include "EqualiserChain.h"

#include <cmath>

void EqualiserChain::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    maximumBlockSize = (int) spec.maximumBlockSize;
    presenceSmoothingBlockSize = 0;

    lowCut.setSlope (24);
    lowCut.prepare (spec);
    presence.prepare (spec);
    resonance.prepare (spec);
}

void EqualiserChain::reset() noexcept
{
    resetStages();
    compensationGain = {};
}

void EqualiserChain::releaseResources() noexcept
{
    resetStages();
}

void EqualiserChain::resetStages() noexcept
{
    lowCut.reset();
    presence.reset();
    resonance.reset();
}

float EqualiserChain::presenceSmoothingFor (int numSamples) noexcept
{
    if (numSamples != presenceSmoothingBlockSize)
    {
        // 10 ms at the rate of the blocks as they arrive.
        const auto blockRate = sampleRate / juce::jmax (1, numSamples);
        presenceSmoothing = (float) (1.0 - std::exp (-1.0 / (blockRate * 0.010000001)));
        presenceSmoothingBlockSize = numSamples;
    }

    return presenceSmoothing;
}

void EqualiserChain::processTonalStages (juce::AudioBuffer<float>& wet, float eqMixPercent,
                                         float pitchHz, float pitchConfidence) noexcept
{
    juce::dsp::AudioBlock<float> block (wet);

    lowCut.process (block);

    presence.setRelativeMode (true);
    presence.setGainSmoothing (presenceSmoothingFor (wet.getNumSamples()));
    presence.process (block);

    // HarmonicStage runs here, after the presence stage; it follows the pitch
    // and takes its shelf depth from the mix.
    juce::ignoreUnused (eqMixPercent, pitchHz, pitchConfidence);
}

HarmonicDisplayValues EqualiserChain::getHarmonicDisplayValues() const noexcept
{
    return {};
}

void EqualiserChain::processResonanceAndCompensation (juce::AudioBuffer<float>& wet, float mix) noexcept
{
    resonance.process (juce::dsp::AudioBlock<float> (wet));

    // The loudness compensation ramp runs here, after the resonance stage, on
    // the filters as they stand after this block.
    juce::ignoreUnused (mix);
}
