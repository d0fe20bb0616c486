#include "processor/OutputBlend.h"

void OutputBlend::reset() noexcept
{
    hasPrevious = false;
}

void OutputBlend::startBlock (Settings settings, int numSamples) noexcept
{
    // A block without samples has no room for a move: the change waits for the next one.
    if (numSamples <= 0)
    {
        moving = false;
        return;
    }

    from = hasPrevious ? to : settings;
    to = settings;
    hasPrevious = true;

    if (to.bypassed && from.bypassed)
    {
        // Nothing of the processed signal is heard: later changes take effect
        // under the crossfade out of the bypass.
        from = to;
        moving = false;
        return;
    }

    moving = ! juce::exactlyEqual (from.mix, to.mix) || ! juce::exactlyEqual (from.gain, to.gain)
             || from.bypassed != to.bypassed;

    const auto perSample = 1.0f / (float) numSamples;
    mixStep = (to.mix - from.mix) * perSample;
    gainStep = (to.gain - from.gain) * perSample;
    bypassStep = ((to.bypassed ? 1.0f : 0.0f) - (from.bypassed ? 1.0f : 0.0f)) * perSample;
}

void OutputBlend::blend (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry, int offset) const noexcept
{
    const auto numSamples = wet.getNumSamples();

    for (int ch = 0; ch < wet.getNumChannels(); ++ch)
    {
        auto* out = wet.getWritePointer (ch);
        const auto* in = dry.getReadPointer (ch);

        if (! moving)
        {
            const auto mix = to.mix;
            for (int i = 0; i < numSamples; ++i)
                out[i] = in[i] * (1.0f - mix) + out[i] * mix;

            if (! juce::exactlyEqual (to.gain, 1.0f))
                juce::FloatVectorOperations::multiply (out, to.gain, numSamples);

            continue;
        }

        const auto bypassStart = from.bypassed ? 1.0f : 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto position = (float) (offset + i);
            const auto mix = from.mix + position * mixStep;
            const auto processed = (in[i] * (1.0f - mix) + out[i] * mix) * (from.gain + position * gainStep);
            out[i] = processed + (in[i] - processed) * (bypassStart + position * bypassStep);
        }
    }
}

void OutputBlend::applyWithoutWet (juce::AudioBuffer<float>& buffer) const noexcept
{
    if (! moving)
    {
        buffer.applyGain (to.gain);
        return;
    }

    // Without the wet signal the output is the input times the gain, faded
    // with the input itself while the bypass switches.
    const auto bypassStart = from.bypassed ? 1.0f : 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto gain = from.gain + (float) i * gainStep;
            const auto bypassShare = bypassStart + (float) i * bypassStep;
            samples[i] *= gain + (1.0f - gain) * bypassShare;
        }
    }
}
