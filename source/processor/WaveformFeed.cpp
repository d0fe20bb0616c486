#include "processor/WaveformFeed.h"

int WaveformFeed::getNumReady() const noexcept
{
    const auto write = waveformWriteIndex.load (std::memory_order_acquire);
    const auto read = waveformReadIndex.load (std::memory_order_acquire);
    return (write - read + capacity) % capacity;
}

void WaveformFeed::pushChannelAverage (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto scale = 1.0f / (float) juce::jmax (numChannels, 1);
    const auto toWrite = juce::jmin (numSamples, capacity - getNumReady() - 1);

    if (toWrite <= 0)
        return;

    auto write = waveformWriteIndex.load (std::memory_order_relaxed);

    for (int i = 0; i < toWrite; ++i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            sum += buffer.getReadPointer (ch)[i];

        waveformFifo[(size_t) write] = sum * scale;
        write = write + 1 == capacity ? 0 : write + 1;
    }

    // Publishing the index after the copy hands the values to the editor.
    waveformWriteIndex.exchange (write, std::memory_order_acq_rel);
}

int WaveformFeed::pop (float* dest, int maxCount) noexcept
{
    const auto toRead = juce::jmin (maxCount, getNumReady());
    auto read = waveformReadIndex.load (std::memory_order_relaxed);

    for (int i = 0; i < toRead; ++i)
    {
        dest[i] = waveformFifo[(size_t) read];
        read = read + 1 == capacity ? 0 : read + 1;
    }

    // Releasing the slots only after they were copied out.
    waveformReadIndex.exchange (read, std::memory_order_acq_rel);
    return juce::jmax (toRead, 0);
}
