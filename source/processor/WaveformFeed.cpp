/*
 * Writes the average of the channels at each sample index i into the waveform ring; with no
 * channels, the scale is 1 and every value is 0.
 */
#include "processor/WaveformFeed.h"

void WaveformFeed::pushChannelAverage (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto scale = 1.0f / (float) juce::jmax (numChannels, 1);

    waveformFifo.pushGenerated (numSamples, [&] (int i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            sum += buffer.getReadPointer (ch)[i];

        return sum * scale;
    });
}
